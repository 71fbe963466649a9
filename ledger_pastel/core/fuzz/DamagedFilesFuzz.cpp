// libFuzzer target: damaged data files under the record manager and the Pastel readers.
//
// Each input describes a data file (or picks a Pastel company of some data version), damages its
// storage the way a broken disk or another tool would (records cut or lengthened, stored keys and
// specifications overwritten), then drives it: BTRCALL operations with buffers of any size, or the
// Pastel readers over the company. Every call must come back with a status; a crash, a sanitizer
// report or an exception leaving the record manager is a finding.
//
//     cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZYN_FUZZ=ON
//     cmake --build build-fuzz --target fuzz_damaged_files
//     TMPDIR=/dev/shm build-fuzz/bin/fuzz_damaged_files -max_total_time=600 ledger_pastel/core/fuzz/corpus
//
// The data files are SQLite databases synced at every commit: on a memory file system (TMPDIR) it
// runs some ten times faster. The corpus folder holds a few seeds: a whole file walked and changed,
// a record cut short of its second key, a specification shorter than a key, and Pastel companies
// with customer, open-item and parameter records cut short.
#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/MasterReaders.h"
#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/SharedReaders.h"
#include "ledger_pastel/core/testing/CompanyBuilder.h"
#include "maker/EZYNError.h"
#include "platform/btrieve/BtrCall.h"
#include "platform/btrieve/Statuses.h"
#include "platform/btrieve/fixture/DataFileBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace bt = platform::btrieve;
namespace fx = platform::btrieve::fixture;
using pastel::PastelFile;

