// 1,000 invoices of 5 lines into a data version 8 company. Through IzynTBPastel as the billing
// side makes them (one object per call: header, five lines, line numbers, totals and the two
// total reads, each call its own transaction), and through BTRCALL directly with the files kept
// open: the same records written with the same transactions, call by call (the user's next number
// and the header; each line; the line numbers; the header's totals; the two reads of the header),
// and, lower still, every write of a document in one transaction.
#include "ledger/IzynTBPastel.h"
#include "ledger/LedgerObjects.h"
#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/PastelLayouts.h"
#include "ledger_pastel/core/testing/CompanyBuilder.h"

#include "maker/FileStamp.h"
#include "platform/btrieve/BtrCall.h"
#include "platform/com/Variant.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform::com;
namespace doc = pastel::testing::documents;

namespace {

constexpr int kDocuments = 1000;
constexpr int kLines = 5;

// A fresh company per run, and the server registered in a home of its own.
struct Company {
    QTemporaryDir home;

    Company()
    {
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        void* library = dlopen(ZYN_PASTEL_SERVER, RTLD_NOW | RTLD_LOCAL);
        auto registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
        if (!registerServer || registerServer() != S_OK)
            throw std::runtime_error("the Pastel server did not register");
    }

    QString Fresh(const QString& name)
    {
        const QString folder = home.filePath(name) + "/";
        pastel::testing::CompanyBuilder builder(folder, 8);
        builder.AddStandardRecords();
        builder.AddDocumentRecords();
        builder.AddNumberingUser(3, {"", "", "IN000001"});
        builder.Write();
        // A company in use, not one written a moment ago: the server looks again at every call at a
        // file changed in the last seconds (the data version of its parameters, whether it opens), as
        // a change in the same tick of the clock would not show in its times. The clock alone is
        // waited for.
        const QStringList files = QDir(folder).entryList(QDir::Files);
        const auto settled = [&] {
            return std::all_of(files.begin(), files.end(), [&](const QString& name) {
                const std::optional<maker::FileStamp> stamp = maker::FileStamp::Of(QFile::encodeName(folder + name));
                return stamp && stamp->settled();
            });
        };
        for (int waited = 0; !settled(); waited += 100) {
            if (waited > 10000)
                throw std::runtime_error("the company's files did not settle");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return folder;
    }
};

Company& TheCompany()
{
    static Company company;
    return company;
}

ComPtr<ledger::IzynTBPastel> On(const QString& folder)
{
    auto p = ledger::CreateLedgerObject<ledger::IzynTBPastel>(ledger::CLSID_zynTBPastel, ledger::IID_IzynTBPastel);
    Variant path(folder);
    p->put_CompanyPath(path.value());
    return p;
}

void Document(const QString& folder, double date, benchmark::State& state)
{
    const Variant account(doc::HomeCustomer), none{QString()}, reference(QStringLiteral("FEE INVOICE"));
    VARIANT_BOOL done = 0;
    auto header = On(folder);
    header->CreateDocumentHeader(account.value(), date, 103, 3, VARIANT_FALSE, none.value(), reference.value(),
                                 none.value(), &done);
    Variant number;
    header->get_DocumentNo(number.get());
    if (done != VARIANT_TRUE)
        state.SkipWithError("header refused");
    for (int l = 0; l < kLines; ++l) {
        const Variant text(l == 0 ? QStringLiteral("'|7|1|0.00|0|For consulting services provided:-")
                                  : QStringLiteral("1000000|6|1|%1.00|1|Consulting fees >>>").arg(100 * l));
        On(folder)->CreateDocumentLine(account.value(), date, number.value(), 103, 3, text.value(), none.value(), &done);
        if (done != VARIANT_TRUE)
            state.SkipWithError("line refused");
    }
    On(folder)->DocumentLineNo(number.value(), 103, &done);
    On(folder)->DocumentTotal(number.value(), 103, &done);
    double goods = 0, tax = 0;
    On(folder)->DocumentHCTotal(number.value(), 103, &goods);
    On(folder)->DocumentHCTax(number.value(), 103, &tax);
    if (std::abs(goods - 1000.0) > 0.005 || std::abs(tax - 150.0) > 0.005) {
        const std::string text = "wrong totals " + std::to_string(goods) + " " + std::to_string(tax);
        state.SkipWithError(text.c_str());
    }
}

void BM_DocumentsThroughInterface(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = TheCompany().Fresh(QStringLiteral("interface"));
        state.ResumeTiming();
        const double date = pastel::ToOleDate(doc::InPeriod4);
        for (int d = 0; d < kDocuments; ++d)
            Document(folder, date, state);
    }
    state.counters["documents"] = kDocuments;
}

// One open file of the bare record manager.
struct BareFile {
    char pos[128] = {};
    std::vector<char> record;
    char key[255] = {};

