#include "desktop/core/LedgerLink.h"

#include "desktop/core/CoreSettings.h"
#include "maker/EZYNError.h"
#include "maker/zynTaskDialog.h"

#include <exception>

namespace desktop {

namespace {

// Creates the in-process server of the ledger. Neither server is installed with this build, so
// the creation fails the way an unregistered class does.
void CreateLedgerServer(LedgerKind kind)
{
    const QString server = kind == LedgerKind::Pastel ? QStringLiteral("zyntbaccounts") : QStringLiteral("zyntbpalladium");
    throw maker::EZYNError(QStringLiteral("The ledger server %1 could not be created: class not registered").arg(server));
}

// Runs one retrieval against the configured ledger; nothing without a link.
void Retrieve()
{
    const LedgerKind kind = ConfiguredLedger();
    if (kind == LedgerKind::None)
        return;
    try {
        CreateLedgerServer(kind);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString::fromUtf8(e.what()), QString(), maker::cbOK, maker::tiInformation,
                               maker::mrOK);
    }
}

} // namespace

LedgerKind ConfiguredLedger()
{
    switch (GetAccountsLink()) {
    case 1:
        return LedgerKind::Pastel;
    case 2:
        return LedgerKind::Palladium;
    default:
        return LedgerKind::None;
    }
}

void RetrieveProducts() { Retrieve(); }
void RetrieveGLCodes() { Retrieve(); }
void RetrieveTaxCodes() { Retrieve(); }
void RetrieveCustomers() { Retrieve(); }

} // namespace desktop
