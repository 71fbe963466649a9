#pragma once
#include <QString>

namespace desktop {

// The workstation settings of "vozurev.ini" beyond the connection (see FBDefaultLibrary): each
// group reads with its defaults for missing keys and writes back without touching other sections.
QString SettingsFileName(); // SettingsFolder + "vozurev.ini"

struct BillSettings { // [SECTION_BILL]
    bool saveEmlLocal = true; // keep a copy of every sent message in "emlMsg/"
    int billOutput = 0;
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
    QString mobileEmail;
};

BillSettings LoadBillSettings(const QString& fileName);
void SaveBillSettings(const QString& fileName, const BillSettings& s);
PastelInvoiceSettings LoadPastelInvoiceSettings(const QString& fileName);
void SavePastelInvoiceSettings(const QString& fileName, const PastelInvoiceSettings& s);
PalladiumInvoiceSettings LoadPalladiumInvoiceSettings(const QString& fileName);
void SavePalladiumInvoiceSettings(const QString& fileName, const PalladiumInvoiceSettings& s);
TSEntrySettings LoadTSEntrySettings(const QString& fileName);
void SaveTSEntrySettings(const QString& fileName, const TSEntrySettings& s);
MobileSettings LoadMobileSettings(const QString& fileName);
void SaveMobileSettings(const QString& fileName, const MobileSettings& s);

// The presence port is written back at every exit.
void SaveBroadcastPort(const QString& fileName, int port);

} // namespace desktop
