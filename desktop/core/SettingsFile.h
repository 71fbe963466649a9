#pragma once
#include <QString>
#include <QStringList>

namespace desktop {

// The workstation settings of "vozurev.ini" beyond the connection (see FBDefaultLibrary): each
// group reads with its defaults for missing keys and writes back without touching other sections.
QString SettingsFileName(); // SettingsFolder + "vozurev.ini"; maker::PrepareSettingsFolder makes its folder

struct BillSettings { // [SECTION_BILL]
    bool saveEmlLocal = true; // keep a copy of every sent message in "emlMsg/"
    int billOutput = 0;
    // Attachment_Folders: the folders, separated by ";", whose files the mail queue may send as
    // standard attachments besides the PDF folders: those of the attachments chosen in this
    // workstation's attachments window (AddAttachmentFolder), and any the administrator lists.
    QStringList attachmentFolders;
    // Mail_Folders: the PDF folders, separated by ";", whose documents this workstation mails and
    // opens from the queue; written by AddMailFolder only, never by SaveBillSettings.
    QStringList mailFolders;
    bool mailFoldersSet = false; // the key is there (the workstation has been set up)
};
struct PastelInvoiceSettings { // [PastelInvoice]
    QString glCode = QStringLiteral("2300001");
    int pastelUser = 0;
    QString customerRef = QStringLiteral("FEE INVOICE");
    QString salesCode = QStringLiteral("ADMIN");
    double taxRate = 15.0;
};
struct PalladiumInvoiceSettings { // [PalladiumInvoice]
    QString glCode = QStringLiteral("40200000");
    QString customerRef = QStringLiteral("FEE INVOICE");
    QString itemCode = QStringLiteral("4020-0000");
    QString narrative = QStringLiteral("Consulting Fees");
};
struct TSEntrySettings { // [TSEntry]
    int pnlCalendar = 209;
};
struct MobileSettings { // [MOBILE_INFO]
    QString mobileEmail;    // the web address for e-mail processing; no built-in server
    QString ceConverter;    // the device table converter, by its full path
    QString ceDeviceFolder; // the folder that stands for the Windows CE device
};

BillSettings LoadBillSettings(const QString& fileName);
// Adds a folder to Mail_Folders or Attachment_Folders (the key is made when missing); a folder
// listed already stays once.
void AddMailFolder(const QString& fileName, const QString& folder);
void AddAttachmentFolder(const QString& fileName, const QString& folder);
void SaveBillSettings(const QString& fileName, const BillSettings& s);
PastelInvoiceSettings LoadPastelInvoiceSettings(const QString& fileName);
void SavePastelInvoiceSettings(const QString& fileName, const PastelInvoiceSettings& s);
PalladiumInvoiceSettings LoadPalladiumInvoiceSettings(const QString& fileName);
void SavePalladiumInvoiceSettings(const QString& fileName, const PalladiumInvoiceSettings& s);
TSEntrySettings LoadTSEntrySettings(const QString& fileName);
void SaveTSEntrySettings(const QString& fileName, const TSEntrySettings& s);
MobileSettings LoadMobileSettings(const QString& fileName);
void SaveMobileSettings(const QString& fileName, const MobileSettings& s);

// [Shared_Report_Folders]: per company database (as the connection names it), the shared report
// folder this workstation's user accepted in the System Settings window; empty when none.
QString LoadAcceptedReportFolder(const QString& fileName, const QString& database);
void SaveAcceptedReportFolder(const QString& fileName, const QString& database, const QString& folder);

// The presence port is written back at every exit.
void SaveBroadcastPort(const QString& fileName, int port);

} // namespace desktop
