#pragma once
#include "desktop/reports/FeesDue.h"

#include "platform/ui/ChildForm.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QPushButton;

namespace desktop {

class TfbData;
class TypedEdit;

// "T&B Fees due in the next seven days": prints the posted, unpaid fee documents from a date on,
// per customer, with the amount and date due under the payment terms.
class TfrmrepfeeDue : public platform::ui::ChildForm {
    Q_OBJECT
public:
    TfrmrepfeeDue(TfbData& data, platform::report::Report& report, platform::report::PdfExport& pdf,
                  platform::report::OutputUi* ui = nullptr, QWidget* parent = nullptr);
    ~TfrmrepfeeDue() override;

    TypedEdit* edtDate;
    QComboBox* cbDestination;
    QPushButton* btnStart;
    QPushButton* btnClose;

public slots:
    void GenerateReport();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TfbData& m_data;
    platform::report::Report& m_report;
    platform::report::PdfExport& m_pdf;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    platform::report::MemoryTable m_printed;
    bool m_painted = false;
};

} // namespace desktop
