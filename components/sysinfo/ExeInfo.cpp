/*
 * Reads version fields out of a section of an ELF program file and collects facts about the
 * workstation around it. The constructor gives the fields a placeholder and then has
 * ReadAppVersionInfo fill them from the running program, through GetVersionInfoOfApp and
 * ReadProgramSection. The version number methods store nothing: they parse FileVersion at the time
 * of the call, so they follow whatever the field holds then. ExeInfoFacts comes last in the chain,
 * calling the other methods and turning an EZYNError from the build time or the documents folder
 * into text.
 */
#include "components/sysinfo/ExeInfo.h"

#include "maker/EZYNError.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>

#include <cstring>
#include <functional>
#include <elf.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace components {

namespace {
// The running program's file.
const QString kOwnFile = QStringLiteral("/proc/self/exe");
// Larger sections are not what we look for.
constexpr quint64 kMaxSectionSize = 1 << 20;

// Gives exactly `size` bytes or none, so callers detect a truncated file with isEmpty() alone. The
// size is checked before reading, which keeps a damaged header from asking for a huge buffer.
QByteArray ReadAt(QFile& file, quint64 offset, quint64 size)
{
    if (size > kMaxSectionSize || !file.seek(qint64(offset)))
        return {};
    const QByteArray data = file.read(qint64(size));
    return quint64(data.size()) == size ? data : QByteArray();
}

// Takes the whole text as one decimal number: an empty text, a stray letter or a value beyond the
// range of int raises.
int ToInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw maker::EZYNError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// One value of an os-release line: quotes removed, backslash escapes resolved.
QString ReleaseValue(QStringView raw)
{
    raw = raw.trimmed();
    if (raw.size() >= 2 && (raw.front() == u'"' || raw.front() == u'\'') && raw.back() == raw.front())
        raw = raw.mid(1, raw.size() - 2);
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size())
            ++i;
        value += raw[i];
    }
    return value;
}
} // namespace

QByteArray ReadProgramSection(const QString& fileName, const QByteArray& sectionName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Elf64_Ehdr header;
    // These checks carry the code below: the entry size must match because the table is copied
    // straight into Elf64_Shdr, and e_shstrndx below e_shnum makes the index valid and rules out
    // an empty table.
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return {};
    const QByteArray table = ReadAt(file, header.e_shoff, quint64(header.e_shnum) * sizeof(Elf64_Shdr));
    if (table.isEmpty())
        return {};
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    // ReadAt returned the complete table, so its size is exactly that of the vector: 30 sections
    // of 64 bytes are 1920 bytes on both sides.
    std::memcpy(sections.data(), table.constData(), size_t(table.size()));
    const Elf64_Shdr& namesSection = sections[header.e_shstrndx];
    const QByteArray names = ReadAt(file, namesSection.sh_offset, namesSection.sh_size);
    for (const Elf64_Shdr& section : sections) {
        // A SHT_NOBITS section takes no bytes in the file, so there is nothing to read. When the
        // names could not be read, their size is 0, each section is skipped here and the result is
        // empty.
        if (section.sh_type == SHT_NOBITS || section.sh_name >= quint64(names.size()))
            continue;
        // The name runs to its NUL. QByteArray keeps one after its data, so the scan also ends
        // when the last name in the table lacks its own.
        if (QByteArray(names.constData() + section.sh_name) == sectionName)
            return ReadAt(file, section.sh_offset, section.sh_size);
    }
    return {};
}

QString OperatingSystemName(const QString& releaseFile)
{
    QFile file(releaseFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("Unknown");
    QString pretty, name, version;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        // Drops comments, lines without "=" and lines with nothing before it. When a key appears
        // twice, the later line wins.
        if (equals <= 0 || line.startsWith(u'#'))
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = ReleaseValue(QStringView(line).mid(equals + 1));
        if (key == u"PRETTY_NAME")
            pretty = value;
        else if (key == u"NAME")
            name = value;
        else if (key == u"VERSION")
            version = value;
    }
    if (!pretty.trimmed().isEmpty())
        return pretty.trimmed();
    // Trimming removes the joining space when one half is missing: NAME=Alpine without a VERSION
    // gives "Alpine ", then "Alpine".
    const QString named = (name + u' ' + version).trimmed();
    return named.isEmpty() ? QStringLiteral("Unknown") : named;
}

TExeInfo::TExeInfo()
{
    // The placeholder has to go in before the read, because a file without the block leaves the
    // fields untouched.
    for (QString* field : {&CompanyName, &FileDescription, &FileVersion, &InternalName, &LegalCopyright, &LegalTradeMark,
                           &OriginalFileName, &ProductName, &ProductVersion, &Comments})
        *field = kNotRead;
    ReadAppVersionInfo();
}

void TExeInfo::ReadAppVersionInfo() { GetVersionInfoOfApp(kOwnFile); }

