#pragma once
// Both ledger servers take a document line as one text of fields separated by "|", and that format
// has no escape: a "|" inside a typed or ledger text would shift every field after it. Such a text
// is refused, naming where it came from, before anything is sent to the ledger.
#include <QString>

namespace desktop {

// Raises maker::EZYNError naming `field` and showing `text` when the text holds a "|".
void CheckLedgerLineText(const QString& field, const QString& text);

} // namespace desktop
