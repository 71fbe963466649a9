#pragma once
#include "desktop/reports/Commission.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include "platform/ui/ChildForm.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace desktop {

class LookupCombo;
class TfbData;
class TypedEdit;

// "Commission Calculation": loads an employee's billable activity entries of a range not yet
// counted, lets the user tick those that count, works out the commission over the month's
// commitment, prints a payment sheet and finally flags the ticked entries as counted.
class TfrmrepComm : public platform::ui::ChildForm {
    Q_OBJECT
public:
    TfrmrepComm(TfbData& data, platform::report::Report& report, platform::report::PdfExport& pdf,
                platform::report::OutputUi* ui = nullptr, QWidget* parent = nullptr);
    ~TfrmrepComm() override;

    // The rows as the grid holds them now (ticks included).
    std::vector<CommissionRow> Rows() const;
    const CommissionFigures& Figures() const { return m_figures; }
    // The export's file name; the program asks with a save dialog unless a caller sets another.
    std::function<QString()> AskExportFile;

    LookupCombo* cbEmployee;
    TypedEdit* edtDateStart;
    TypedEdit* edtDateEnd;
    QPushButton* btnLoad;
    QPushButton* btnFlag;
    QPushButton* btnAbandon;
    QPushButton* btnPrint;
    QPushButton* btnExport;
    QPushButton* btnClose;
    QTreeWidget* grdComm;
    TypedEdit* edtTravelPercent;
    TypedEdit* edtCommissionRate;
    TypedEdit* edtSalesCommission;
    QComboBox* cbDestination;
    QPushButton* btnRecalculate;
    QLabel* lblOverTarget;
    // The results by caption ("Consulting: ", "Travel", ...).
    QLabel* Result(const QString& caption) const;

public slots:
    void LoadActivity();
    void Recalculate();
    void PrintSheet();
    void FlagCalculated();
    void Abandon();
    void ExportGrid();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showRows(const std::vector<CommissionRow>& rows);
    void showFigures();
    void clearAll();
    void lockSelection(bool locked);
    bool readInputs(CommissionInputs& inputs);

    TfbData& m_data;
    platform::report::Report& m_report;
    platform::report::PdfExport& m_pdf;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    platform::report::MemoryTable m_printed;
    std::vector<CommissionRow> m_rows;
    CommissionInputs m_inputs;
    CommissionFigures m_figures;
    QHash<QString, QLabel*> m_results;
    QString m_loadedEmployee;
    QDate m_loadedStart, m_loadedEnd;
    bool m_painted = false;
};

} // namespace desktop
