#pragma once
// The "Windows CE device link" window: chooses the employee, the web address and the kinds of data,
// and runs WindowsCETransfer with the folder-backed table file, converter and device link that the
// settings name.
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace desktop {

class TfrmWindowsCE : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWindowsCE(QWidget* parent = nullptr);

    void btnProcessClick();
    void btnAllOnClick() { setAll(true); }
    void btnAllOffClick() { setAll(false); }
    void edtEmpIDPropertiesButtonClick();

    QLineEdit* edtEmpID() const { return m_edtEmpID; }
    QLineEdit* edtWebaddress() const { return m_edtWebaddress; }
    QListWidget* cbDataTransfer() const { return m_cbDataTransfer; }
    QPlainTextEdit* cxResults() const { return m_cxResults; }
    QLabel* statusPanel() const { return m_status; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void setAll(bool on);
    void saveSettings();

    QLineEdit* m_edtEmpID;
    QLineEdit* m_edtWebaddress;
    QListWidget* m_cbDataTransfer;
    QPlainTextEdit* m_cxResults;
    QLabel* m_status;
    bool m_placed = false;
    bool m_saved = false;
};

} // namespace desktop
