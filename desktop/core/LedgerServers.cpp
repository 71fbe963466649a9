/*
 * Creates the COM objects of the two ledger servers, puts their connection values in and turns
 * failed calls into ComError. A caller creates an object, hands it to the matching connect
 * function and only then uses it; PalladiumDatabases runs that whole sequence itself. The calls
 * made on a ledger object have their result checked by CheckLedgerCall, except the first try at
 * the port number, whose failure leads to a second try.
 */
#include "desktop/core/LedgerServers.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/StoredSecret.h"

#include "ledger/LedgerObjects.h"
#include "maker/AnsiText.h"
#include "maker/ZYNFiles.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Variant.h"

namespace desktop {

using platform::com::ComError;
using platform::com::ComPtr;
using platform::com::FAILED;

PalladiumConnection StoredPalladiumConnection()
{
    PalladiumConnection c;
    c.server = GetSystemOption(QStringLiteral("ACCOUNTSSERVER"));
    c.user = RevealSecret(GetSystemOption(QStringLiteral("ACCOUNTUSER")));
    c.password = RevealSecret(GetSystemOption(QStringLiteral("ACCOUNTPWD")));
    c.database = GetSystemOption(QStringLiteral("ACCOUNTSDB"));
    c.port = PalladiumPort(GetSystemOption(QStringLiteral("ACCOUNTPORT")));
    return c;
}

// Spaces around the number are accepted: " 1500 " gives 1500, while "", "abc" and "15.5" give
// 1433.
int PalladiumPort(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok ? port : 1433;
}

ComPtr<ledger::IzynTBPastel> CreatePastel()
{
    return ledger::CreateLedgerObject<ledger::IzynTBPastel>(ledger::CLSID_zynTBPastel, ledger::IID_IzynTBPastel);
}

ComPtr<ledger::Izyntbpalladium> CreatePalladium()
{
    return ledger::CreateLedgerObject<ledger::Izyntbpalladium>(ledger::CLSID_zyntbpalladium,
                                                               ledger::IID_Izyntbpalladium);
}

// Call it straight after the member call it checks: the error information belongs to the thread,
// and another COM call in between could replace it.
void CheckLedgerCall(platform::com::HRESULT hr, const char* member)
{
    // What the server said about this call; any left by an earlier call is no longer of use.
    const std::optional<platform::com::ErrorInfo> info = platform::com::TakeErrorInfo();
    if (FAILED(hr))
        throw ComError(hr, QStringLiteral("The ledger server failed in %1: %2")
                               .arg(QString::fromLatin1(member),
                                    info ? info->description : platform::com::HResultText(hr)));
}

void ConnectPastel(ledger::IzynTBPastel& pastel)
{
    platform::com::Variant path(maker::FixTrailingBackslash(GetAccountsDB().trimmed(), 0).trimmed());
    CheckLedgerCall(pastel.put_CompanyPath(path.value()), "CompanyPath");
}

void ConnectPalladium(ledger::Izyntbpalladium& palladium, const PalladiumConnection& connection)
{
    // Each converted text is a temporary that lives until the end of its statement, so the pointer
    // from constData() stays valid during the call but must not be kept.
    const auto text = [](const QString& value) { return maker::ToAnsi(value); };
    CheckLedgerCall(palladium.Set_sqlServer(text(connection.server).constData()), "sqlServer");
    CheckLedgerCall(palladium.Set_sqlUsername(text(connection.user).constData()), "sqlUsername");
    CheckLedgerCall(palladium.Set_sqlPassword(text(connection.password).constData()), "sqlPassword");
    CheckLedgerCall(palladium.Set_sqlCompanyDB(text(connection.database).constData()), "sqlCompanyDB");
    // A port the server refuses is not an error yet: 1433 is tried instead, and only a failure of
    // that second call raises.
    if (FAILED(palladium.Set_sqlPortNo(connection.port)))
        CheckLedgerCall(palladium.Set_sqlPortNo(1433), "sqlPortNo");
}

QStringList PalladiumDatabases(PalladiumConnection connection)
{
    // The connection came in by value, so clearing the database leaves the caller's copy as it
    // was.
    connection.database.clear();
    auto palladium = CreatePalladium();
    ConnectPalladium(*palladium.get(), connection);
    platform::com::Variant list;
    CheckLedgerCall(palladium->palDBList(list.get()), "palDBList");
    QStringList names;
    // The server answers with one comma-separated text: "A, B,,C" gives A, B and C.
    for (const QString& name : list.toText().split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << name.trimmed();
    return names;
}

} // namespace desktop
