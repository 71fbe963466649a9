#pragma once
// The "Android Data updates" window: writes the PHP data feed (AndroidFeed) to a chosen file and
// opens the Android timesheet import.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace desktop {

class TfrmAndroidUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAndroidUpdate(QWidget* parent = nullptr);

    void edtfilenamePropertiesButtonClick();
    void btnCreateClick();
    void btnTimeSheetClick();
    void btnCloseClick() { close(); }

    QLineEdit* edtfilename() const { return m_edtfilename; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edtfilename;
    QPushButton* m_btnCreate;
    QPushButton* m_btnClose;
    bool m_placed = false;
};

} // namespace desktop
