// The engine asks the loader for ICU under every version name it knows; a program that carries the
// look-up (icu/EngineIcuLookup.cpp) answers the names that exist nowhere at once. Whatever it
// answers must be what the loader alone answers.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <link.h>

namespace {

// The full path of the loaded library whose file name starts with `prefix` (Qt Core brings ICU).
QString LoadedLibrary(const char* prefix)
{
    struct Search {
        QByteArray prefix;
        QString path;
    } search{prefix, {}};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const QString path = QString::fromLocal8Bit(info->dlpi_name);
            if (QFileInfo(path).fileName().startsWith(QString::fromLatin1(s->prefix)))
                s->path = path;
            return 0;
        },
        &search);
    return search.path;
}

// Each name with what the probe says of it: "found" or "missing".
QMap<QString, QString> Answers(const char* probe, const QStringList& names, const QString& libraryPath)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath);
    p.setProcessEnvironment(env);
    p.start(QString::fromLocal8Bit(probe), names);
    EXPECT_TRUE(p.waitForFinished(30000));
    QMap<QString, QString> answers;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() >= 2)
            answers.insert(QString::fromLocal8Bit(words[0]), QString::fromLocal8Bit(words[1]).remove(QLatin1Char(':')));
    }
    return answers;
}

} // namespace

TEST(EngineIcuLookup, FindsTheLibrariesTheLoaderFindsAndNoOthers)
{
    const QString uc = LoadedLibrary("libicuuc.so.");
    const QString i18n = LoadedLibrary("libicui18n.so.");
    ASSERT_FALSE(uc.isEmpty());
    ASSERT_FALSE(i18n.isEmpty());
    // A folder of LD_LIBRARY_PATH with ICU under older version names, one of them in a hardware
    // subfolder the loader also looks in.
    QTemporaryDir extra;
    ASSERT_TRUE(QDir(extra.path()).mkpath(QStringLiteral("glibc-hwcaps/x86-64-v2")));
    ASSERT_TRUE(QFile::link(uc, extra.filePath(QStringLiteral("libicuuc.so.52"))));
    ASSERT_TRUE(QFile::link(i18n, extra.filePath(QStringLiteral("glibc-hwcaps/x86-64-v2/libicui18n.so.52"))));

    const struct {
        QString name;
        const char* answer;
    } cases[] = {
        {QFileInfo(uc).fileName(), "found"},         // the installed ICU, already loaded by the program or not
        {QFileInfo(i18n).fileName(), "found"},
        {QStringLiteral("libicuuc.so.52"), "found"}, // an older version where LD_LIBRARY_PATH names it
        {QStringLiteral("libicuuc.so.5_2"), "missing"},
        {QStringLiteral("libicuuc.so.4_8"), "missing"},
        {QStringLiteral("libicui18n.so.48"), "missing"},
        {QStringLiteral("libz.so.1"), "found"},      // not ICU: the loader alone answers
        {QStringLiteral("libzyn-none.so.1"), "missing"},
    };
    QStringList names;
    for (const auto& c : cases)
        names << c.name;
    const QMap<QString, QString> plain = Answers(DLOPEN_PROBE, names, extra.path());
    const QMap<QString, QString> lookedUp = Answers(ICU_LOOKUP_PROBE, names, extra.path());
    for (const auto& c : cases) {
        EXPECT_EQ(lookedUp.value(c.name), QLatin1String(c.answer)) << c.name.toStdString();
        EXPECT_EQ(lookedUp.value(c.name), plain.value(c.name)) << c.name.toStdString();
    }
    // The hardware subfolder counts only where the processor has that level; both agree on it.
    const QStringList hardware{QStringLiteral("libicui18n.so.52")};
    EXPECT_EQ(Answers(ICU_LOOKUP_PROBE, hardware, extra.path()), Answers(DLOPEN_PROBE, hardware, extra.path()));
}
