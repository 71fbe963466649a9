// The server as the desktop meets it: libzyntbpalladium.so registered, created through the class
// registry with the host's state handed over, and driven through Izyntbpalladium and IDispatch.
#include "ledger/Izyntbpalladium.h"
#include "ledger/LedgerObjects.h"
#include "ledger_palladium/fixture/PalladiumFixture.h"

#include "maker/AnsiText.h"
#include "maker/RegionalSettings.h"
#include "platform/com/BStr.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/Variant.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace platform::com;
using ledger::Izyntbpalladium;

namespace {

// Every test starts with its own data directory, ledger fixture, settings file and server object,
// so what one test posts is not seen by the next. A fatal assertion in SetUp ends it at once, and
// the test body is then not run.
class PalladiumServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // This comes before the settings are written and the class is registered, so that lookups
        // under the data home end in the temporary directory and not in the user's own.
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
        // The tests send numbers such as 7.5 and dates such as 15/03/2024 as text, so both formats
        // are fixed here and do not depend on the machine.
        maker::SetDecimalSeparator('.');
        maker::SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        m_fixture = std::make_unique<palladium_testing::PalladiumFixture>(m_home.path());
        const palladium::ServerSettings settings = m_fixture->Settings();
        platform::ini::IniFile ini(m_home.filePath(QStringLiteral("ZYN Tolvan/ZYN719/zyntbpalladium.ini")));
        ini.WriteString("Palladium", "Driver", settings.driver);
        ini.WriteString("Palladium", "TaxObjectFile", settings.taxObjectFile);
        ini.WriteInteger("Palladium", "LockTimeout", 1);
        // The settings must be on disk before the object is made, because the class factory reads
        // them at creation.
        ini.UpdateFile();

        // With RTLD_LOCAL the library's symbols do not join those of the test program, so the
        // entry point has to be fetched with dlsym. The handle stays open, which keeps the
        // server's code loaded for as long as m_server needs it.
        void* library = dlopen(ZYN_PALLADIUM_SERVER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto registerFn = reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(registerFn, nullptr);
        ASSERT_EQ(registerFn(), S_OK);
        // Creation goes through the class registry and works only after the registration above.
        m_server = ledger::CreateLedgerObject<Izyntbpalladium>(ledger::CLSID_zyntbpalladium, ledger::IID_Izyntbpalladium);
        ASSERT_TRUE(m_server);
        Izyntbpalladium& s = *m_server.get();
        s.Set_sqlServer("localhost");
        s.Set_sqlUsername("zyn");
        s.Set_sqlPassword("secret");
        // The fixture's database is a file, so its path stands where a company database is named.
        // The array is a local because constData points into it during the call.
        const QByteArray file = maker::ToAnsi(m_fixture->DatabaseFile());
        s.Set_sqlCompanyDB(file.constData());
    }

    // The returned characters are copied into a QString at once, so the result does not depend on
    // how long the server keeps its buffer.
    QString Error()
    {
        char* text = nullptr;
        EXPECT_EQ(m_server->Get_sqlError(&text), S_OK);
        return maker::FromAnsi(QByteArray(text));
    }

    static Variant Line(const QString& text) { return Variant(text); }

    // Members are destroyed in reverse order: the server object goes first, then the fixture, and
    // last the directory that holds their files.
    QTemporaryDir m_home;
    std::unique_ptr<palladium_testing::PalladiumFixture> m_fixture;
    ComPtr<Izyntbpalladium> m_server;
};

// Two calls go through the raw table of function pointers, so a member inserted or moved in the
// interface makes them fail even if ordinary C++ calls still compile. The other checks show that a
// failed operation still returns S_OK and reports itself through its out value and sqlError.
TEST_F(PalladiumServer, MembersSitAtTheirSlotsAndFailuresStayInTheResult)
{
    // A member's slot is its dispatch identifier minus 194: sqlError at 13, palDBList at 85.
    void** table = *reinterpret_cast<void***>(m_server.get());
    using GetText = HRESULT (*)(Izyntbpalladium*, char**);
    using GetVariant = HRESULT (*)(Izyntbpalladium*, VARIANT*);
    // The start value is not null and not a text, so a member that leaves it unwritten cannot pass
    // for one that gives an empty text.
    char* text = reinterpret_cast<char*>(1);
    ASSERT_EQ(reinterpret_cast<GetText>(table[13])(m_server.get(), &text), S_OK);
    EXPECT_STREQ(text, "") << "a new object has no error";

    VARIANT names;
    ASSERT_EQ(reinterpret_cast<GetVariant>(table[85])(m_server.get(), &names), S_OK);
    EXPECT_EQ(names.vt, VT_BSTR);
    EXPECT_EQ(QStringFromBStr(names.bstrVal), "");
    // A plain VARIANT has no destructor, so its BSTR must be freed by hand.
    VariantClear(&names);
    EXPECT_TRUE(Error().contains("sp_databases")) << Error().toStdString();

    // Starts as true, so the false expected below must have been written by the member.
    VARIANT_BOOL posted = VARIANT_TRUE;
    const Variant header = Line("x");
    const Variant billNo = Line("BI1");
    EXPECT_EQ(m_server->palInvoiceHeader(&header.value(), &billNo.value(), VARIANT_TRUE, &posted), S_OK);
    EXPECT_EQ(posted, VARIANT_FALSE);
    EXPECT_EQ(Error(), "No connection made");
}

