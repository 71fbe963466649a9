#include "ledger/HostState.h"
#include "ledger/LedgerObjects.h"

#include "maker/AnsiText.h"
#include "maker/RegionalSettings.h"
#include "maker/zynTaskDialog.h"
#include "platform/com/ComError.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/Guid.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace platform::com;

namespace {

// The class of the test server (tests/TestLedgerServer.cpp) and its members.
const CLSID kProbe = *GuidFromText(QStringLiteral("{4E7B2C10-9A3D-4F61-8C25-1D0E6B7A9F32}"));
enum : DISPID { Ask = 1, FormatAmount = 2, FormatDate = 3, CodePage = 4, Title = 5 };
// The plain server of platform/com's tests: it has no hand-over entry point.
const CLSID kGreeter = *GuidFromText(QStringLiteral("{6B1D2A40-0C5E-4F7A-9D31-2E8F5A7C1B90}"));

const QString kServer = QStringLiteral(ZYN_LEDGER_TEST_SERVER);

Variant Real(VARTYPE type, double value)
{
    Variant v;
    v.get()->vt = type;
    v.get()->dblVal = value;
    return v;
}

// The OLE date of 1 March 2025.
constexpr double kFirstMarch2025 = 45717.0;

class HostHandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        // The server's own defaults come from the program's locale (Qt is shared by host and server).
        QLocale::setDefault(QLocale::c());
        maker::SetApplicationTitle(QStringLiteral("ZYN Time and Billing"));
        maker::SetDecimalSeparator(QLatin1Char(','));
        maker::SetShortDateFormat(QStringLiteral("dd.MM.yyyy"));
        maker::SetAnsiCodePage("windows-1250");
    }
    void TearDown() override
    {
        maker::SetApplicationTitle(QString());
        maker::SetDecimalSeparator(QLatin1Char('.'));
        maker::SetShortDateFormat(QStringLiteral("M/d/yy"));
        maker::SetAnsiCodePage("windows-1252");
        QLocale::setDefault(QLocale::system());
    }

    // Loads a server library and runs its own registration, as the installer does.
    static void* registerServer(const QString& path)
    {
        void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << dlerror();
        if (!library)
            return nullptr;
        auto registerFn = reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
        EXPECT_NE(registerFn, nullptr);
        EXPECT_EQ(registerFn ? registerFn() : E_FAIL, S_OK);
        return library;
    }

    // A copy of the test server under a path of its own: loaded fresh, with its own maker state,
    // whatever other tests of this process did to the original.
    QString freshServerCopy()
    {
        const QString copy = home.filePath(QStringLiteral("copy/libledger_test_server.so"));
        EXPECT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("copy"))));
        EXPECT_TRUE(QFile::copy(kServer, copy));
        return copy;
    }

    QTemporaryDir home;
};

} // namespace

TEST_F(HostHandOver, TheServersQuestionIsShownByTheHostsPresenter)
{
    registerServer(kServer);
    ComPtr<IDispatch> probe = ledger::CreateLedgerObject<IDispatch>(kProbe, IID_IDispatch);
    ASSERT_TRUE(probe);

    // The host's presenter of the moment answers, also one installed after the object was made.
    maker::ScriptedTaskMessages script;
    script.answer(maker::mrYes).answer(maker::mrNo);
    EXPECT_EQ(CallMethod(probe.get(), Ask, {Variant(QStringLiteral("Post the 3 documents?"))}).toInt(), maker::mrYes);
    EXPECT_EQ(CallMethod(probe.get(), Ask, {Variant(QStringLiteral("Close the period?"))}).toInt(), maker::mrNo);

    ASSERT_EQ(script.asked().size(), 2);
    const maker::TaskMessage& first = script.asked().first();
    EXPECT_EQ(first.title.toStdString(), "ZYN Time and Billing") << "a blank title gives the host's application title";
    EXPECT_EQ(first.instruction.toStdString(), "");
    EXPECT_EQ(first.content.toStdString(), "Post the 3 documents?");
    EXPECT_EQ(first.buttons, maker::TCommonButtons(maker::cbYes | maker::cbNo));
    EXPECT_EQ(first.icon, maker::tiQuestion);
    EXPECT_EQ(first.defaultButton, maker::mrNo);
    EXPECT_EQ(script.asked().last().content.toStdString(), "Close the period?");
    EXPECT_EQ(GetProperty(probe.get(), Title).toText().toStdString(), "ZYN Time and Billing");
}

