#include "ledger_pastel/core/PastelComp.h"

#include "ledger_pastel/core/PastelCommon.h"
#include "ledger_pastel/core/PastelSettings.h"

#include "components/btrieve/FileNameCase.h"
#include "maker/AnsiText.h"
#include "maker/FileStamp.h"
#include "maker/ZYNFiles.h"

#include <QFile>

#include <cstring>
#include <mutex>
#include <optional>

namespace pastel {

namespace {

const QString kErrorOpening = QStringLiteral("Error opening Pastel Data");

// The file of the company folder named like name, found without regard to case: from the running
// member's reading of the folder when it read this company's, else by a look at the disk.
QString FindIn(const QString& companyPath, const QString& name)
{
    const CompanyFolderLook* look = Pastel().folderLook;
    if (look && look->companyPath() == companyPath)
        return look->folder().find(name);
    return components::ResolveFileNameIgnoringCase(maker::FixTrailingBackslash(companyPath, 0) + name);
}

bool FileExistsIn(const QString& companyPath, const QString& name) { return !FindIn(companyPath, name).isEmpty(); }

void SetPath(PastelTable& table, const QString& companyPath, PastelFile file)
{
    table.SetFoundFilePath(PastelFilePath(companyPath, file), FindIn(companyPath, PastelFileName(file)));
}

// The company name of a ledger parameter record: 40 bytes up to the first zero, trimmed.
QString CompanyNameAt(const char* record, int offset)
{
    QByteArray name(record + offset, 40);
    const qsizetype zero = name.indexOf('\0');
    if (zero >= 0)
        name.truncate(zero);
    return TrimPastel(maker::FromAnsi(name));
}

// The version that the version byte of the ledger parameters names; 0 when it names none.
int VersionOfByte(uint8_t value)
{
    static const struct {
        uint8_t byte;
        int version;
    } kVersions[] = {{'9', 5}, {100, 6}, {110, 7}, {120, 8}, {140, 9}, {170, 17}, {180, 18}, {190, 19}, {200, 20}};
    for (const auto& v : kVersions)
        if (v.byte == value)
            return v.version;
    return 0;
}

// A ledger parameter object of its own for the detection, closed in every case.
class ParameterProbe {
public:
    ParameterProbe(const QString& companyPath, int dataLength)
    {
        m_table.Init();
        SetPath(m_table, companyPath, PastelFile::AccPrmGl);
        m_table.SetDataBuffer(m_table.buffer());
        m_table.SetDataLength(uint16_t(dataLength));
        m_table.SetKey(0);
        m_opened = m_table.Open() == 0;
    }
    ~ParameterProbe()
    {
        if (m_opened)
            m_table.Close();
    }
    ParameterProbe(const ParameterProbe&) = delete;
    ParameterProbe& operator=(const ParameterProbe&) = delete;

