#pragma once
#include "desktop/core/CreateDatabase.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace desktop {

// "Create Database": a new company database on the server with its settings row and first users.
class TfrmCreateDB : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCreateDB(QWidget* parent = nullptr);

    QLineEdit* edtDBName = nullptr;
    QLineEdit* edtReport = nullptr;
    QLineEdit* edtPDF = nullptr;
    QTableWidget* grdUsers = nullptr; // "User ID", "Password", "User name", "Email Address"
    QPlainTextEdit* memResult = nullptr; // newest line at the top
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCreate = nullptr;
    QPushButton* btnClose = nullptr;

    void btnAddClick();
    void btnDeleteClick();
    void btnCreateClick();

    TCreateDatabase creator; // script, list file and initial password as the program's

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addLine(const QString& line);
    void selectFolder(QLineEdit* edit);
    void setBusy(bool busy);
    QList<InitialUser> gridUsers() const;
    void showUsers(const QList<InitialUser>& users);
};

} // namespace desktop
