#pragma once
#include "components/taskscheduler/TTaskScheduler.h"
#include "desktop/billing/DocumentReprint.h"
#include "desktop/core/MailQueue.h"

#include "platform/ui/ChildForm.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTableWidget;

namespace desktop {

struct ScheduleSources;

// "Re-Print Documents": lists the bills or credit notes of a date range and outputs the ticked ones
// again to the chosen destination (DocumentReprint). Once it has reprinted, its system menu's
// "Schedule Report" stores its settings in a scheduled task. A child window of the main window;
// Esc closes it, Enter moves to the next control.
class TfrmDocReprint : public platform::ui::ChildForm {
    Q_OBJECT
public:
    TfrmDocReprint(TfbData& data, platform::report::Report& report, platform::report::PdfExport& pdf,
                   platform::report::OutputUi* ui = nullptr, MailContext mail = {}, QWidget* parent = nullptr);
    ~TfrmDocReprint() override;

    // The scheduled-task wizard (the program's own unless a caller sets another).
    std::function<components::TTaskItem*(components::TTaskScheduler&)> RunWizard;

    QComboBox* edtDocType;
    QDateEdit* edtDateStart;
    QDateEdit* edtDateEnd;
    QComboBox* cbReportDest;
    QCheckBox* cbSaveEML;
    QCheckBox* cbsummary;
    QPushButton* btnLoad;
    QPushButton* cxButton1;
    QTableWidget* cxGridBill;
    QAction* actSchedule;

    enum Column { colReprint, colBillNo, colBillDate, colAccount, colName, colCount };

    int DocType() const;
    bool ReportRun() const { return m_reportRun; }

    void btnLoadClick();
    void cxButton1Click();
    void ScheduleReport();
    // The scheduled report settings of the last reprint.
    QStringList SetTaskParameters(const ScheduleSources& sources) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool EnterMovesFocus() const override;

private:
    DocumentReprint m_reprint;
    platform::report::Report& m_report;
    platform::report::PdfExport& m_pdf;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    MailContext m_mail;
    QList<ReprintDocument> m_documents;
    int m_listedType = kDocInvoice;
    components::TTaskScheduler m_scheduler;
    bool m_reportRun = false;
    bool m_painted = false;
};

} // namespace desktop