    bool opened() const { return m_opened; }
    TACCPRMGL& table() { return m_table; }

private:
    TACCPRMGL m_table;
    bool m_opened = false;
};

std::unique_ptr<PastelTable>& Slot(PastelFile file) { return Pastel().tables[size_t(file)]; }

// Steps of one open routine up to the open itself: a fresh object of the file, path, buffer of the
// version and the normal open mode. An object left from before is closed first.
PastelTable& Prepare(const QString& companyPath, PastelFile file, int dataVersion)
{
    ClosePastelFile(file);
    auto table = std::make_unique<PastelTable>(file);
    table->Init();
    SetPath(*table, companyPath, file);
    table->PrepareFor(dataVersion);
    table->SetKey(0);
    Slot(file) = std::move(table);
    return *Slot(file);
}

// The owner name an open of the table's file gives: the settings' for the tax descriptions, none for
// any other file.
QByteArray OwnerNameFor(const PastelTable& table)
{
    return table.file() == PastelFile::AccTDesc ? TaxDescriptionOwner() : QByteArray();
}

std::optional<maker::FileStamp> StampOf(const PastelTable& table)
{
    return maker::FileStamp::Of(QFile::encodeName(table.GetFilePath()));
}

// Keeps the outcome of a real open: the file as it stood just before it opened, when it had been
// written long enough before for any later change to show in its stamp; nothing otherwise.
void KeepOpen(const PastelTable& table, const std::optional<maker::FileStamp>& before, const QByteArray& owner,
              bool opened)
{
    PastelState::KeptOpen& kept = Pastel().keptOpens[size_t(table.file())];
    if (opened && before && before->settled())
        kept = {table.GetFilePath(), before, owner};
    else
        kept = {};
}

// The last open of the table's file succeeded, the file stands at its path as it stood then (no
// write, owner name, permission or replacement since: each moves its stamp) and the open would give
// the same owner name: opening it again would give the same answer, so the open can wait for the
// first use. An object without a path or a record buffer answers -1 at once instead.
bool OpenCanWait(const PastelTable& table)
{
    const CompanyFolderLook* look = Pastel().folderLook;
    if (!look || !look->opensOnFirstUse() || table.GetFilePath().isEmpty() || !table.DataBuffer)
        return false;
    const PastelState::KeptOpen& kept = Pastel().keptOpens[size_t(table.file())];
    return kept.stamp && kept.path == table.GetFilePath() && StampOf(table) == kept.stamp &&
           OwnerNameFor(table) == kept.owner;
}

// Opens the object now, with the owner name its file takes in the record buffer for the open only:
// its status becomes the last status and its outcome is kept.
bool OpenAndKeep(PastelTable& table)
{
    const std::optional<maker::FileStamp> before = StampOf(table);
    const QByteArray owner = OwnerNameFor(table);
    int16_t status;
    if (owner.isEmpty()) {
        status = table.Open();
    } else {
        table.ClearRecord();
        std::memcpy(table.buffer(), owner.constData(), size_t(owner.size()));
        status = table.Open();
        table.ClearRecord();
    }
    // The open's own answer: an empty path gives -1 without touching the object's last status.
    Pastel().PastelLastStatus = status;
    KeepOpen(table, before, owner, status == 0);
    return status == 0;
}

bool OpenPrepared(PastelTable& table)
{
    if (!OpenCanWait(table))
        return OpenAndKeep(table);
    table.LeaveOpenForFirstUse();
    Pastel().PastelLastStatus = 0;
    return true;
}

} // namespace

QString PastelFilePath(const QString& companyPath, PastelFile file)
{
    return maker::FixTrailingBackslash(companyPath, 0) + PastelFileName(file);
}

namespace {

// The version that the version byte of the ledger parameters names, with the company's name;
// nothing when the byte names none (an older company) or the file cannot be read.
std::optional<DetectedVersion> VersionByteDetection(const QString& companyPath)
{
    ParameterProbe probe(companyPath, RecordLength(PastelFile::AccPrmGl, 5));
    if (!probe.opened())
        return std::nullopt;
    probe.table().GetFirst(); // a record longer than the data length still fills it
    const char* record = probe.table().buffer();
    if (const int version = VersionOfByte(uint8_t(record[3941])))
        return DetectedVersion{version, CompanyNameAt(record, 3524)};
    return std::nullopt;
}

// The version byte detection of the last company, kept while its parameter file stays as it was
// before the detection read it.
std::optional<DetectedVersion> KeptVersionByteDetection(const QString& companyPath)
{
    struct Kept {
        QString companyPath;
        QByteArray parameters;
        maker::FileStamp stamp;
        DetectedVersion found;
    };
    static std::mutex mutex;
    static std::optional<Kept> kept;
    // The file the name finds now: another name (a file of the exact name beside one found without
    // regard to case) is another file.
    const QByteArray parameters = QFile::encodeName(FindIn(companyPath, PastelFileName(PastelFile::AccPrmGl)));
    const std::optional<maker::FileStamp> stamp = maker::FileStamp::Of(parameters);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (kept && kept->companyPath == companyPath && kept->parameters == parameters && stamp == kept->stamp)
            return kept->found;
    }
    const std::optional<DetectedVersion> found = VersionByteDetection(companyPath);
    const std::lock_guard<std::mutex> lock(mutex);
    if (found && stamp && stamp->settled())
        kept = Kept{companyPath, parameters, *stamp, *found};
    else if (kept && kept->companyPath == companyPath)
        kept.reset();
    return found;
}

} // namespace

DetectedVersion GetPastelDataVersion(const QString& companyPath)
{
    if (FileExistsIn(companyPath, QStringLiteral("Payusers.dat")))
        return {99, QStringLiteral("Payroll Data set")};
    if (const std::optional<DetectedVersion> found = KeptVersionByteDetection(companyPath))
        return *found;

    int version = 0;
    if (FileExistsIn(companyPath, QStringLiteral("Accusstr.dat")))
        version = 4;
    else if (FileExistsIn(companyPath, QStringLiteral("Accrecpt.dat")))
        version = 3;
    ParameterProbe probe(companyPath, RecordLength(PastelFile::AccPrmGl, 2));
    if (!probe.opened())
        return {-1, kErrorOpening};
    if (probe.table().GetRecLen() <= RecordLength(PastelFile::AccPrmGl, 1))
        version = 1;
    else if (version == 0)
        version = 2;
    probe.table().SetDataLength(uint16_t(RecordLength(PastelFile::AccPrmGl, version)));
    probe.table().GetFirst();
    const int nameOffset = version == 1 ? 3484 : version == 4 ? 3524 : 3516;
    return {version, CompanyNameAt(probe.table().buffer(), nameOffset)};
}

bool OpenPastelFile(const QString& companyPath, PastelFile file, int dataVersion)
{
    return OpenPrepared(Prepare(companyPath, file, dataVersion));
}

void ClosePastelFile(PastelFile file)
{
    std::unique_ptr<PastelTable>& slot = Slot(file);
    if (!slot)
        return;
    if (slot->IsOpen())
        slot->Close();
    slot.reset();
}