TEST_F(PalladiumServer, IDispatchReachesTheMembersByName)
{
    OLECHAR name[] = u"palNextInvoiceNo";
    OLECHAR* names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(m_server->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    // By the slot rule of the test above, 250 belongs to slot 56 (250 - 194).
    EXPECT_EQ(id, 250);
    VARIANT_BOOL started = VARIANT_FALSE;
    ASSERT_EQ(m_server->palStartTransaction(&started), S_OK);
    ASSERT_EQ(started, VARIANT_TRUE) << Error().toStdString();
    // The stored last number is 41, so the next is 42, padded to nine digits after the prefix.
    EXPECT_EQ(GetProperty(m_server.get(), 250).toText(), "IN-000000042");
    EXPECT_EQ(GetProperty(m_server.get(), 268).toInt(), 8400) << "palDebtorControl inside the run";
    VARIANT_BOOL ended = VARIANT_FALSE;
    EXPECT_EQ(m_server->palAbortTransaction(&ended), S_OK);
    EXPECT_EQ(ended, VARIANT_TRUE);
    // After the abort the counter still stands at 41, so an abandoned run uses up no invoice
    // number.
    EXPECT_EQ(m_fixture->Value("SELECT lngInvNumber FROM tblLastIDs").toInt(), 41);
}

// An invoice and a credit note through the loaded server, checked row by row.
TEST_F(PalladiumServer, AWholePostingRun)
{
    Izyntbpalladium& s = *m_server.get();
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(s.palStartTransaction(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE) << Error().toStdString();
    std::int32_t journal = 0, tracking = 0, line = 0, tax = 0, trans = 0;
    // Serves the members that take one text and give back the number of the new row. The result
    // starts at -1, so a value above 0 proves that the member wrote it.
    const auto post = [&](HRESULT (Izyntbpalladium::*member)(const VARIANT*, std::int32_t*), const QString& text) {
        const Variant v = Line(text);
        std::int32_t result = -1;
        EXPECT_EQ((s.*member)(&v.value(), &result), S_OK);
        EXPECT_GT(result, 0) << text.toStdString() << ": " << Error().toStdString();
        return result;
    };
    journal = post(&Izyntbpalladium::Get_palJournal, "mary|15/03/2024|15/03/2024|2|1|BI|Bill|ACME|0");
    // The three lines balance: 115 - 100 - 15 = 0. The first goes to 8400, the account that
    // palDebtorControl gives.
    for (const char* detail : {"1|1|8400|115|115|0|Debtors|0|0|0|ZAR|1|0", "1|2|1000|-100|0|100|Fees|0|0|0|ZAR|1|0",
                               "1|3|9500|-15|0|15|VAT|0|0|0|ZAR|1|0"}) {
        const Variant v = Line(QString::fromLatin1(detail));
        VARIANT_BOOL done = VARIANT_FALSE;
        EXPECT_EQ(s.Get_palJournalDetail(&v.value(), &done), S_OK);
        EXPECT_EQ(done, VARIANT_TRUE);
    }
    tracking = post(&Izyntbpalladium::Get_palInvTracking, "BI|15/03/2024|15/03/2024|mary|Bill|1");
    {
        const Variant v = Line("FEES|1|BI|-1|0|100|0|1|0|0|0|0|0|0|0|0|");
        EXPECT_EQ(s.Get_palInvTrackingDT(tracking, &v.value(), &line), S_OK);
        EXPECT_GT(line, 0);
    }
    const Variant header = Line("x|1|1|15/03/2024|15/03/2024|mary|ACME|Acme|Acme|Ref|100|15|115|n|30 Days");
    // An empty variant hands over no document number, so the server's own choice is read back
    // through palDocumentNo.
    const Variant noNumber;
    ASSERT_EQ(s.palInvoiceHeader(&header.value(), &noNumber.value(), VARIANT_FALSE, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE) << Error().toStdString();
    Variant doc;
    ASSERT_EQ(s.Get_palDocumentNo(doc.get()), S_OK);
    EXPECT_EQ(doc.toText(), "IN-000000042");
    const Variant detail = Line("IN-000000042|1|FEES|Fees|100|15|01|ZAR|1");
    EXPECT_EQ(s.palInvoiceDetail(&detail.value(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    tax = post(&Izyntbpalladium::Get_palTaxHeader, "15/03/2024|15/03/2024|mary|IN-000000042|1|ACME|IN-000000042|100|15|115|2|1|ZAR|0|0|0|0|1");
    // The number returned for the tax header leads the detail text and ties the two rows together,
    // so the header has to be posted first. The customer transaction and its detail work alike,
    // with the number in second place.
    post(&Izyntbpalladium::Get_palTaxHeaderDT, QString::number(tax) + "|1|01|VAT|0|15|1|1|100|15|0|ZAR|0|0|0|0");
    trans = post(&Izyntbpalladium::Get_palCustTrans, "ACME|15/03/2024|15/03/2024|mary|IN-000000042|||1|115|0|ZAR|0|1|0|0|0|0|0|25/03/2024|14/04/2024");
    post(&Izyntbpalladium::Get_palCustTransDT, "15/03/2024|" + QString::number(trans) + "|115|1|115|0|0|0|0");
    // The credit note.
    Variant credit;
    // Here the number is drawn first and then handed to palInvoiceHeader, unlike the invoice
    // above.
    ASSERT_EQ(s.Get_palNextCreditNo(credit.get()), S_OK);
    EXPECT_EQ(credit.toText(), "CR-000000008");
    const Variant creditHeader = Line("x|0|1|16/03/2024|16/03/2024|mary|ACME|||Ref|-50|-7.5|-57.5||");
    ASSERT_EQ(s.palInvoiceHeader(&creditHeader.value(), &credit.value(), VARIANT_TRUE, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    // The line carries 50 and 7.5 with a closing -1 and is stored as -50 and -7.5, as the row
    // checks below show.
    const Variant creditLine = Line("CR-000000008|1|FEES|Credit|50|7.5|01|ZAR|-1");
    EXPECT_EQ(s.palInvoiceDetail(&creditLine.value(), &ok), S_OK);
    post(&Izyntbpalladium::Get_palCustTrans, "ACME|16/03/2024|16/03/2024|mary|CR-000000008|||3|-57.5|0|ZAR|0|1|0|0|0|0|0||");
    ASSERT_EQ(s.palCommitTransaction(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE) << Error().toStdString();
    // The first commit ended the run, so this one has nothing to commit: the call returns S_OK and
    // only the out value says no.
    EXPECT_EQ(s.palCommitTransaction(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE) << "a second commit";

    EXPECT_EQ(journal, 1);
    // Sorting by document number puts the credit note (CR) at index 0 and the invoice (IN) at
    // index 1.
    const auto docs = m_fixture->Rows("SELECT strInvDocID, strSubFormated, strDiscFormatted, lngJourID FROM tblInvoiceDoc "
                                      "ORDER BY strInvDocID");
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0][0].toString(), "CR-000000008");
    EXPECT_EQ(docs[0][1].toString(), "R -50.00");
    EXPECT_EQ(docs[1][0].toString(), "IN-000000042");
    EXPECT_EQ(docs[1][2].toString(), "R 0.00");
    const auto lines = m_fixture->Rows("SELECT strInvDocID, decLineTotExc, decLineTaxAmt, LENGTH(imgTaxObj) FROM tblInvoiceDocDt "
                                       "ORDER BY strInvDocID");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][1].toDouble(), -50);
    EXPECT_EQ(lines[0][2].toDouble(), -7.5);
    EXPECT_EQ(lines[1][1].toDouble(), 100);
    EXPECT_EQ(lines[1][3].toInt(), 1968);
    EXPECT_EQ(m_fixture->Value("SELECT COUNT(*) FROM tblJournalEnt").toInt(), 3);
    // The text above carried a quantity of -1. Adding both columns gives 1 whichever of them took
    // it.
    EXPECT_EQ(m_fixture->Value("SELECT decQtyIn + decQtyOut FROM tblInvTrackingDT").toDouble(), 1);
    // The invoice adds 115 and the credit note takes off 57.5, which leaves 57.5.
    EXPECT_EQ(m_fixture->Value("SELECT decBalDue FROM tblCustomers WHERE strCustName = 'ACME'").toDouble(), 57.5);
    // Only the invoice's transaction was given a detail row.
    EXPECT_EQ(m_fixture->Value("SELECT COUNT(*) FROM tblCustTransDT").toInt(), 1);
    EXPECT_EQ(m_fixture->Value("SELECT lngCNNumber FROM tblLastIDs").toInt(), 8);
}

} // namespace