// The input read front to back; past its end every read gives zeros.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16() { return uint16_t(byte() | byte() << 8); }
    int32_t i32() { return int32_t(uint32_t(u16()) | uint32_t(u16()) << 16); }
    QByteArray bytes(size_t n)
    {
        QByteArray out;
        while (n-- > 0)
            out.append(char(byte()));
        return out;
    }
    template <typename T, size_t N> const T& pick(const T (&list)[N]) { return list[byte() % N]; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Runs one statement with its values bound on the data file's storage; a statement SQLite refuses
// (a column the file does not have) is passed over.
void Tamper(const QString& path, const char* sql, const std::vector<QByteArray>& blobs, const std::vector<int64_t>& numbers)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            int at = 1;
            for (const QByteArray& b : blobs)
                sqlite3_bind_blob(st, at++, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            for (const int64_t n : numbers)
                sqlite3_bind_int64(st, at++, n);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// A handful of damages to the storage of one data file.
void Damage(Input& in, const QString& path)
{
    static const char* const keySlots[] = {"0", "1", "2", "3"};
    for (int n = in.byte() % 6; n > 0; --n) {
        const int64_t id = 1 + in.byte() % 8;
        switch (in.byte() % 8) {
        case 0: Tamper(path, "UPDATE records SET data = ?1 WHERE id = ?2", {in.bytes(in.byte() % 96)}, {id}); break;
        case 1: Tamper(path, "UPDATE records SET data = substr(data, 1, ?1) WHERE id = ?2", {}, {in.byte(), id}); break;
        case 2: {
            const std::string slot = in.pick(keySlots);
            Tamper(path, ("UPDATE records SET k" + slot + " = ?1 WHERE id = ?2").c_str(), {in.bytes(in.byte() % 24)}, {id});
            break;
        }
        case 3: {
            const std::string slot = in.pick(keySlots);
            Tamper(path, ("UPDATE records SET s" + slot + " = ?1 WHERE id = ?2").c_str(), {}, {in.i32(), id});
            break;
        }
        case 4: Tamper(path, "UPDATE btrieve_file SET record_length = ?1", {}, {in.i32()}); break;
        case 5: Tamper(path, "UPDATE btrieve_file SET file_flags = ?1, page_size = ?2", {}, {in.u16(), in.i32()}); break;
        case 6:
            Tamper(path, "UPDATE btrieve_key SET segments = ?1 WHERE key_number = ?2", {in.bytes(in.byte() % 48)}, {in.byte() % 4});
            break;
        default: Tamper(path, "INSERT INTO records(ver, data) VALUES(1, ?1)", {in.bytes(in.byte() % 96)}, {}); break;
        }
    }
}

// ---- the record manager ----

fx::Key KeyOf(Input& in, int recordLength)
{
    static const uint8_t types[] = {bt::keytype::String, bt::keytype::Integer, bt::keytype::Float, bt::keytype::Date,
                                    bt::keytype::Time, bt::keytype::Logical, bt::keytype::LString, bt::keytype::ZString,
                                    bt::keytype::UnsignedBinary};
    fx::Key key;
    const uint8_t flags = in.byte();
    key.duplicates = flags & 1;
    key.modifiable = flags & 2;
    for (int n = 1 + in.byte() % 2; n > 0; --n) {
        fx::Segment s;
        s.offset = in.byte() % recordLength;
        s.length = 1 + in.byte() % 8;
        s.type = in.pick(types);
        s.descending = flags & 4;
        s.caseInsensitive = flags & 8;
        key.segments.push_back(s);
    }
    return key;
}

void RecordManager(Input& in, const QString& folder)
{
    const QString path = folder + QStringLiteral("/fuzz.dat");
    fx::FileDef def;
    def.recordLength = 1 + in.byte() % 64;
    def.variableLength = in.byte() & 1;
    for (int n = in.byte() % 3; n > 0; --n)
        def.keys.push_back(KeyOf(in, def.recordLength));
    std::vector<QByteArray> records;
    for (int n = in.byte() % 6; n > 0; --n)
        records.push_back(in.bytes(size_t(def.recordLength + (def.variableLength ? in.byte() % 16 : 0))));
    try {
        fx::CreateDataFile(path, def);
        fx::FillRecords(path, records);
    } catch (const fx::FixtureError&) {
        return; // a specification or records the record manager itself refuses
    }
    Damage(in, path);

    static const uint16_t operations[] = {
        bt::op::GetEqual, bt::op::GetNext, bt::op::GetPrevious, bt::op::GetGreater, bt::op::GetGreaterOrEqual,
        bt::op::GetLess, bt::op::GetLessOrEqual, bt::op::GetFirst, bt::op::GetLast, bt::op::StepFirst,
        bt::op::StepNext, bt::op::StepLast, bt::op::StepPrevious, bt::op::GetDirect, bt::op::GetPosition,
        bt::op::Insert, bt::op::Update, bt::op::Delete, bt::op::Stat, bt::op::Unlock, bt::op::CreateIndex,
        bt::op::DropIndex, bt::op::BeginTransaction + bt::op::ConcurrentBias, bt::op::EndTransaction,
        bt::op::AbortTransaction, bt::op::Close, bt::op::Open};
    static const uint16_t biases[] = {0, 0, 0, bt::op::SingleWait, bt::op::SingleNoWait, bt::op::MultipleWait, bt::op::MultipleNoWait};
    char position[128] = {};
    const QByteArray name = QFile::encodeName(path);
    auto call = [&](uint16_t operation, QByteArray& data, uint32_t length, QByteArray& key, int8_t keyNumber) {
        data.resize(std::max<qsizetype>(data.size(), qsizetype(length)) + 1);
        key.resize(255);
        ZynBtrCall(operation, position, data.data(), &length, key.data(), 255, keyNumber);
    };
    QByteArray data = QByteArray(1, '\0');
    QByteArray key = name;
    call(bt::op::Open, data, 1, key, 0);
    for (int steps = 0; steps < 48 && !in.empty(); ++steps) {
        uint16_t operation = in.pick(operations);
        if (operation == bt::op::Open)
            key = name;
        else
            key = in.bytes(in.byte() % 32);
        const uint8_t bias = uint8_t(in.pick(biases));
        if (operation >= bt::op::GetEqual && operation <= bt::op::StepPrevious && operation != bt::op::Stat)
            operation = uint16_t(operation + bias);
        const int8_t keyNumber = int8_t(in.byte() % 5) - 2;
        const uint32_t length = in.byte() % 2 ? uint32_t(def.recordLength) : uint32_t(in.u16() % 600);
        data = in.bytes(std::min<size_t>(length, 64));
        call(operation, data, length, key, keyNumber);
    }
    QByteArray none(1, '\0');
    call(bt::op::Reset, none, 0, key, 0);
}

// ---- the Pastel readers ----

constexpr int kVersions[] = {1, 2, 4, 7, 8, 20};

// A company folder of the version with the standard records, made once per run.
const QString& PristineCompany(int version)
{
    static QTemporaryDir companies;
    static std::map<int, QString> made;
    QString& folder = made[version];
    if (folder.isEmpty()) {
        folder = companies.filePath(QString::number(version)) + QLatin1Char('/');
        pastel::testing::CompanyBuilder builder(folder, version);
        builder.AddStandardRecords();
        builder.AddDocumentRecords();
        builder.Write();
    }
    return folder;
}

void CopyCompany(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + name, to + name);
}

// Calls whose results are not looked at: only that they come back counts.
template <typename... Results> void Touch(const Results&...) {}

QString TextOf(Input& in) { return QString::fromLatin1(in.bytes(in.byte() % 12)); }

void CloseAll()
{
    for (const PastelFile f : pastel::AllPastelFiles())
        pastel::ClosePastelFile(f);
    pastel::Pastel().PastelDataVersion = 0;
}

void PastelReaders(Input& in, const QString& folder)
{
    const QString company = folder + QStringLiteral("/company/");
    CopyCompany(PristineCompany(in.pick(kVersions)), company);
    for (int n = 1 + in.byte() % 3; n > 0; --n)
        Damage(in, company + pastel::PastelFileName(PastelFile(in.byte() % pastel::PastelFileCount)));

    const pastel::DetectedVersion found = pastel::GetPastelDataVersion(company);
    pastel::Pastel().PastelDataVersion = found.version;
    const auto v = int16_t(found.version);
    using namespace pastel;
    Touch(OpenAccPrmSy(company, v), OpenAccMasd(company, v), OpenAccDeliv(company, v), OpenAccMasc(company, v),
          OpenAccMas(company, v), OpenAccPrmGl(company, v), OpenAccPrd(company, v), OpenAccFCurr(company, v),
          OpenAccPrmTx(company, v), OpenAccPrdQ(company, v), OpenAccUser(company, v), OpenAccHist(company, v),
          OpenAccOI(company, v), OpenAccPrmDc(company, v), OpenAccStore(company, v), OpenAccPrmSt(company, v),
          OpenAccGrp(company, v), OpenAccSale(company, v), OpenAccTDesc(company, v), OpenAccICat(company, v));

    for (int steps = 0; steps < 24 && !in.empty(); ++steps) {
        const int n = int(int8_t(in.byte()));
        switch (in.byte() % 12) {
        case 0:
            SeekCustomer(TextOf(in));
            Touch(ReadCustomerAccount(), ReadCustomerName(), ReadCustomerAddressLine(n), ReadCustomerBlocked(),
                  ReadCustomerTaxRef(), ReadDebtorCategory(), ReadCustomerSettlementTerms(), ReadCustomerCurrency(),
                  ReadCustomerIncExc(), ReadCustomerUserField(n));
            break;
        case 1:
            Touch(SeekDelivery(TextOf(in), TextOf(in)));
            Touch(ReadContactAccount(), ReadContactCode(), ReadContactSalesCode(), ReadContactName(),
                  ReadContactPhone(), ReadContactCell(), ReadContactFax(), ReadContactEmail(), ReadDeliveryLine(n),
                  ReadDocContact(), ReadDocEmail(), ReadStatContact(), ReadStatEmail());
            break;
        case 2:
            Touch(TaxRateOfCode(n), ReadTaxTitle(n), ReadTaxStartDate(n), ReadTaxEndDate(n), TaxOnAmount(n, in.i32()),
                  AmountExclusiveOfTax(n, in.i32()));
            break;
        case 3:
            SeekGLAccount(TextOf(in));
            Touch(ReadGLFinancialCode(), ReadGLCode(), ReadGLTitle(), ReadGLBlocked());
            break;
        case 4:
            SeekProduct(TextOf(in));
            Touch(ReadProductCode(), ReadProductDescription(), ReadProductBarcode(), ReadProductUnit(),
                  ReadProductDiscountType(), ReadProductBlocked(), ReadSellingPriceExcl(n), ReadSellingPriceIncl(n));
            break;
        case 5:
            Touch(SeekStock(TextOf(in), TextOf(in)));
            ReadQuantityOnHand();
            break;
        case 6:
            SeekSupplier(TextOf(in));
            Touch(ReadSupplierAccount(), ReadSupplierName(), ReadSupplierContact(), ReadSupplierPhone(),
                  ReadSupplierAddressLine(n), ReadSupplierCurrency(), ReadSupplierSettlementTerms(),
                  ReadSupplierBlocked(), ReadSupplierIncExc());
            break;
        case 7:
            SeekSalesCode(TextOf(in));
            Touch(ReadSalesCode(), ReadSalesCodeDescription(), ReadSalesCodeBlocked());
            break;
        case 8:
            SeekPastelUser(uint8_t(n));
            Touch(ReadUserType(uint8_t(n)), SharedNumbering(), DefaultStoreCode(), InventoryDecimals(n),
                  DocumentTypeDescription(n), ReadUserDefinedLabel(n));
            break;
        case 9:
            SeekDocumentHeader(TextOf(in), int16_t(n));
            Touch(ReadHeaderDocType(), ReadHeaderDocNo(), ReadHeaderAccount(), ReadHeaderDate(),
                  ReadHeaderReference(), ReadHeaderAmount1(), ReadHeaderAmount2(), ReadHeaderAmount3(),
                  ReadHeaderFlag(), DocumentExistsAnyType(TextOf(in), int16_t(n)), NextLineLinkNumber());
            break;
        case 10: {
            const QString dc = TextOf(in), account = TextOf(in), doc = TextOf(in);
            Touch(OpenItemAllocated(dc, account, doc), OpenItemAllocatedByKind(dc, account, doc));
            Touch(ReadOpenItemDC(), ReadOpenItemKind(), ReadOpenItemAccount(), ReadOpenItemDocNo(),
                  ReadOpenItemMatchDoc(), ReadOpenItemAmount());
            break;
        }
        default:
            Touch(ReadStoreCode(), ReadStoreDescription(), ReadStoreBlocked(), ReadCategoryCode(),
                  ReadCategoryDescription());
            break;
        }
    }
    CloseAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // The settings and log folders of the Pastel routines go to a folder of this run.
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    bt::SetLockWaitTimeout(0);
    for (const int version : kVersions)
        PristineCompany(version);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir work;
    Input in(data, size);
    if (in.byte() % 2 == 0) {
        RecordManager(in, work.path());
        return 0;
    }
    try {
        PastelReaders(in, work.path());
    } catch (const maker::EZYNError&) {
        // a key text the code page cannot hold: refused before any call
        CloseAll();
    }
    return 0;
}