bool OpenAccPrmSy(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccPrmSy, v); }
bool OpenAccMasd(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccMasd, v); }
bool OpenAccDeliv(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccDeliv, v); }
bool OpenAccMasc(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccMasc, v); }
bool OpenAccMas(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccMas, v); }
bool OpenAccPrmGl(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccPrmGl, v); }
bool OpenAccFCurr(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccFCurr, v); }
bool OpenAccPrmTx(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccPrmTx, v); }
bool OpenAccPrdQ(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccPrdQ, v); }
bool OpenAccUser(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccUser, v); }
bool OpenAccOI(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccOI, v); }
bool OpenAccPrmDc(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccPrmDc, v); }
bool OpenAccStore(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccStore, v); }
bool OpenAccGrp(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccGrp, v); }
bool OpenAccSale(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccSale, v); }

bool OpenAccPrd(const QString& p, int16_t v)
{
    bool ok = OpenPastelFile(p, PastelFile::AccPrd, v);
    for (const PastelFile next : {PastelFile::AccStkSt, PastelFile::AccStkLk}) {
        PastelTable& table = Prepare(p, next, v);
        if (v != 1 && ok)
            ok = OpenPrepared(table);
    }
    return ok;
}

bool OpenAccHist(const QString& p, int16_t v)
{
    const bool headers = OpenPastelFile(p, PastelFile::AccHistH, v);
    PastelTable& lines = Prepare(p, PastelFile::AccHistL, v);
    return headers && OpenPrepared(lines);
}

bool OpenAccPrmSt(const QString& p, int16_t v)
{
    const bool ok = OpenPastelFile(p, PastelFile::AccPrmSt, v);
    TableOf(PastelFile::AccPrmSt)->GetFirst();
    return ok;
}

bool OpenAccTDesc(const QString& p, int16_t v) { return OpenPastelFile(p, PastelFile::AccTDesc, v); }

bool OpenAccICat(const QString& p, int16_t v)
{
    if (Pastel().PastelDataVersion == 1)
        return true;
    PastelTable& table = Prepare(p, PastelFile::AccICat, v);
    if (!FileExistsIn(p, PastelFileName(PastelFile::AccICat)))
        return true;
    return OpenPrepared(table);
}

void OpenOnFirstUse(PastelTable& table) { table.OpenedOnFirstUse(!OpenAndKeep(table)); }

bool OpenFailedOnFirstUse()
{
    for (const auto& table : Pastel().tables)
        if (table && table->OpenFailedOnFirstUse())
            return true;
    return false;
}

CompanyFolderLook::CompanyFolderLook(const QString& companyPath, bool openOnFirstUse)
    : m_companyPath(companyPath), m_folder(maker::FixTrailingBackslash(companyPath, 0)),
      m_openOnFirstUse(openOnFirstUse), m_outer(Pastel().folderLook)
{
    Pastel().folderLook = this;
}

CompanyFolderLook::~CompanyFolderLook() { Pastel().folderLook = m_outer; }

void CloseAccPrmSy() { ClosePastelFile(PastelFile::AccPrmSy); }
void CloseAccMasd() { ClosePastelFile(PastelFile::AccMasd); }
void CloseAccDeliv() { ClosePastelFile(PastelFile::AccDeliv); }
void CloseAccMasc() { ClosePastelFile(PastelFile::AccMasc); }
void CloseAccMas() { ClosePastelFile(PastelFile::AccMas); }
void CloseAccPrmGl() { ClosePastelFile(PastelFile::AccPrmGl); }
void CloseAccFCurr() { ClosePastelFile(PastelFile::AccFCurr); }
void CloseAccPrmTx() { ClosePastelFile(PastelFile::AccPrmTx); }
void CloseAccPrdQ() { ClosePastelFile(PastelFile::AccPrdQ); }
void CloseAccUser() { ClosePastelFile(PastelFile::AccUser); }
void CloseAccOI() { ClosePastelFile(PastelFile::AccOI); }
void CloseAccPrmDc() { ClosePastelFile(PastelFile::AccPrmDc); }
void CloseAccStore() { ClosePastelFile(PastelFile::AccStore); }
void CloseAccPrmSt() { ClosePastelFile(PastelFile::AccPrmSt); }
void CloseAccGrp() { ClosePastelFile(PastelFile::AccGrp); }
void CloseAccSale() { ClosePastelFile(PastelFile::AccSale); }
void CloseAccTDesc() { ClosePastelFile(PastelFile::AccTDesc); }
void CloseAccICat() { ClosePastelFile(PastelFile::AccICat); }

void CloseAccPrd()
{
    for (const PastelFile f : {PastelFile::AccPrd, PastelFile::AccStkSt, PastelFile::AccStkLk})
        ClosePastelFile(f);
}

void CloseAccHist()
{
    ClosePastelFile(PastelFile::AccHistH);
    ClosePastelFile(PastelFile::AccHistL);
}

} // namespace pastel
