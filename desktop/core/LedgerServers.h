#pragma once
// The desktop's side of the two ledger servers: a fresh object for each ledger operation, with its
// connection values put in before anything else. No ledger object outlives the operation that
// created it.
#include "ledger/IzynTBPastel.h"
#include "ledger/Izyntbpalladium.h"
#include "platform/com/Interfaces.h"

#include <QString>
#include <QStringList>

namespace desktop {

// What the Palladium server connects with.
struct PalladiumConnection {
    QString server, user, password, database;
    int port = 1433;
};

// The stored connection of SYSTEMOPT: ACCOUNTSSERVER, ACCOUNTUSER, ACCOUNTPWD (both kept
// enciphered, the old scrambled form still read), ACCOUNTSDB and ACCOUNTPORT (1433 when it does
// not read as a whole number).
PalladiumConnection StoredPalladiumConnection();
// The port of a typed or stored text: 1433 unless it reads as a whole number.
int PalladiumPort(const QString& text);

// New objects of the ledger servers; raise platform::com::ComError with the text for the user when
// the class is not registered, cannot be created or does not offer the interface.
platform::com::ComPtr<ledger::IzynTBPastel> CreatePastel();
platform::com::ComPtr<ledger::Izyntbpalladium> CreatePalladium();

// Puts the company folder of ACCOUNTSDB (with its trailing separator) into a new Pastel object.
void ConnectPastel(ledger::IzynTBPastel& pastel);
// Puts the five connection values into a new Palladium object, in the server's order.
void ConnectPalladium(ledger::Izyntbpalladium& palladium, const PalladiumConnection& connection);

// The databases the Palladium server lists for a connection (its company database left empty);
// empty when the server cannot reach SQL Server. Raises as the creators do.
QStringList PalladiumDatabases(PalladiumConnection connection);

// A member call that did not finish raises platform::com::ComError naming the member and giving
// the server's own text of the failure (its error information), or the code's text without one.
void CheckLedgerCall(platform::com::HRESULT hr, const char* member);

} // namespace desktop
