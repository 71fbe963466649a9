#include "platform/btrieve/Transaction.h"
#include "platform/btrieve/Statuses.h"

namespace platform::btrieve {

namespace {
// The main database and the ten that SQLite attaches at most.
constexpr size_t MaxFiles = 11;
}

Transaction::~Transaction()
{
    rollback();
    for (auto& m : members_)
        m.file->locks().unlockWriter();
}

void Transaction::rollback()
{
    if (members_.empty())
        return;
    DataFile& main = *members_.front().file;
    sqlite3* db = main.connection().handle();
    if (sqlite3_get_autocommit(db))
        return;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (sqlite3_get_autocommit(db))
        return;
    // Closing the connection rolls back as well (a journal left behind is rolled back by the
    // next client that reads the file).
    try {
        main.reopen();
    } catch (const StorageError&) {
        // The old connection was closed before the new one failed, so the work is given up
        // all the same: the rollback has done its part and has nothing to report.
    }
}

Table* Transaction::table(const DataFile& file)
{
    for (auto& m : members_) {
        if (m.file.get() == &file)
            return m.table.get();
    }
    return nullptr;
}

Table& Transaction::join(const std::shared_ptr<DataFile>& file)
{
    if (members_.size() == MaxFiles)
        throw StorageError{status::TooManyTransactionFiles};
    if (!file->locks().lockWriter(waitMs_))
        throw StorageError{status::FileInUse};
    try {
        if (members_.empty()) {
            file->connection().run("BEGIN");
            members_.push_back({file, "main", std::make_unique<Table>(file->connection(), "main", file->spec())});
        } else {
            std::vector<std::string> busy;
            for (const auto& m : members_)
                busy.push_back(m.schema);
            DataFile& main = *members_.front().file;
            const std::string schema = main.attach(file, busy);
            members_.push_back({file, schema, std::make_unique<Table>(main.connection(), schema, file->spec())});
        }
    } catch (...) {
        file->locks().unlockWriter();
        throw;
    }
    return *members_.back().table;
}

void Transaction::commit()
{
    if (members_.empty())
        return;
    members_.front().file->connection().run("COMMIT");
    for (const auto& m : members_)
        m.file->noteCommitted();
}

} // namespace platform::btrieve
