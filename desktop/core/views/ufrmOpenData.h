#pragma once
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace desktop {

// "Open Data": the company databases known on this workstation. "Open Company..." sets
// DatabaseName and closes with OK; every other way out leaves DatabaseName empty.
class TfrmOpenData : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOpenData(QWidget* parent = nullptr);

    QString IniFileName;   // passed on to the connection-settings window
    QString CacheFileName;

    QListWidget* lstDatasets = nullptr;
    QPushButton* btnOpen = nullptr;

    void btnConnectionClick();
    void btnCreateClick();
    void btnAddClick();
    void btnRemoveClick();
    void btnOpenClick();

private:
    // Shows the server, empties DatabaseName and loads the list again.
    void loadList();
    void saveList();
    // An empty list on this machine's engine offers the default company (made on first use).
    void offerDefaultCompany();

    QLabel* m_server = nullptr;
};

} // namespace desktop