TEST_F(HostHandOver, TheServerWritesWithTheHostsSettingsFromTheHandOverOn)
{
    registerServer(freshServerCopy());
    maker::ScriptedTaskMessages script;

    // Created as a plain component, the server lives on its own defaults: it does not see the host.
    ComPtr<IDispatch> plain = CreateComObject<IDispatch>(kProbe, IID_IDispatch);
    EXPECT_EQ(CallMethod(plain.get(), FormatAmount, {Real(VT_R8, 1234.5)}).toText().toStdString(), "1234.5");
    EXPECT_EQ(GetProperty(plain.get(), CodePage).toText().toStdString(), "windows-1252");
    EXPECT_EQ(CallMethod(plain.get(), Ask, {Variant(QStringLiteral("Anyone there?"))}).toInt(), maker::mrNone);
    EXPECT_TRUE(script.asked().isEmpty());

    // Created as a ledger server, it takes the host's separator, date format, code page and presenter.
    ComPtr<IDispatch> probe = ledger::CreateLedgerObject<IDispatch>(kProbe, IID_IDispatch);
    EXPECT_EQ(CallMethod(probe.get(), FormatAmount, {Real(VT_R8, 1234.5)}).toText().toStdString(), "1234,5");
    EXPECT_EQ(CallMethod(probe.get(), FormatAmount, {Real(VT_R8, -0.25)}).toText().toStdString(), "-0,25");
    EXPECT_EQ(CallMethod(probe.get(), FormatDate, {Real(VT_DATE, kFirstMarch2025)}).toText().toStdString(), "01.03.2025");
    EXPECT_EQ(GetProperty(probe.get(), CodePage).toText().toStdString(), "windows-1250");
    script.answer(maker::mrYes);
    EXPECT_EQ(CallMethod(probe.get(), Ask, {Variant(QStringLiteral("Anyone there?"))}).toInt(), maker::mrYes);
    EXPECT_EQ(script.asked().size(), 1);

    // The state is the library's, so the older object follows too; each creation hands it over anew.
    EXPECT_EQ(CallMethod(plain.get(), FormatAmount, {Real(VT_R8, 1234.5)}).toText().toStdString(), "1234,5");
    maker::SetDecimalSeparator(QLatin1Char('.'));
    maker::SetShortDateFormat(QStringLiteral("yyyy/MM/dd"));
    ComPtr<IDispatch> later = ledger::CreateLedgerObject<IDispatch>(kProbe, IID_IDispatch);
    EXPECT_EQ(CallMethod(later.get(), FormatAmount, {Real(VT_R8, 1234.5)}).toText().toStdString(), "1234.5");
    EXPECT_EQ(CallMethod(later.get(), FormatDate, {Real(VT_DATE, kFirstMarch2025)}).toText().toStdString(), "2025/03/01");
}

TEST_F(HostHandOver, AStateTheServerCannotTakeChangesNothing)
{
    void* library = registerServer(kServer);
    ASSERT_NE(library, nullptr);
    ComPtr<IDispatch> probe = ledger::CreateLedgerObject<IDispatch>(kProbe, IID_IDispatch);
    auto takeHostState = reinterpret_cast<HostHandOverFn>(dlsym(library, ledger::kHostHandOverEntryPoint));
    ASSERT_NE(takeHostState, nullptr);

    EXPECT_EQ(takeHostState(nullptr), E_POINTER);
    const ledger::HostStateSnapshot host;
    zynHostState older = *host.state();
    older.size = sizeof(zynHostState) - sizeof(void*);
    EXPECT_EQ(takeHostState(&older), E_INVALIDARG);
    // a bad code page after good separator and date format: none of them is taken
    zynHostState bad = *host.state();
    bad.decimalSeparator = u'.';
    bad.shortDateFormat = u"yyyy-MM-dd";
    bad.ansiCodePage = "no-such-page";
    EXPECT_EQ(takeHostState(&bad), E_INVALIDARG);
    bad = *host.state();
    bad.decimalSeparator = u'7';
    EXPECT_EQ(takeHostState(&bad), E_INVALIDARG);

    EXPECT_EQ(CallMethod(probe.get(), FormatAmount, {Real(VT_R8, 1234.5)}).toText().toStdString(), "1234,5");
    EXPECT_EQ(CallMethod(probe.get(), FormatDate, {Real(VT_DATE, kFirstMarch2025)}).toText().toStdString(), "01.03.2025");
    EXPECT_EQ(GetProperty(probe.get(), CodePage).toText().toStdString(), "windows-1250");
}

TEST_F(HostHandOver, ALibraryWithoutTheHandOverIsNoLedgerServer)
{
    registerServer(QStringLiteral(ZYN_COM_TEST_SERVER));
    try {
        ledger::CreateLedgerObject<IDispatch>(kGreeter, IID_IDispatch);
        FAIL() << "a plain component was created as a ledger server";
    } catch (const ComError& e) {
        EXPECT_EQ(e.hr(), CO_E_ERRORINDLL);
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(" has no zynLedgerTakeHostState"))) << e.what();
    }
    // as a plain component it still comes
    EXPECT_TRUE(CreateComObject<IDispatch>(kGreeter, IID_IDispatch));
    try {
        ledger::CreateLedgerObject<IDispatch>(*GuidFromText(QStringLiteral("{11111111-2222-3333-4444-555555555555}")),
                                              IID_IDispatch);
        FAIL() << "an unregistered class was created";
    } catch (const ComError& e) {
        EXPECT_EQ(e.hr(), REGDB_E_CLASSNOTREG);
    }
}
