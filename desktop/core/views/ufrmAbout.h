#pragma once
#include "desktop/core/Deployment.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace maker {
class TQFormLocalizer;
}

namespace desktop {

// The desktop program's number on the maker's download site.
inline constexpr int kProductNumber = 719;

// "About": the application, its version, the maker's notice and contact details, with buttons for
// the system information, the product's download page, the user's settings folder and the maker's
// pages on three social networks. The opener sets the product number (0 or less: no download page)
// and the settings folder (blank: no button for it) before showing it.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    int ProductNumber = 0;
    QString SettingsFolder;
    MakerLinks Links = DeploymentLinks();

    QLabel* appLabel = nullptr;
    QLabel* lbl_version = nullptr;
    QLabel* lblNotice = nullptr;
    QLabel* lblContact = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnSysInfo = nullptr;
    QPushButton* btnDownload = nullptr;
    QPushButton* btnUserFolder = nullptr;
    QPushButton* btnFacebook = nullptr;
    QPushButton* btnTwitter = nullptr;
    QPushButton* btnLinkedIn = nullptr;
    maker::TQFormLocalizer* qfrmLocal = nullptr;

    // The maker's notice; its year range ends with the given year.
    static QString MakerNotice(int year);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTexts();
    QPushButton* addButton(const char* name, const QString& caption, void (TfrmAbout::*onClick)());
    void btnSysInfoClick();
    void btnDownloadClick();
    void btnUserFolderClick();
    void btnFacebookClick();
    void btnTwitterClick();
    void btnLinkedInClick();
    // Opens the address in the program the desktop has for it; says so when there is none.
    void open(const QUrl& address);
    void cannotOpen(const QUrl& address);

    bool m_shown = false;
};

} // namespace desktop
