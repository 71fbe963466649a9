/*
 * Checks that CheckLedgerLineText accepts texts without a "|" and throws an EZYNError for one that
 * has it, with a message that names the field and its text.
 */
#include "desktop/billing/LedgerLineText.h"

#include "maker/EZYNError.h"

#include <gtest/gtest.h>

using namespace desktop;

TEST(LedgerLineText, TextsWithoutTheSeparatorPass)
{
    // A null string passes too, and so does the broken bar, which looks like the separator but is
    // another character.
    for (const QString& text : {QString(), QStringLiteral("1000-000"), QStringLiteral("Fees: A/B \\ C >>>"),
                               QStringLiteral("  spaced  "), QStringLiteral("Ünïcode ¦ broken bar")})
        EXPECT_NO_THROW(CheckLedgerLineText(QStringLiteral("GL code"), text)) << text.toStdString();
}

TEST(LedgerLineText, ASeparatorAnywhereIsRefusedNamingTheField)
{
    struct Case { const char* field; const char* text; };
    for (const Case c : {Case{"GL code", "1000|000"}, Case{"narrative", "|leading"}, Case{"customer name", "trailing|"},
                         Case{"tax adjustment GL code", "||"}}) {
        // Caught by hand because the message is examined as well; the failure line is reached when
        // nothing was thrown.
        try {
            CheckLedgerLineText(QString::fromUtf8(c.field), QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << " was let through";
        } catch (const maker::EZYNError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("The %1 \"%2\"").arg(c.field, c.text))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("nothing has been sent to the ledger"))) << e.what();
        }
    }
}
