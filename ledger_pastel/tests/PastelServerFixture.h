/*
 * Gives each test a temporary home folder, loads and registers the server from there, and calls
 * its members through member pointers. SetUp has to register the server before Create can be used;
 * Company then writes the files and SetPath points an object at them. The free functions check for
 * S_OK and hand back the status, flag or text for the test to judge.
 */
#pragma once
// The Pastel server through its library, created as the desktop creates it: a fresh copy of the
// library per test (process-wide Pastel state of its own), company folders and member helpers.
#include "ledger/IzynTBPastel.h"
#include "ledger/LedgerObjects.h"
#include "ledger_pastel/core/testing/CompanyBuilder.h"

#include "platform/com/Activation.h"
#include "platform/com/Variant.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>

using namespace platform::com;
using namespace ledger;
using pastel::testing::CompanyBuilder;
namespace standard = pastel::testing::standard;

class PastelServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Both folders are redirected before the library is loaded and registered, so anything
        // that reads these variables from then on stays inside the temporary home.
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        QDir().mkpath(home.filePath("data"));
        // A copy of the library of its own: loaded fresh, with process-wide Pastel state of its own.
        const QString copy = home.filePath("libzyntbaccounts.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYN_PASTEL_SERVER), copy));
        // Opening the same file twice would return the library already loaded, which is why a copy
        // is opened. RTLD_LOCAL keeps its symbols apart from the Pastel code linked into the test
        // program itself.
        library = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
    }

    ComPtr<IzynTBPastel> Create() { return CreateLedgerObject<IzynTBPastel>(CLSID_zynTBPastel, IID_IzynTBPastel); }

    QString Company(int version, const QString& name, const std::function<void(CompanyBuilder&)>& extra = {})
    {
        // The slash at the end is needed, as tests append file names directly to the folder.
        const QString folder = home.filePath(name) + "/";
        CompanyBuilder builder(folder, version);
        builder.AddStandardRecords();
        if (extra)
            extra(builder);
        builder.Write();
        return folder;
    }

    static void SetPath(IzynTBPastel* p, const QString& path)
    {
        Variant v(path);
        ASSERT_EQ(p->put_CompanyPath(v.value()), S_OK);
    }

    QTemporaryDir home;
    void* library = nullptr;
};

inline QString Text(IzynTBPastel* p, HRESULT (IzynTBPastel::*getter)(VARIANT*))
{
    Variant out;
    EXPECT_EQ((p->*getter)(out.get()), S_OK);
    return out.toText();
}

inline short Status(IzynTBPastel* p, HRESULT (IzynTBPastel::*member)(short*))
{
    // 12345 is no status the tests expect, so a member that does not write its answer is noticed.
    short status = 12345;
    EXPECT_EQ((p->*member)(&status), S_OK);
    return status;
}

inline bool Opened(IzynTBPastel* p, HRESULT (IzynTBPastel::*member)(VARIANT_BOOL*))
{
    VARIANT_BOOL opened = 7;
    EXPECT_EQ((p->*member)(&opened), S_OK);
    EXPECT_TRUE(opened == VARIANT_TRUE || opened == VARIANT_FALSE);
    return opened == VARIANT_TRUE;
}

inline short Find(IzynTBPastel* p, HRESULT (IzynTBPastel::*member)(VARIANT, short*), const QString& code)
{
    short status = 12345;
    Variant v(code);
    EXPECT_EQ((p->*member)(v.value(), &status), S_OK);
    return status;
}

inline DISPID IdOf(IDispatch* d, const QString& name)
{
    // GetIDsOfNames takes pointers to writable characters, so the name is copied into a local
    // string that lives until the call is over.
    std::u16string text = name.toStdU16String();
    OLECHAR* names[] = {text.data()};
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << name.toStdString();
    return id;
}

