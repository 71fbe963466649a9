/*
 * Tests creating COM objects from a real server library, from registration through calls to
 * release. The fixture points the settings at a temporary folder, so each test starts without
 * registered classes and leaves the user's own registry alone. Tests that need the server call
 * registerServer first, which runs the library's own registration entry point. The cases cover
 * unknown classes, calls by dispatch identifier, failures of registered classes, and a registry
 * file that changes after it was read.
 */
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/Guid.h"
#include "platform/ini/IniFile.h"

#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform::com;

namespace {

// The class of the test server library (tests/TestServer.cpp).
const CLSID kGreeter = *GuidFromText(QStringLiteral("{6B1D2A40-0C5E-4F7A-9D31-2E8F5A7C1B90}"));
const IID kGreeterInterface = *GuidFromText(QStringLiteral("{0F3C9B12-77AA-4C1E-B2D4-5A6E7F801234}"));
const QString kServerLibrary = QStringLiteral(ZYN_COM_TEST_SERVER);

class Activation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Must be set before a registry is built, as the default file name is worked out in the
        // constructor. The server library runs in this process and sees the same variable.
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    }
    // Registers the test server as its own DllRegisterServer does.
    void registerServer()
    {
        // The handle is not closed, so the library stays loaded after this returns.
        void* library = dlopen(QFile::encodeName(kServerLibrary).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
    }

    QTemporaryDir home;
};

} // namespace

TEST_F(Activation, AnUnregisteredClassGivesTheSystemText)
{
    // Starts as a non-null value so that the check below proves the failed call cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    try {
        CreateComObject<IDispatch>(kGreeter, IID_IDispatch);
        FAIL() << "created an unregistered class";
    } catch (const ComError& e) {
        EXPECT_EQ(e.hr(), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(e.message(), "Class not registered {6B1D2A40-0C5E-4F7A-9D31-2E8F5A7C1B90}");
    }
}

