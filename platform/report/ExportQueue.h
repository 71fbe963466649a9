#pragma once
// Exports of prepared pages written on worker threads, for runs that write many files (a bill run's
// PDF per document). Each job writes its own file with its own writer and painter on its own copy of
// the pages: painting in threads needs nothing more (fonts are loaded per thread).
//
//   ExportQueue exports;                          // as many threads as the process may use cores
//   for each document:
//       exports.Add([pages = report.PreparedPages(), file] {    // a copy: the report prepares on
//           PdfExport pdf;                                       // while the file is written
//           pdf.Options() = {file, false, false, false};
//           OutputUi headless;
//           pdf.Export(pages, headless);
//       });
//   exports.Wait();                               // raises the failure of the first failed job
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace platform::report {

class ExportQueue {
public:
    // threads: at most that many jobs at once; 0 takes the cores this process may run on.
    explicit ExportQueue(int threads = 0);
    // Jobs not started yet are dropped; running ones are waited for.
    ~ExportQueue();
    ExportQueue(const ExportQueue&) = delete;
    ExportQueue& operator=(const ExportQueue&) = delete;

    int Threads() const { return m_threadLimit; }

    // Queues a job; jobs start in the order added. While a few jobs per thread wait already, this
    // waits for one to start, so that the pages handed over do not pile up. Once a job has failed,
    // jobs added after it are not run.
    void Add(std::function<void()> job);

    // Waits for every job; then raises what the first failed job (in the order added) raised, if
    // any. The queue may be used again afterwards.
    void Wait();

private:
    struct Job {
        qint64 index;
        std::function<void()> work;
    };
    void Work();
    void StartThreadIfNeeded();

    const int m_threadLimit;
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_pending;
    int m_running = 0;
    int m_idle = 0;
    bool m_stopping = false;
    qint64 m_added = 0;
    qint64 m_failedIndex = -1; // the first failed job, in the order added
    std::exception_ptr m_failure;
};

} // namespace platform::report
