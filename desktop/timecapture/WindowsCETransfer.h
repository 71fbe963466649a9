#pragma once
// The Windows CE device link's run: for one employee, each chosen kind of look-up data is written
// into a working table file, converted into the device's table file and sent into the application's
// folder on the device, one table at a time, with a log line per step. The table file, the converter
// and the link are the interfaces of CeDeviceLink.h.
#include "desktop/timecapture/CeDeviceLink.h"

#include <QDate>
#include <array>
#include <functional>

namespace desktop {

// The eleven kinds of data the user may choose (the rate types and the codes are always sent).
constexpr int kCeItemCount = 11;
using CeItems = std::array<bool, kCeItemCount>;

class WindowsCETransfer {
public:
    // workFolder: where the working and converted files are made ("devicefile/" of the program).
    WindowsCETransfer(CeTableFile& tables, CeConverter& converter, CeDeviceLink& link, QString workFolder);

    // Adds a line to the log; replaces the last line.
    std::function<void(const QString&)> log;
    std::function<void(const QString&)> replaceLast;

    // The run for the employee with the ticked items, through the questions and checks of the link.
    // A read of the billing database or the sending of the codes table that fails raises; the device
    // connection is closed in every case.
    void Run(const QString& empId, const QString& webAddress, const CeItems& items, const QDate& today);

    // The check-group entries in item order, and which are ticked when the window opens.
    static QStringList ItemCaptions();
    static CeItems InitialItems();

    static inline const QString kDeviceFolder = QStringLiteral("\\Program files\\zyntimebill");

private:
    struct Table;
    static const std::vector<Table>& tables();
    void writeTable(const Table& table, const QVariantMap& params);
    void writeRateTypes();
    void writeCodes();
    bool prepareEmptyTable(const QString& fileName, const QList<CeColumn>& columns);
    void fill(const QString& fileName, const QList<CeColumn>& columns, const std::vector<QVariantList>& rows, const QString& progress);
    void convertAndSend(const QString& fileName, const QString& deviceFileName);
    QString working(const QString& fileName) const;

    CeTableFile& m_tables;
    CeConverter& m_converter;
    CeDeviceLink& m_link;
    QString m_folder;
};

} // namespace desktop