TEST_F(Activation, ServerRegistersItselfAndObjectsAnswerByDispatchId)
{
    registerServer();
    const ClassRegistry registry;
    EXPECT_EQ(registry.fileName(), home.path() + "/ZYN Tolvan/ZYN719/ComClasses.ini");
    // Shows that the path the server found for itself is the one clients will load.
    EXPECT_EQ(registry.modulePath(kGreeter), QFileInfo(kServerLibrary).absoluteFilePath());
    EXPECT_EQ(platform::ini::IniFile(registry.fileName()).ReadString(GuidToText(kGreeter), "ProgID", ""),
              "com_test_server.Greeter");

    // Asks for the class's own interface but holds it as IDispatch, which relies on that interface
    // being dual.
    ComPtr<IDispatch> greeter = CreateComObject<IDispatch>(kGreeter, kGreeterInterface);
    ASSERT_TRUE(greeter);
    PutProperty(greeter.get(), 1, Variant(QStringLiteral("Palladium Enterprise")));
    EXPECT_EQ(GetProperty(greeter.get(), 1).toText(), "Palladium Enterprise");
    EXPECT_EQ(GetProperty(greeter.get(), 2).toInt(), 1);

    try {
        CallMethod(greeter.get(), 3);
        FAIL() << "the refusal did not raise";
    } catch (const ComError& e) {
        // The server's own text must win over the general "Exception occurred" of this code.
        EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
        EXPECT_EQ(e.message(), "The greeter refused");
    }
    EXPECT_THROW(GetProperty(greeter.get(), 99), ComError);

    // objects are separate and go with their last reference
    ComPtr<IDispatch> second = CreateComObject<IDispatch>(kGreeter, IID_IDispatch);
    // The first object still holds its text, so an empty one here shows that the two share no
    // state.
    EXPECT_EQ(GetProperty(second.get(), 1).toText(), "");
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the question
    // below goes to the copy that made the objects.
    void* library = dlopen(QFile::encodeName(kServerLibrary).constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllCanUnloadNow"));
    // S_FALSE means that the server must stay loaded, here because two objects are alive. After
    // both are released it answers S_OK.
    EXPECT_EQ(canUnload(), S_FALSE);
    greeter.reset();
    second.reset();
    EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(Activation, FailuresOfARegisteredClass)
{
    registerServer();
    const ClassRegistry registry;
    // an interface the class does not offer
    void* object = nullptr;
    const IID other = *GuidFromText(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    EXPECT_EQ(CoCreateInstance(kGreeter, nullptr, CLSCTX_INPROC_SERVER, other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // a class whose library is gone
    const CLSID moved = *GuidFromText(QStringLiteral("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"));
    // Registration checks only that the path is absolute, so a missing file is accepted here and
    // fails at creation.
    registry.registerInprocServer(moved, home.filePath("gone/libserver.so"), "gone.Server");
    try {
        CreateComObjectRaw(moved, IID_IDispatch, registry);
        FAIL() << "created from a missing library";
    } catch (const ComError& e) {
        EXPECT_EQ(e.hr(), CO_E_DLLNOTFOUND);
        EXPECT_TRUE(e.message().startsWith("The specified module could not be found: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith("gone/libserver.so"));
    }

    // a library that is not a server
    const QString notAServer = home.filePath("plain.so");
    QFile::copy(QString::fromLocal8Bit(ZYN_COM_TEST_SERVER), notAServer);
    QFile junk(notAServer);
    // Truncating the copy leaves a file that exists but that the loader cannot read as a library.
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("not a library");
    junk.close();
    registry.registerInprocServer(moved, notAServer, "gone.Server");
    // A file that is there but cannot be loaded gives the same code as a missing one.
    EXPECT_EQ(CoCreateInstance(moved, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object, registry), CO_E_DLLNOTFOUND);

    // relative library paths are refused at registration; aggregation is not offered
    EXPECT_THROW(registry.registerInprocServer(moved, "libserver.so", "x.Y"), ComError);
    // The outer pointer is no real object; it only has to be non-null, and the call must refuse it
    // without using it.
    EXPECT_EQ(CoCreateInstance(kGreeter, reinterpret_cast<IUnknown*>(&object), CLSCTX_INPROC_SERVER, IID_IDispatch, &object),
              CLASS_E_NOAGGREGATION);

    // unregistering leaves the class unknown again
    registry.unregisterServer(kGreeter);
    EXPECT_EQ(CoCreateInstance(kGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object), REGDB_E_CLASSNOTREG);
}

// Guards the reuse of the parsed registry file in ClassRegistry: a change must be noticed even
// when the file's length and modification time stay the same.
TEST_F(Activation, ARegistrationChangedAfterItWasReadIsSeenAtTheNextCreation)
{
    registerServer();
    const ClassRegistry registry;
    const QByteArray file = QFile::encodeName(registry.fileName());
    // The registry as a file written long ago: what was read of it may be kept.
    timespec longAgo[2]{};
    clock_gettime(CLOCK_REALTIME, &longAgo[0]);
    // An hour back puts the last write well outside the recent moments in which a file is not
    // kept.
    longAgo[0].tv_sec -= 3600;
    longAgo[1] = longAgo[0];
    ASSERT_EQ(utimensat(AT_FDCWD, file.constData(), longAgo, 0), 0);
    // The first creation reads the file and the second may use what was kept, so a kept copy can
    // exist before the file is changed.
    ASSERT_TRUE(CreateComObject<IDispatch>(kGreeter, IID_IDispatch));
    ASSERT_TRUE(CreateComObject<IDispatch>(kGreeter, IID_IDispatch));

    // Another program points the class at another library: the same file, of the same length,
    // dated back as before.
    QFile registryFile(registry.fileName());
    ASSERT_TRUE(registryFile.open(QIODevice::ReadOnly));
    QByteArray text = registryFile.readAll();
    registryFile.close();
    const QByteArray library = QFile::encodeName(QFileInfo(kServerLibrary).absoluteFilePath());
    const qsizetype at = text.indexOf(library);
    ASSERT_GE(at, 0);
    // Replacing only the last character of the path names a library that should not exist and
    // keeps the length equal.
    text[at + library.size() - 1] = 'x';
    // Opening for reading and writing does not truncate, so the same file is overwritten in place
    // rather than replaced.
    ASSERT_TRUE(registryFile.open(QIODevice::ReadWrite));
    ASSERT_EQ(registryFile.write(text), text.size());
    registryFile.close();
    // Puts back the old access and modification times. The file's status change time cannot be set
    // this way, so it still moves on.
    ASSERT_EQ(utimensat(AT_FDCWD, file.constData(), longAgo, 0), 0);
    void* object = nullptr;
    // A stale path would still create the object; this failure shows that the new path was read.
    EXPECT_EQ(CoCreateInstance(kGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object), CO_E_DLLNOTFOUND);

    registry.unregisterServer(kGreeter);
    // Removing the class must show at once too, again with no stale answer.
    EXPECT_EQ(CoCreateInstance(kGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object), REGDB_E_CLASSNOTREG);
}