    BareFile(const QString& folder, pastel::PastelFile file) : record(size_t(pastel::RecordLength(file, 8)))
    {
        const QByteArray path = QFile::encodeName(pastel::PastelFilePath(folder, file));
        std::memcpy(key, path.constData(), size_t(path.size()));
        if (call(0, 0) != 0)
            throw std::runtime_error("open failed");
    }
    ~BareFile() { call(1, 0); }
    int16_t call(uint16_t op, int8_t keyNumber)
    {
        uint32_t length = uint32_t(record.size());
        return ZynBtrCall(op, pos, record.data(), &length, key, 255, keyNumber);
    }
};

void BM_BareRecordManagerWrites(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = TheCompany().Fresh(QStringLiteral("bare"));
        state.ResumeTiming();
        BareFile users(folder, pastel::PastelFile::AccUser);
        BareFile headers(folder, pastel::PastelFile::AccHistH);
        BareFile lines(folder, pastel::PastelFile::AccHistL);
        for (int d = 0; d < kDocuments; ++d) {
            const QByteArray number = QByteArray("IN") + QByteArray::number(d + 1).rightJustified(6, '0');
            users.call(1019 + 0, 0); // begin a concurrent transaction
            std::memset(users.key, 0, sizeof users.key);
            users.key[0] = 3;
            if (users.call(5 + 200, 1) != 0)
                state.SkipWithError("user not read");
            std::memcpy(users.record.data() + 88 + 16, number.constData(), 8);
            users.call(3, 1);
            std::fill(headers.record.begin(), headers.record.end(), '\0');
            headers.record[0] = 103;
            std::memcpy(headers.record.data() + 2, number.constData(), 8);
            if (headers.call(2, 4) != 0)
                state.SkipWithError("header not inserted");
            for (int l = 0; l < kLines; ++l) {
                std::fill(lines.record.begin(), lines.record.end(), '\0');
                lines.record[1] = 103;
                std::memcpy(lines.record.data() + 3, number.constData(), 8);
                lines.record[192] = char(l + 1);
                if (lines.call(2, 6) != 0)
                    state.SkipWithError("line not inserted");
            }
            double total = 1000.0;
            std::memcpy(headers.record.data() + 372, &total, 8);
            headers.call(3, 4);
            users.call(20, 0); // end the transaction
        }
    }
    state.counters["documents"] = kDocuments;
}

// The fields the interface writes, by name in the data version 8 layouts.
struct Fields {
    const pastel::Layout& header = *pastel::LayoutOf(pastel::PastelFile::AccHistH, 8);
    const pastel::Layout& line = *pastel::LayoutOf(pastel::PastelFile::AccHistL, 8);
};

// The key buffer of a document's header (key 4) or lines (key 6): the number, then the type.
void DocumentKey(BareFile& f, const QByteArray& number)
{
    std::memset(f.key, 0, sizeof f.key);
    std::memcpy(f.key, number.constData(), 8);
    const int32_t type = 103;
    std::memcpy(f.key + 8, &type, 4);
}

