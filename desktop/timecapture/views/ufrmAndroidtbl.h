#pragma once
// The "Android Timesheets" window: loads a device file's timesheet rows, transfers the ticked ones
// into the billing database (AndroidImport), empties the device table and rewrites its pick lists.
#include "desktop/timecapture/AndroidDeviceFile.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace desktop {

class TfrmAndroidTbl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAndroidTbl(QWidget* parent = nullptr);

    void edtDBPropertiesButtonClick();
    void btnTSClick();
    void btnTransferClick();
    void btnEmptyClick();
    void btnDefaultsClick();
    void ShowStatus(const QString& text);

    // The grid's columns; column 0 is the tick box "Transfer to Billing".
    enum Column { colTransfer, colAccount, colDate, colEmp, colJob, colRateType, colRateCode, colBillType, colStart, colEnd,
                  colHours, colNoCharge, colNotes, colSent, colCount };
    QTableWidget* grid() const { return m_grid; }
    QLineEdit* edtDB() const { return m_edtDB; }

private:
    void showRows();
    void showSums();
    QString path() const;

    QLineEdit* m_edtDB;
    QTableWidget* m_grid;
    QLabel* m_sums;
    QLabel* m_lblStatus;
    std::vector<DeviceTimesheetRow> m_rows;
    QHash<QString, QString> m_activityTitles;
};

} // namespace desktop
