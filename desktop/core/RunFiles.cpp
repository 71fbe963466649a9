#include "desktop/core/RunFiles.h"
#include "desktop/core/CoreSettings.h"

#include "maker/EZYNError.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

#include <QDir>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

using maker::FileIdentity;

namespace {

const QString kJournalSuffix = QStringLiteral(".run");

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The folder, locked while a run makes its journal there or clears what stopped runs left, so that a
// journal is locked by its run before another run looks at it.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX); // where the folder cannot be locked, journals are still made locked
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // and unlocked
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

// A journal line: the file's identity (device, inode, size, time of last change), its documents
// (number:row, comma-separated) and the name, tab-separated.
QByteArray journalLine(const QString& name, const FileIdentity& identity, const QList<RunDocument>& documents)
{
    QStringList held;
    for (const RunDocument& d : documents)
        held << d.number + u':' + QString::number(d.row);
    return QByteArray::number(qulonglong(identity.device)) + '\t' + QByteArray::number(qulonglong(identity.inode)) + '\t'
           + QByteArray::number(qlonglong(identity.size)) + '\t' + QByteArray::number(identity.modifiedNs) + '\t'
           + held.join(u',').toUtf8() + '\t' + QFile::encodeName(name) + '\n';
}

bool readJournalLine(const QByteArray& line, QString& name, FileIdentity& identity, QList<RunDocument>& documents)
{
    const QList<QByteArray> parts = line.split('\t');
    if (parts.size() != 6)
        return false;
    bool ok[4] = {};
    identity = {dev_t(parts[0].toULongLong(&ok[0])), ino_t(parts[1].toULongLong(&ok[1])), off_t(parts[2].toLongLong(&ok[2])),
                parts[3].toLongLong(&ok[3]), true};
    // A document without a row is one an earlier version noted.
    for (const QString& held : QString::fromUtf8(parts[4]).split(u',', Qt::SkipEmptyParts))
        documents.append({held.section(u':', 0, 0), held.section(u':', 1, 1).toLongLong()});
    name = QFile::decodeName(parts[5]);
    // A name in the folder only: a journal never names a file elsewhere.
    return ok[0] && ok[1] && ok[2] && ok[3] && !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

// A plain file of this user's under the path (not a link).
bool ownPlainFile(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

const QString& RunFiles::HiddenPrefix()
{
    static const QString prefix = QStringLiteral(".zyn719-run-");
    return prefix;
}

RunFiles::RunFiles(const QString& folder, CommittedDocument committed)
    : m_folder(QDir(folder).absolutePath()), m_committed(std::move(committed))
{
    const FolderLock lock(m_folder);
    for (int tries = 0; tries < 100 && m_journal < 0; ++tries) {
        m_token = QString::number(QRandomGenerator::system()->generate64(), 36);
        const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(HiddenPrefix() + m_token + kJournalSuffix));
        m_journal = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
        if (m_journal < 0 && errno != EEXIST)
            throw maker::EZYNError(QStringLiteral("No file can be written in the folder %1: %2")
                                       .arg(QDir::toNativeSeparators(m_folder), systemError()));
    }
    if (m_journal < 0)
        throw maker::EZYNError(QStringLiteral("No file can be written in the folder %1").arg(QDir::toNativeSeparators(m_folder)));
    ::flock(m_journal, LOCK_EX);
}

RunFiles::~RunFiles()
{
    // Files whose documents could not be told committed or not stay noted, for the next clearing.
    const bool settled = m_kept || removeUncommitted(m_folder, m_written, m_committed);
    const QString journal = QDir(m_folder).filePath(HiddenPrefix() + m_token + kJournalSuffix);
    struct stat st;
    if (settled && ::fstat(m_journal, &st) == 0)
        maker::RemoveIfSame(journal, maker::IdentityOf(st));
    ::close(m_journal);
}

void RunFiles::Keep()
{
    m_kept = true;
}

void RunFiles::note(const Written& file)
{
    const QByteArray line = journalLine(file.name, file.identity, file.documents);
    if (::write(m_journal, line.constData(), size_t(line.size())) != line.size())
        throw maker::EZYNError(QStringLiteral("No file can be written in the folder %1: %2")
                                   .arg(QDir::toNativeSeparators(m_folder), systemError()));
}

bool RunFiles::Write(const QString& name, const QList<RunDocument>& documents, maker::WholeFile::Existing existing,
                     const std::function<void(QIODevice&)>& write)
{
    maker::WholeFile file(m_folder, HiddenPrefix() + m_token + QLatin1Char('-'));
    write(file.device());
    const Written written{name, file.identity(), documents};
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        note(written); // before it has the name: a run stopped from here on leaves it noted
    }
    if (!file.PutInPlace(name, existing))
        return false;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_written.push_back(written);
    return true;
}

bool RunFiles::removeUncommitted(const QString& folder, const std::vector<Written>& files, const CommittedDocument& committed)
{
    bool decided = true;
    for (const Written& file : files) {
        bool keep = false;
        try {
            for (const RunDocument& document : file.documents)
                keep = keep || committed(document);
        } catch (const std::exception&) {
            // Whether the documents were committed cannot be told: the file stays (a document's only
            // copy is not lost), and so does a stopped run's journal, for the next try.
            keep = true;
            decided = false;
        }
        if (!keep)
            maker::RemoveIfSame(QDir(folder).filePath(file.name), file.identity);
    }
    return decided;
}

void RunFiles::ClearStoppedRuns(const QString& folderPath, const CommittedDocument& committed)
{
    const QDir folder(QDir(folderPath).absolutePath());
    if (!folder.exists())
        return;
    const FolderLock lock(folder.path());
    const QStringList journals = folder.entryList({HiddenPrefix() + QLatin1Char('*') + kJournalSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& journalName : journals) {
        const QString journal = folder.filePath(journalName);
        const int fd = ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // Another user's journal is that user's runs' to clear; a locked one belongs to a run that lives.
        if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QFile content;
        std::vector<Written> files;
        if (content.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            for (const QByteArray& line : content.readAll().split('\n')) {
                Written file;
                if (readJournalLine(line, file.name, file.identity, file.documents))
                    files.push_back(file);
            }
            content.close();
        }
        if (!removeUncommitted(folder.path(), files, committed)) {
            ::close(fd);
            continue;
        }
        // The hidden files its writes were made under, where the folder took no file without a name.
        const QString token = journalName.mid(HiddenPrefix().size()).chopped(kJournalSuffix.size());
        for (const QString& part : folder.entryList({HiddenPrefix() + token + QStringLiteral("-*.part")}, QDir::Files | QDir::Hidden | QDir::System))
            if (ownPlainFile(folder.filePath(part)))
                ::unlink(QFile::encodeName(folder.filePath(part)).constData());
        maker::RemoveIfSame(journal, maker::IdentityOf(st));
        ::close(fd);
    }
}

bool IsCommittedDocument(platform::firebird::Database& db, const RunDocument& document)
{
    platform::firebird::Transaction read(db, platform::firebird::TransactionKind::Read);
    const QString sql = document.row > 0
                            ? QStringLiteral("SELECT FIRST 1 1 FROM BILLINGDOCS WHERE ID = :ID AND BILLNO = :BILLNO")
                            : QStringLiteral("SELECT FIRST 1 1 FROM BILLINGDOCS WHERE BILLNO = :BILLNO");
    QVariantMap params{{QStringLiteral("BILLNO"), document.number}};
    if (document.row > 0)
        params.insert(QStringLiteral("ID"), document.row);
    return platform::firebird::Reader(db, read).First(sql, params, [](const platform::firebird::Query& q) { return !q.Eof(); });
}

void ClearStoppedBillingRuns(platform::firebird::Database& db)
{
    RunFiles::ClearStoppedRuns(PdfFolderFor(GetSystemOption(QStringLiteral("PDFFOLDER"))),
                               [&db](const RunDocument& document) { return IsCommittedDocument(db, document); });
}

} // namespace desktop
