/*
 * Builds the About dialog in code and fills it in two stages. The constructor lays out labels and
 * buttons, and showEvent refreshes the texts and, at the first show, hides the buttons whose
 * setting is missing. ProductNumber and SettingsFolder therefore have to be set between
 * construction and that first show. Links is read earlier: the contact label takes its addresses
 * in the constructor, while the button handlers read theirs at the click. Links and folders go out
 * through open(), the download page through its own call, and both report a failure with
 * cannotOpen().
 */
#include "desktop/core/views/ufrmAbout.h"

#include "desktop/core/views/SystemInformationDialog.h"

#include "maker/DownloadPage.h"
#include "maker/QFormLocal.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"

#include <QDate>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace desktop {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    qfrmLocal = new maker::TQFormLocalizer(this);

    appLabel = new QLabel(this);
    appLabel->setObjectName(QStringLiteral("appLabel"));
    QFont title = appLabel->font();
    title.setBold(true);
    // Relative to the label's own font, so 10 points become 14 and the title follows the desktop's
    // font size.
    title.setPointSizeF(title.pointSizeF() * 1.4);
    appLabel->setFont(title);
    lbl_version = new QLabel(this);
    lbl_version->setObjectName(QStringLiteral("lbl_version"));
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblContact = new QLabel(this);
    lblContact->setObjectName(QStringLiteral("lblContact"));
    lblContact->setTextFormat(Qt::RichText);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the web address is
    // not replaced by the mail address. Escaping keeps characters such as & and quotes from
    // breaking the HTML.
    lblContact->setText(QStringLiteral("Web site: <a href=\"%1\">%1</a><br>Sales: <a href=\"mailto:%2\">%2</a>")
                            .arg(Links.webSite.toHtmlEscaped(), Links.salesEmail.toHtmlEscaped()));
    // QLabel opens links itself only when setOpenExternalLinks is on; it stays off here so that a
    // failed link reaches cannotOpen().
    connect(lblContact, &QLabel::linkActivated, this, [this](const QString& link) { open(QUrl(link)); });

    auto* text = new QVBoxLayout;
    text->addWidget(appLabel);
    text->addWidget(lbl_version);
    text->addSpacing(8);
    text->addWidget(lblNotice);
    text->addSpacing(8);
    text->addWidget(lblContact);
    text->addStretch();

    auto* buttons = new QVBoxLayout;
    btnSysInfo = addButton("btnSysInfo", QStringLiteral("System Information..."), &TfrmAbout::btnSysInfoClick);
    btnDownload = addButton("btnDownload", QStringLiteral("Product download page..."), &TfrmAbout::btnDownloadClick);
    btnUserFolder = addButton("btnUserFolder", QStringLiteral("Open User Folder..."), &TfrmAbout::btnUserFolderClick);
    btnFacebook = addButton("btnFacebook", QStringLiteral("Facebook"), &TfrmAbout::btnFacebookClick);
    btnTwitter = addButton("btnTwitter", QStringLiteral("Twitter"), &TfrmAbout::btnTwitterClick);
    btnLinkedIn = addButton("btnLinkedIn", QStringLiteral("LinkedIn"), &TfrmAbout::btnLinkedInClick);
    for (QPushButton* button : {btnSysInfo, btnDownload, btnUserFolder, btnFacebook, btnTwitter, btnLinkedIn})
        buttons->addWidget(button);
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btnOK);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(text, 1);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    showTexts(); // the window takes the size its texts need
}

// Also called from each show, so a dialog kept over New Year takes the new year when it is shown
// again.
void TfrmAbout::showTexts()
{
    lblNotice->setText(MakerNotice(QDate::currentDate().year()));
    appLabel->setText(maker::ApplicationTitle());
    lbl_version->setText(maker::GetExeVersion());
}

QString TfrmAbout::MakerNotice(int year)
{
    return QStringLiteral("Copyright \u00A9 2001-%1 ZYN Tolvan. All rights reserved.\n"
                          "This program is protected by copyright law and international treaties.")
        .arg(year);
}

QPushButton* TfrmAbout::addButton(const char* name, const QString& caption, void (TfrmAbout::*onClick)())
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    // A QDialog's push buttons are auto-default unless told otherwise, and Enter would then press
    // the focused one; with this off, Enter goes to btnOK.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, onClick);
    return button;
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    showTexts();
    btnOK->setFocus();
    // The visibility of the two optional buttons is settled once; changing ProductNumber or
    // SettingsFolder after the first show does not alter it.
    if (m_shown)
        return;
    m_shown = true;
    btnDownload->setVisible(ProductNumber > 0);
    // A folder of spaces alone counts as blank and hides the button.
    btnUserFolder->setVisible(!SettingsFolder.trimmed().isEmpty());
    btnUserFolder->setToolTip(SettingsFolder);
}

void TfrmAbout::open(const QUrl& address)
{
    // True means the desktop accepted the request, not that the page was loaded.
    if (!QDesktopServices::openUrl(address))
        cannotOpen(address);
}

void TfrmAbout::cannotOpen(const QUrl& address)
{
    maker::ShowTaskMessage(QString(), QString(),
                           QStringLiteral("%1 cannot be opened: this desktop has no program set up to open it.")
                               .arg(address.toDisplayString()),
                           maker::cbOK, maker::tiWarning, 0);
}

void TfrmAbout::btnSysInfoClick()
{
    SystemInformationDialog info(this);
    info.exec();
}

void TfrmAbout::btnDownloadClick()
{
    // The handler reads the number again, as it is public and may have changed since the button
    // was shown. The address in the failure message is built from the same link and number.
    if (ProductNumber > 0 && !maker::ShowDownloadPage(Links.downloadPage, ProductNumber))
        cannotOpen(maker::DownloadPageUrl(Links.downloadPage, ProductNumber));
}

// fromLocalFile turns the plain path into a file URL; QUrl's own constructor would read the "C:"
// of a Windows path as a scheme.
void TfrmAbout::btnUserFolderClick() { open(QUrl::fromLocalFile(SettingsFolder)); }
void TfrmAbout::btnFacebookClick() { open(QUrl(Links.facebook)); }
void TfrmAbout::btnTwitterClick() { open(QUrl(Links.twitter)); }
void TfrmAbout::btnLinkedInClick() { open(QUrl(Links.linkedIn)); }

} // namespace desktop
