#pragma once
#include <QDialog>

class QLineEdit;

namespace desktop {

// "Password change": changes a user's password on the database server.
class TfrmChangePWD : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChangePWD(QWidget* parent = nullptr);

    QString UserID;   // the server user name
    QString UserName; // the full name the messages show

    QLineEdit* edtCurrent = nullptr;
    QLineEdit* edtNew = nullptr;
    QLineEdit* edtCheck = nullptr;

    void btnChangeClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace desktop
