// Walks 100,000 customers of a data version 8 company: through IzynTBPastel as the ledger link
// does (next, account, name), and through BTRCALL directly, taking the same two fields.
#include "ledger/IzynTBPastel.h"
#include "ledger/LedgerObjects.h"
#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/testing/CompanyBuilder.h"

#include "platform/btrieve/BtrCall.h"
#include "platform/com/Variant.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstring>
#include <memory>

using namespace platform::com;

namespace {

// Times full walks over one customer file by two routes, so that the cost of the interface can be
// set against that of the raw record calls. Both benchmarks take their folder from one shared
// company, built on first use and before a timed loop starts. Every iteration opens the file,
// fetches account and name record by record until a status other than zero, closes the file and
// reports how many customers it passed.
constexpr int kCustomers = 100000;

// One company for every benchmark of the run, and the server registered in a home of its own.
struct Company {
    QTemporaryDir home;
    QString folder;

    Company()
    {
        // Both variables are set before the server is loaded and registered, so that what it looks
        // up through them lands in the temporary home.
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        folder = home.filePath("company") + "/";
        pastel::testing::CompanyBuilder builder(folder, 8);
        builder.AddStandardRecords();
        for (int i = 0; i < kCustomers; ++i)
            builder.Add(pastel::PastelFile::AccMasd, [i](pastel::PastelRecord& r) {
                // Padding to five digits keeps every account at six characters, C00000 to C99999,
                // which is the width the bare walk reads. A count above 100,000 would need a
                // seventh.
                r.setText("Number", QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')));
                r.setText("Description", QStringLiteral("Customer number %1").arg(i));
            });
        builder.Write();
        void* library = dlopen(ZYN_PASTEL_SERVER, RTLD_NOW | RTLD_LOCAL);
        auto registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
        if (!registerServer || registerServer() != S_OK)
            throw std::runtime_error("the Pastel server did not register");
    }
};

Company& TheCompany()
{
    static Company company;
    return company;
}

QString Trimmed(const char* bytes, int width) { return QString::fromLatin1(bytes, width).trimmed(); }

void BM_WalkBareRecordManager(benchmark::State& state)
{
    const QString path = pastel::PastelFilePath(TheCompany().folder, pastel::PastelFile::AccMasd);
    for (auto _ : state) {
        // The open fills this block, and later calls find the file and their place in it there, so
        // the same block must go to every call up to the close.
        char pos[128] = {};
        char key[255] = {};
        std::vector<char> record(1373);
        const QByteArray name = QFile::encodeName(path);
        // An open takes the path from the key buffer. The zeroed buffer ends the path, which must
        // therefore be shorter than 255 bytes.
        std::memcpy(key, name.constData(), size_t(name.size()));
        uint32_t length = uint32_t(record.size());
        if (ZynBtrCall(0, pos, record.data(), &length, key, 255, 0) != 0)
            state.SkipWithError("open failed");
        int walked = 0;
        // Operation 12 gets the first record in key order and 6 the next; the end of the file also
        // arrives as a non-zero status. The length is set again for each call because the call
        // writes back the length it returned.
        for (int16_t status = ZynBtrCall(12, pos, record.data(), &(length = 1373), key, 255, 0); status == 0;
             status = ZynBtrCall(6, pos, record.data(), &(length = 1373), key, 255, 0)) {
            benchmark::DoNotOptimize(Trimmed(record.data() + 2, 6));
            benchmark::DoNotOptimize(Trimmed(record.data() + 8, 40));
            ++walked;
        }
        ZynBtrCall(1, pos, record.data(), &length, key, 255, 0);
        state.counters["customers"] = walked;
    }
}

void BM_WalkThroughInterface(benchmark::State& state)
{
    const QString folder = TheCompany().folder;
    for (auto _ : state) {
        // The object is made and released inside the loop, so its creation is part of the measured
        // time.
        ComPtr<ledger::IzynTBPastel> pastel =
            ledger::CreateLedgerObject<ledger::IzynTBPastel>(ledger::CLSID_zynTBPastel, ledger::IID_IzynTBPastel);
        Variant path(folder);
        pastel->put_CompanyPath(path.value());
        VARIANT_BOOL opened = 0;
        pastel->OpenCustomerMaster(&opened);
        if (opened != VARIANT_TRUE)
            state.SkipWithError("open failed");
        int walked = 0;
        short status = 0;
        Variant account, name;
        for (pastel->getCustomerFirst(&status); status == 0; pastel->getCustomerNext(&status)) {
            pastel->get_getCustomerAccount(account.get());
            pastel->get_getCustomerName(name.get());
            benchmark::DoNotOptimize(account.get()->bstrVal);
            ++walked;
        }
        pastel->CloseCustomerMaster(&opened);
        state.counters["customers"] = walked;
    }
}

BENCHMARK(BM_WalkBareRecordManager)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkThroughInterface)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
