/*
 * Lets a text through unchanged or throws, so callers need no result check.
 */
#include "desktop/billing/LedgerLineText.h"

#include "maker/EZYNError.h"

namespace desktop {

void CheckLedgerLineText(const QString& field, const QString& text)
{
    // An empty text passes too.
    if (!text.contains(QLatin1Char('|')))
        return;
    // The two-argument arg() fills all places in one pass, so a "%1" typed in the text stays as it
    // is.
    throw maker::EZYNError(QStringLiteral("The %1 \"%2\" holds the character \"|\", which the ledger uses to "
                                          "separate the fields of a document line.\r\rRemove it from the %1 "
                                          "and try again; nothing has been sent to the ledger.")
                               .arg(field, text));
}

} // namespace desktop
