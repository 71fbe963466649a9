/*
 * Loads and saves groups of workstation settings in an ini file whose name the caller passes. Each
 * Load function starts from a struct with its defaults and replaces the values whose keys are
 * present. Saves go through update, which opens the file afresh, applies the caller's writes and
 * stores the result. Section and key names are repeated as literals in the matching Load and Save
 * functions, so both must change together.
 */
#include "desktop/core/SettingsFile.h"

#include "maker/SpecialFolders.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace desktop {

using platform::ini::IniFile;

QString SettingsFileName() { return maker::SettingsFolder() + QStringLiteral("vozurev.ini"); }

namespace {
template <typename Write>
void update(const QString& fileName, Write&& write)
{
    // The folder is prepared before the file is opened. If write throws, UpdateFile is not reached
    // and the changes are not saved.
    maker::PrepareSettingsFolder();
    IniFile ini(fileName);
    write(ini);
    ini.UpdateFile();
}
} // namespace

BillSettings LoadBillSettings(const QString& fileName)
{
    const IniFile ini(fileName);
    BillSettings s;
    // The struct's own initial value is passed as the default, so each default is kept in one
    // place, the header.
    s.saveEmlLocal = ini.ReadBool("SECTION_BILL", "Save_EML_Local", s.saveEmlLocal);
    s.billOutput = ini.ReadInteger("SECTION_BILL", "Bill_Output", s.billOutput);
    const auto folders = [&ini](const char* key) {
        QStringList list;
        // Blank parts are dropped in two stages: " /a ; ;/b" splits into " /a ", " " and "/b", and
        // trimming leaves "/a" and "/b".
        for (const QString& folder : ini.ReadString("SECTION_BILL", key, QString()).split(u';', Qt::SkipEmptyParts))
            if (!folder.trimmed().isEmpty())
                list << folder.trimmed();
        return list;
    };
    s.attachmentFolders = folders("Attachment_Folders");
    s.mailFolders = folders("Mail_Folders");
    // Tells a key that is present but lists no folders from a missing key; mailFolders is empty in
    // both cases.
    s.mailFoldersSet = ini.ValueExists("SECTION_BILL", "Mail_Folders");
    return s;
}

namespace {
void addFolder(const QString& fileName, const char* key, QStringList folders, const QString& folder)
{
    // cleanPath removes a trailing slash, so "C:/Bills/" becomes "C:/Bills". Listed entries are
    // kept as they were read, hence the second comparison with the slash added. Both comparisons
    // are case-sensitive.
    const QString added = QDir::cleanPath(folder.trimmed());
    if (!added.isEmpty() && !folders.contains(added) && !folders.contains(added + u'/'))
        folders << added;
    // Written even when nothing was added, so the key exists afterwards and mailFoldersSet reads
    // true for Mail_Folders.
    update(fileName, [&](IniFile& ini) { ini.WriteString("SECTION_BILL", key, folders.join(u';')); });
}
} // namespace

void AddMailFolder(const QString& fileName, const QString& folder)
{
    addFolder(fileName, "Mail_Folders", LoadBillSettings(fileName).mailFolders, folder);
}

void AddAttachmentFolder(const QString& fileName, const QString& folder)
{
    addFolder(fileName, "Attachment_Folders", LoadBillSettings(fileName).attachmentFolders, folder);
}

namespace {
// A database's key in [Shared_Report_Folders]: its connection path, with what a key cannot hold
// ("=", a leading "[", ";" or "#") and every character outside plain ASCII percent-encoded.
QString reportFolderKey(const QString& database)
{
    // For example, "srv:C:\Data\a=b.fdb" becomes "srv:C:\Data\a%3Db.fdb". A percent sign is
    // encoded too, so two different paths cannot end up with the same key. Changing the list of
    // characters left alone would make entries saved under the old keys unreachable.
    return QString::fromLatin1(QUrl::toPercentEncoding(database.trimmed(), "/\\:.-_~ "));
}
} // namespace

QString LoadAcceptedReportFolder(const QString& fileName, const QString& database)
{
    return IniFile(fileName).ReadString("Shared_Report_Folders", reportFolderKey(database), QString()).trimmed();
}

void SaveAcceptedReportFolder(const QString& fileName, const QString& database, const QString& folder)
{
    update(fileName, [&](IniFile& ini) { ini.WriteString("Shared_Report_Folders", reportFolderKey(database), folder.trimmed()); });
}

void SaveBillSettings(const QString& fileName, const BillSettings& s)
{
    // Only these two values are written; the folder lists in s are ignored, so saving an older
    // copy cannot undo a folder added since it was loaded.
    update(fileName, [&](IniFile& ini) {
        ini.WriteBool("SECTION_BILL", "Save_EML_Local", s.saveEmlLocal);
        ini.WriteInteger("SECTION_BILL", "Bill_Output", s.billOutput);
    });
}

