/*
 * Checks the text form of a document line, six items joined by "|": code, line type, quantity,
 * unit amount, tax code and description. ParseDocumentLine is lenient and puts a default in place
 * of what it cannot read, while ComposeDocumentLine refuses a text that would not read back.
 * Amounts follow the decimal separator, a process-wide setting that each test which depends on it
 * sets through a guard object.
 */
#include "ledger_pastel/core/DocumentLineText.h"

#include "maker/EZYNError.h"
#include "maker/RegionalSettings.h"

#include <gtest/gtest.h>

using namespace pastel;

namespace {

// The workstation's decimal separator for one test, restored afterwards.
class Separator {
public:
    // The old separator is read in the initialiser, before the body replaces it, and the
    // destructor puts it back even when a failed check leaves the test early.
    explicit Separator(QChar separator) : m_previous(maker::DecimalSeparator()) { maker::SetDecimalSeparator(separator); }
    ~Separator() { maker::SetDecimalSeparator(m_previous); }

private:
    QChar m_previous;
};

} // namespace

TEST(DocumentLineText, FieldsAsTheServerReadsThem)
{
    const Separator point('.');
    // When items are missing the last one present is repeated, so "A|6|2" gives 2 for quantity,
    // amount, tax code and description; items after the sixth are dropped. An unreadable line type
    // becomes 4 and an unreadable number 0, which is why "10,00" gives 0 while the separator is a
    // point. Blanks around the whole text go, but one before a "|" stays, as in "GL01 ".
    struct Case {
        const char* text;
        const char* code;
        int lineType;
        double quantity, amount;
        int taxCode;
        const char* description;
    } cases[] = {
        {"'|7|1|0.00|0|For consulting services provided:-", "'", 7, 1, 0, 0, "For consulting services provided:-"},
        {"1000000|6|1|1250.50|1|Consulting fees >>>", "1000000", 6, 1, 1250.5, 1, "Consulting fees >>>"},
        {"A|6|2", "A", 6, 2, 2, 2, "2"},
        {"X|6|1|10.00|1|Fees|more", "X", 6, 1, 10, 1, "Fees"},
        {"GL01 |6|1|5.00|1|Fees", "GL01 ", 6, 1, 5, 1, "Fees"},
        {"X|abc|1|1|1|T", "X", 4, 1, 1, 1, "T"},
        {"X|6|abc|1|1|T", "X", 6, 0, 1, 1, "T"},
        {"X|6| 1|10.00|1|Fees", "X", 6, 1, 10, 1, "Fees"},
        {"X|6|1|10.00|1|Y", "X", 6, 1, 10, 1, "Y"},
        {"X|6|1|-10.005|3|Correction", "X", 6, 1, -10.005, 3, "Correction"},
        {"  X|6|1|10,00|1|Comma  ", "X", 6, 1, 0, 1, "Comma"},
        {"", "", 4, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DocumentLineFields f = ParseDocumentLine(QString::fromUtf8(c.text));
        EXPECT_EQ(f.code, QString::fromUtf8(c.code));
        EXPECT_EQ(f.lineType, c.lineType);
        EXPECT_DOUBLE_EQ(f.quantity, c.quantity);
        EXPECT_DOUBLE_EQ(f.unitAmount, c.amount);
        EXPECT_EQ(f.taxCode, c.taxCode);
        EXPECT_EQ(f.description, QString::fromUtf8(c.description));
    }
}

TEST(DocumentLineText, WrittenAndReadWithTheSameSeparator)
{
    for (const QChar separator : {QChar('.'), QChar(',')}) {
        const Separator use(separator);
        DocumentLineFields f;
        f.code = "1000000";
        f.lineType = 6;
        f.quantity = 1;
        f.unitAmount = -1234.5;
        f.taxCode = 1;
        f.description = "Consulting fees >>>";
        const QString text = ComposeDocumentLine(f);
        EXPECT_EQ(text, QStringLiteral("1000000|6|1|-1234") + separator + QStringLiteral("50|1|Consulting fees >>>"));
        const DocumentLineFields back = ParseDocumentLine(text);
        EXPECT_DOUBLE_EQ(back.unitAmount, -1234.5);
        EXPECT_EQ(back.description, f.description);
    }
}

TEST(DocumentLineText, ASeparatorInATextIsRefusedBeforeAnythingIsWritten)
{
    // The reader has no quoting, so a "|" in the description would end it early and lose the rest.
    DocumentLineFields f;
    f.code = "1000000";
    f.description = "Fees | expenses";
    try {
        ComposeDocumentLine(f);
        FAIL() << "a \"|\" in the description was accepted";
    } catch (const maker::EZYNError& e) {
        EXPECT_TRUE(e.message().contains("description")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Fees | expenses"));
    }
    // The description is made valid first, so the second refusal can come only from the code.
    f.description = "Fees";
    f.code = "10|00";
    EXPECT_THROW(ComposeDocumentLine(f), maker::EZYNError);
}
