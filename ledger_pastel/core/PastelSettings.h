#pragma once
// The server's settings: "zyntbaccounts.ini" in the settings folder.
#include <QByteArray>
#include <QString>

namespace pastel {

QString PastelSettingsFile();

// The Btrieve owner name that secures "acctdesc.dat" (section "Pastel", key "TaxDescOwner"),
// "KRAZPLU" unless set; at most eight characters are used. Never logged or shown.
QByteArray TaxDescriptionOwner();

} // namespace pastel
