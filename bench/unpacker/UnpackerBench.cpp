// Unpacking a 100 MB update cabinet of 2,000 files (MSZIP, as gcab writes it): the unpacker's
// extraction (staging folder, modes, file times, moves into place) into an empty folder and over an
// installed copy, against "gcab -x" of the same cabinet into an empty folder.
#include "update_unpacker/CabFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The size is a whole-number division: 104,857,600 / 2,000 gives 52,428 bytes a file, so the files
// hold 104,856,000 bytes together. Report multiplies the same two constants, so the rate it shows
// matches what is really unpacked.
constexpr int kFiles = 2000;
constexpr int kFileSize = 100 * 1024 * 1024 / kFiles;

// Text of words drawn from a small vocabulary with a run of random bytes: it compresses about as
// well as a program folder does (roughly to a half).
QByteArray FileContent(QRandomGenerator& random)
{
    // "\x7f" and "ELF" stand as two literals because a hex escape takes every hex digit that
    // follows: written as one, the E would join the escape.
    static const QList<QByteArray> words = {"billing ", "timesheet ", "customer ", "invoice ", "rate ", "project ",
                                            "\x7f" "ELF", "\x01\x02\x03\x04", "report ", "ledger ", "0x1F4A ", "employee "};
    QByteArray content;
    content.reserve(kFileSize);
    // Words fill at least 26,214 bytes, the last one running over by a few at most; random bytes
    // then top the file up to its exact size.
    while (content.size() < kFileSize / 2)
        content += words.at(int(random.bounded(words.size())));
    while (content.size() < kFileSize)
        content += char(random.generate() & 0xFF);
    content.truncate(kFileSize);
    return content;
}

// The temporary folder is a member so that the cabinet at path lives as long as this object and is
// deleted with it.
struct Cabinet {
    QTemporaryDir folder;
    QString path;

    Cabinet()
    {
        const QString source = folder.filePath("src");
        // A fixed seed gives the same file contents in each run, so that results of different runs
        // compare.
        QRandomGenerator random(32);
        QStringList names;
        for (int i = 0; i < kFiles; ++i) {
            // 40 folders of 50 files each: file 41 becomes dir1/file41.bin.
            const QString name = QStringLiteral("dir%1/file%2.bin").arg(i % 40).arg(i);
            QDir().mkpath(QFileInfo(source + '/' + name).path());
            QFile file(source + '/' + name);
            file.open(QIODevice::WriteOnly);
            file.write(FileContent(random));
            names << name;
        }
        path = folder.filePath("update.cab");
        QProcess gcab;
        // gcab runs inside the source folder because the names given to it are relative to that
        // folder.
        gcab.setWorkingDirectory(source);
        gcab.start("gcab", QStringList{"-c", "-z", path} + names);
        if (!gcab.waitForFinished(-1) || gcab.exitCode() != 0)
            qFatal("gcab could not make the cabinet: %s", gcab.readAllStandardError().constData());
        QDir(source).removeRecursively();
    }
};

// Built on the first call and shared by the benchmarks. Each of them calls this before its loop,
// so making the cabinet is not timed.
const Cabinet& TheCabinet()
{
    static const Cabinet cabinet;
    return cabinet;
}

void Fail(benchmark::State& state, const QString& error)
{
    static std::string message; // the library may keep the pointer
    message = error.toStdString();
    state.SkipWithError(message.c_str());
}

void Report(benchmark::State& state)
{
    // The rate counts unpacked bytes; the size of the cabinet itself is reported beside it as a
    // counter.
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
    state.counters["cabinet_MB"] = double(QFileInfo(TheCabinet().path).size()) / (1024 * 1024);
}

void BM_QulLoadIntoEmptyFolder(benchmark::State& state)
{
    const QString cab = TheCabinet().path;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target;
        state.ResumeTiming();
        unpacker::CabFile cabFile(cab, target.path());
        qint64 reported = 0;
        cabFile.setProgress([&](const QString&, qint64 written, qint64) { reported += written; });
        const unpacker::ExtractResult result = cabFile.ExtractAll();
        if (!result.extracted())
            Fail(state, result.error);
        benchmark::DoNotOptimize(reported);
        state.PauseTiming();
        // Removed while the clock stands: otherwise the destructor, which runs after timing
        // resumes, would add the deletion of 2,000 files to the result.
        target.remove();
        state.ResumeTiming();
    }
    Report(state);
}

void BM_QulLoadOverInstalledCopy(benchmark::State& state)
{
    const QString cab = TheCabinet().path;
    QTemporaryDir target;
    // This untimed extraction puts the installed copy in place, so that already the first timed
    // pass meets existing files.
    unpacker::CabFile(cab, target.path()).ExtractAll();
    for (auto _ : state) {
        const unpacker::ExtractResult result = unpacker::CabFile(cab, target.path()).ExtractAll();
        if (!result.extracted())
            Fail(state, result.error);
    }
    Report(state);
}

void BM_GcabExtract(benchmark::State& state)
{
    const QString cab = TheCabinet().path;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target;
        state.ResumeTiming();
        // The start of the gcab process counts in its time, as the clock is already running here.
        QProcess gcab;
        gcab.start("gcab", {"-x", "-C", target.path(), cab});
        if (!gcab.waitForFinished(-1) || gcab.exitCode() != 0)
            state.SkipWithError("gcab -x failed");
        state.PauseTiming();
        target.remove();
        state.ResumeTiming();
    }
    Report(state);
}

// Wall-clock time is the measure because gcab works in a child process, whose processor time the
// benchmark's own would miss.
BENCHMARK(BM_QulLoadIntoEmptyFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_QulLoadOverInstalledCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_GcabExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

BENCHMARK_MAIN();
