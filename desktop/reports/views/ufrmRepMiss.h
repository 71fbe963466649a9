#pragma once
#include "desktop/reports/MissingNumbers.h"

#include "platform/ui/ChildForm.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform::report {
class OutputUi;
}
namespace platform::ui {
class DataGrid;
}

namespace desktop {

class TfbData;

// "Missing Numbers": lists the job or bill numbers of a range that no entry carries; the list can
// be exported to a workbook.
class TfrmRepMiss : public platform::ui::ChildForm {
    Q_OBJECT
public:
    explicit TfrmRepMiss(TfbData& data, platform::report::OutputUi* ui = nullptr, QWidget* parent = nullptr);
    ~TfrmRepMiss() override;

    NumberField Field() const;
    // The export's file name; the program asks with a save dialog unless a caller sets another.
    std::function<QString()> AskExportFile;

    QRadioButton* rbJobNumber;
    QRadioButton* rbBillingNumber;
    QLineEdit* edtStart;
    QLineEdit* edtEnd;
    QPushButton* btnCheck;
    QPushButton* btnExport;
    QPushButton* btnClose;
    platform::ui::DataGrid* lstMissing;

public slots:
    void CheckNumbers();
    void ExportToExcel();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fieldChosen();

    TfbData& m_data;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    bool m_painted = false;
};

} // namespace desktop
