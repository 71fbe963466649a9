#include "platform/report/ExportQueue.h"

#include <QThread>

namespace platform::report {

namespace {

// Jobs that may wait per thread before Add waits: enough that no thread runs dry while the caller
// prepares the next pages, few enough that the copies of pages stay small.
constexpr int kWaitingPerThread = 2;

} // namespace

ExportQueue::ExportQueue(int threads) : m_threadLimit(threads > 0 ? threads : std::max(1, QThread::idealThreadCount())) {}

ExportQueue::~ExportQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending.clear();
    }
    m_changed.notify_all();
    for (const std::unique_ptr<QThread>& thread : m_threads)
        thread->wait();
}

void ExportQueue::Add(std::function<void()> job)
{
    std::unique_lock lock(m_mutex);
    const qint64 index = m_added++;
    if (m_failedIndex >= 0)
        return; // a job before it failed: the run stops there
    m_changed.wait(lock, [this] { return m_pending.size() < size_t(kWaitingPerThread * m_threadLimit); });
    m_pending.push_back({index, std::move(job)});
    StartThreadIfNeeded();
    lock.unlock();
    m_changed.notify_all();
}

void ExportQueue::StartThreadIfNeeded()
{
    // A thread of its own for each waiting job that no idle thread takes, up to the limit.
    if (qsizetype(m_pending.size()) <= m_idle || int(m_threads.size()) >= m_threadLimit)
        return;
    m_threads.push_back(std::unique_ptr<QThread>(QThread::create([this] { Work(); })));
    m_threads.back()->start();
}

void ExportQueue::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_changed.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        --m_idle;
        if (m_pending.empty())
            return; // stopping
        Job job = std::move(m_pending.front());
        m_pending.pop_front();
        m_changed.notify_all(); // room for Add
        if (m_failedIndex >= 0 && job.index > m_failedIndex)
            continue; // after a failed job: not run
        ++m_running;
        lock.unlock();
        std::exception_ptr failure;
        try {
            job.work();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        --m_running;
        if (failure && (m_failedIndex < 0 || job.index < m_failedIndex)) {
            m_failedIndex = job.index;
            m_failure = failure;
        }
        m_changed.notify_all();
    }
}

void ExportQueue::Wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.empty() && m_running == 0; });
    const std::exception_ptr failure = m_failure;
    m_failure = nullptr;
    m_failedIndex = -1;
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace platform::report
