#include "desktop/core/LedgerLink.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/LedgerRetrieval.h"
#include "desktop/core/LedgerServers.h"

#include "maker/zynTaskDialog.h"

#include <exception>

namespace desktop {

namespace {

void ShowLedgerFailure(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiInformation, 0);
}

// A fresh object of a ledger server, or none after telling the user why it could not be created.
template <typename Create>
auto CreateOrReport(Create create, const char* server) -> decltype(create())
{
    try {
        return create();
    } catch (const std::exception& e) {
        ShowLedgerFailure(QStringLiteral("The ledger server %1 could not be created: %2")
                              .arg(QString::fromLatin1(server), QString::fromUtf8(e.what())));
        return {};
    }
}

// Runs one retrieval on a fresh object of the configured ledger's server; nothing without a link.
// A server that cannot be created is reported and nothing is written; a failing ledger call or
// database read ends the retrieval with its message (the records written before it stay).
void Retrieve(void (*pastel)(ledger::IzynTBPastel&), void (*palladium)(ledger::Izyntbpalladium&))
{
    try {
        switch (ConfiguredLedger()) {
        case LedgerKind::Pastel:
            if (auto object = OpenPastel())
                pastel(*object.get());
            break;
        case LedgerKind::Palladium:
            if (auto object = OpenPalladium())
                palladium(*object.get());
            break;
        case LedgerKind::None:
            break;
        }
    } catch (const std::exception& e) {
        ShowLedgerFailure(QString::fromUtf8(e.what()));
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

platform::com::ComPtr<ledger::IzynTBPastel> OpenPastel()
{
    auto object = CreateOrReport(CreatePastel, "zyntbaccounts");
    if (object)
        ConnectPastel(*object.get());
    return object;
}

platform::com::ComPtr<ledger::Izyntbpalladium> OpenPalladium()
{
    auto object = CreateOrReport(CreatePalladium, "zyntbpalladium");
    if (object)
        ConnectPalladium(*object.get(), StoredPalladiumConnection());
    return object;
}

void RetrieveProducts() { Retrieve(PastelRetrieveProducts, PalladiumRetrieveProducts); }
void RetrieveGLCodes() { Retrieve(PastelRetrieveGLCodes, PalladiumRetrieveGLCodes); }
void RetrieveTaxCodes() { Retrieve(PastelRetrieveTaxCodes, PalladiumRetrieveTaxCodes); }
void RetrieveCustomers() { Retrieve(PastelRetrieveCustomers, PalladiumRetrieveCustomers); }

} // namespace desktop