bool TExeInfo::GetVersionInfoOfApp(const QString& fileName)
{
    const QByteArray block = ReadProgramSection(fileName, maker::kVersionSection);
    if (block.isEmpty())
        return false;
    // Pairs each name in the block with its member. The names must match the block's spelling,
    // which can differ from the member's: "LegalTradeMarks" fills LegalTradeMark.
    const struct {
        const char* name;
        QString TExeInfo::*field;
    } fields[] = {
        {"CompanyName", &TExeInfo::CompanyName},       {"FileDescription", &TExeInfo::FileDescription},
        {"FileVersion", &TExeInfo::FileVersion},       {"InternalName", &TExeInfo::InternalName},
        {"LegalCopyright", &TExeInfo::LegalCopyright}, {"LegalTradeMarks", &TExeInfo::LegalTradeMark},
        {"OriginalFileName", &TExeInfo::OriginalFileName}, {"ProductName", &TExeInfo::ProductName},
        {"ProductVersion", &TExeInfo::ProductVersion}, {"Comments", &TExeInfo::Comments},
    };
    QHash<QByteArray, QString> values;
    // Entries are separated by NUL and cut at their first "=", so a value may contain more of
    // them. Empty pieces, such as the one after a closing NUL, have no "=" and are dropped.
    for (const QByteArray& line : block.split('\0')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(line.left(equals), QString::fromUtf8(line.mid(equals + 1)));
    }
    // A name the block does not hold is empty, as in a version resource without it.
    for (const auto& f : fields)
        this->*f.field = values.value(f.name);
    return false;
}

QString TExeInfo::ComputerName() const { return QSysInfo::machineHostName(); }

QString TExeInfo::UserName() const
{
    // The strings of `entry` lie in this buffer, so it must live until pw_name has been copied
    // into the QString.
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    // A user without an entry is no error for getpwuid_r: it returns 0 and leaves `found` null,
    // hence both tests.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

QString TExeInfo::GetOperatingSystem() const
{
    // The system's own file first; /usr/lib/os-release is where it points on most systems.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        // The first file that exists decides. If it names no system, the answer is "Unknown" and
        // the second is not tried.
        if (QFileInfo::exists(QString::fromLatin1(file)))
            return OperatingSystemName(QString::fromLatin1(file));
    }
    return QStringLiteral("Unknown");
}

QString TExeInfo::TempDir() const { return QDir::tempPath() + u'/'; }

QString TExeInfo::MyDocumentsDir() const
{
    QString folder;
    maker::GetSpecialFolder(4, folder); // the user's documents
    if (folder.isEmpty())
        throw maker::EZYNError(QStringLiteral("Could not find MyDocuments folder location."));
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QDateTime TExeInfo::LinkerDateTime() const
{
    const QFileInfo file(kOwnFile);
    // This is the file's modification time, so rewriting or touching the file moves the date.
    const QDateTime written = file.lastModified().toUTC();
    if (!written.isValid())
        throw maker::EZYNError(QStringLiteral("The program file %1 cannot be read").arg(file.canonicalFilePath()));
    return written;
}

QList<std::pair<QString, QString>> ExeInfoFacts(const TExeInfo& info)
{
    // The reader is passed as a function so that its call happens inside the try; a value computed
    // beforehand would throw past it.
    const auto explained = [](const std::function<QString()>& read) {
        try {
            return read();
        } catch (const maker::EZYNError& e) {
            return e.message();
        }
    };
    return {
        {QStringLiteral("Product"), info.ProductName},
        {QStringLiteral("Product version"), info.ProductVersion},
        {QStringLiteral("File description"), info.FileDescription},
        {QStringLiteral("File version"), info.FileVersion},
        {QStringLiteral("Company"), info.CompanyName},
        {QStringLiteral("Copyright"), info.LegalCopyright},
        {QStringLiteral("Trade marks"), info.LegalTradeMark},
        {QStringLiteral("Internal name"), info.InternalName},
        {QStringLiteral("Original file name"), info.OriginalFileName},
        {QStringLiteral("Comments"), info.Comments},
        {QStringLiteral("Built"),
         explained([&info] { return info.LinkerDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")); })},
        {QStringLiteral("Computer name"), info.ComputerName()},
        {QStringLiteral("User name"), info.UserName()},
        {QStringLiteral("Operating system"), info.OSName()},
        {QStringLiteral("Temporary folder"), info.TempDir()},
        {QStringLiteral("Documents folder"), explained([&info] { return info.MyDocumentsDir(); })},
    };
}

int TExeInfo::VersionPart(int index) const
{
    const QStringList parts = FileVersion.split(u'.');
    // Splitting an empty string yields one empty part, which would reach ToInteger and raise, so
    // emptiness is tested separately.
    if (FileVersion.isEmpty() || parts.size() <= index)
        return -1;
    return ToInteger(parts[index]);
}

int TExeInfo::FileVersionNumber() const
{
    if (FileVersion.isEmpty())
        return -1;
    QString digits;
    // Two digits per part keep the parts in fixed places: "3.1" becomes "0301", read as 301.
    for (const QString& part : FileVersion.split(u'.'))
        digits += part.size() == 1 ? QStringLiteral("0") + part : part.left(2);
    return ToInteger(digits);
}

} // namespace components
