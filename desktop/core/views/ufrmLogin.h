#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;

namespace desktop {

// "User Log-in": connects the data module to DatabaseName as the typed user and accepts only an
// enabled user of the company database. The position and the user id are kept in
// "RURuduviv/TSSettings.ini", section "TSLogin".
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    QLineEdit* edtUserID = nullptr;
    QLineEdit* edtPWD = nullptr;

    // The main window's CloseDatabase (on a refused user and on "Cancel").
    std::function<void()> closeDatabase;
    // Shows the accepted user's full name in the main window's status bar.
    std::function<void(const QString&)> showUser;

    void btnLoginClick();
    void btnCancelClick();

    // The settings file of the window placement: SettingsFolder + "RURuduviv/TSSettings.ini".
    static QString SettingsFile();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restoreStorage();
    void saveStorage() const;
    bool m_painted = false;
};

} // namespace desktop