PastelInvoiceSettings LoadPastelInvoiceSettings(const QString& fileName)
{
    const IniFile ini(fileName);
    PastelInvoiceSettings s;
    s.glCode = ini.ReadString("PastelInvoice", "GLCode", s.glCode);
    s.pastelUser = ini.ReadInteger("PastelInvoice", "PastelUser", s.pastelUser);
    s.customerRef = ini.ReadString("PastelInvoice", "CustomerRef", s.customerRef);
    s.salesCode = ini.ReadString("PastelInvoice", "Salescode", s.salesCode);
    s.taxRate = ini.ReadFloat("PastelInvoice", "TaxRate", s.taxRate);
    return s;
}

void SavePastelInvoiceSettings(const QString& fileName, const PastelInvoiceSettings& s)
{
    // All five values are written, including those that came from defaults. After the first save
    // the file holds them explicitly, and a later change of a default in the header no longer
    // affects this workstation.
    update(fileName, [&](IniFile& ini) {
        ini.WriteString("PastelInvoice", "GLCode", s.glCode);
        ini.WriteInteger("PastelInvoice", "PastelUser", s.pastelUser);
        ini.WriteString("PastelInvoice", "CustomerRef", s.customerRef);
        ini.WriteString("PastelInvoice", "Salescode", s.salesCode);
        ini.WriteFloat("PastelInvoice", "TaxRate", s.taxRate);
    });
}

PalladiumInvoiceSettings LoadPalladiumInvoiceSettings(const QString& fileName)
{
    const IniFile ini(fileName);
    // A file without this section yields the header's defaults unchanged, so the caller always
    // gets a filled struct.
    PalladiumInvoiceSettings s;
    s.glCode = ini.ReadString("PalladiumInvoice", "GLCode", s.glCode);
    s.customerRef = ini.ReadString("PalladiumInvoice", "CustomerRef", s.customerRef);
    s.itemCode = ini.ReadString("PalladiumInvoice", "ItemCode", s.itemCode);
    s.narrative = ini.ReadString("PalladiumInvoice", "Narrative", s.narrative);
    return s;
}

void SavePalladiumInvoiceSettings(const QString& fileName, const PalladiumInvoiceSettings& s)
{
    update(fileName, [&](IniFile& ini) {
        ini.WriteString("PalladiumInvoice", "GLCode", s.glCode);
        ini.WriteString("PalladiumInvoice", "CustomerRef", s.customerRef);
        ini.WriteString("PalladiumInvoice", "ItemCode", s.itemCode);
        ini.WriteString("PalladiumInvoice", "Narrative", s.narrative);
    });
}

TSEntrySettings LoadTSEntrySettings(const QString& fileName)
{
    TSEntrySettings s;
    s.pnlCalendar = IniFile(fileName).ReadInteger("TSEntry", "pnlCalendar", s.pnlCalendar);
    return s;
}

void SaveTSEntrySettings(const QString& fileName, const TSEntrySettings& s)
{
    update(fileName, [&](IniFile& ini) { ini.WriteInteger("TSEntry", "pnlCalendar", s.pnlCalendar); });
}

MobileSettings LoadMobileSettings(const QString& fileName)
{
    // These fields have no preset text, so a missing key comes back as an empty string, which
    // callers have to treat as not set.
    MobileSettings s;
    const IniFile ini(fileName);
    s.mobileEmail = ini.ReadString("MOBILE_INFO", "MOBILE_EMAIL", s.mobileEmail);
    s.ceConverter = ini.ReadString("MOBILE_INFO", "CE_CONVERTER", s.ceConverter);
    s.ceDeviceFolder = ini.ReadString("MOBILE_INFO", "CE_DEVICE_FOLDER", s.ceDeviceFolder);
    return s;
}

void SaveMobileSettings(const QString& fileName, const MobileSettings& s)
{
    update(fileName, [&](IniFile& ini) {
        ini.WriteString("MOBILE_INFO", "MOBILE_EMAIL", s.mobileEmail);
        ini.WriteString("MOBILE_INFO", "CE_CONVERTER", s.ceConverter);
        ini.WriteString("MOBILE_INFO", "CE_DEVICE_FOLDER", s.ceDeviceFolder);
    });
}

void SaveBroadcastPort(const QString& fileName, int port)
{
    // This section has no settings struct, so the port comes as a bare number and is stored
    // without a range check.
    update(fileName, [&](IniFile& ini) { ini.WriteInteger("BroadCast", "BroadCast_Port", port); });
}

} // namespace desktop