void Expect(bool ok, const char* what, benchmark::State& state)
{
    if (!ok)
        state.SkipWithError(what);
}

void BM_BareRecordManagerCallByCall(benchmark::State& state)
{
    const Fields fields;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = TheCompany().Fresh(QStringLiteral("callbycall"));
        state.ResumeTiming();
        BareFile users(folder, pastel::PastelFile::AccUser);
        BareFile headers(folder, pastel::PastelFile::AccHistH);
        BareFile lines(folder, pastel::PastelFile::AccHistL);
        pastel::PastelRecord header(headers.record.data(), fields.header);
        pastel::PastelRecord line(lines.record.data(), fields.line);
        for (int d = 0; d < kDocuments; ++d) {
            const QByteArray number = QByteArray("IN") + QByteArray::number(d + 1).rightJustified(6, '0');
            // The header: the user's next number advanced under a lock, the header looked for, then written.
            Expect(users.call(1019, 0) == 0, "begin", state);
            std::memset(users.key, 0, sizeof users.key);
            users.key[0] = 3;
            Expect(users.call(5 + 200, 1) == 0, "user not read", state);
            std::memcpy(users.record.data() + 88 + 16, number.constData(), 8);
            Expect(users.call(3, 1) == 0, "user not updated", state);
            DocumentKey(headers, number);
            Expect(headers.call(5, 4) == 4, "header already there", state);
            std::fill(headers.record.begin(), headers.record.end(), '\0');
            header.setInt16("DocType", 103);
            header.setText("DocNo", QString::fromLatin1(number));
            Expect(headers.call(2, 4) == 0, "header not inserted", state);
            Expect(users.call(20, 0) == 0, "end", state);
            // Each line in a transaction of its own.
            for (int l = 0; l < kLines; ++l) {
                Expect(lines.call(1019, 0) == 0, "begin", state);
                std::fill(lines.record.begin(), lines.record.end(), '\0');
                line.setInt16("DocType", 103);
                line.setText("DocNo", QString::fromLatin1(number));
                line.setFloat64("Total", 100.0 * l);
                Expect(lines.call(2, 6) == 0, "line not inserted", state);
                Expect(lines.call(20, 0) == 0, "end", state);
            }
            // The line numbers.
            Expect(lines.call(1019, 0) == 0, "begin", state);
            DocumentKey(lines, number);
            int numbered = 0;
            for (int16_t st = lines.call(5, 6); st == 0 && line.text("DocNo").toLatin1() == number; st = lines.call(6, 6)) {
                line.setInt32("LinkNumber", ++numbered);
                Expect(lines.call(3, 6) == 0, "line not numbered", state);
            }
            Expect(numbered == kLines, "lines not found", state);
            Expect(lines.call(20, 0) == 0, "end", state);
            // The totals: the header, its lines read, the header written.
            Expect(headers.call(1019, 0) == 0, "begin", state);
            DocumentKey(headers, number);
            Expect(headers.call(5, 4) == 0, "header not found", state);
            double total = 0;
            DocumentKey(lines, number);
            for (int16_t st = lines.call(5, 6); st == 0 && line.text("DocNo").toLatin1() == number; st = lines.call(6, 6))
                total += line.float64("Total");
            header.setFloat64("Amount1", total);
            Expect(headers.call(3, 4) == 0, "header not updated", state);
            Expect(headers.call(20, 0) == 0, "end", state);
            // The two reads of its totals.
            for (int read = 0; read < 2; ++read) {
                DocumentKey(headers, number);
                Expect(headers.call(5, 4) == 0 && header.float64("Amount1") == 1000.0, "header total", state);
            }
        }
    }
    state.counters["documents"] = kDocuments;
}

BENCHMARK(BM_BareRecordManagerWrites)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareRecordManagerCallByCall)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DocumentsThroughInterface)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
