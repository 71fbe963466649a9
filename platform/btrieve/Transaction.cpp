#include "platform/btrieve/Transaction.h"
#include "platform/btrieve/Statuses.h"

namespace platform::btrieve {

namespace {
// The main database and the ten that SQLite attaches at most.
constexpr size_t MaxFiles = 11;
}

Transaction::~Transaction()
{
    // Closing the connection rolls back whatever was not committed.
    db_.reset();
    for (auto& m : members_)
        m.file->locks().unlockWriter();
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
        std::string schema = "main";
        if (!db_) {
            db_ = std::make_unique<Connection>(file->path(), false);
            db_->exec("PRAGMA cache_size=-65536");
            db_->exec("BEGIN");
        } else {
            schema = "f" + std::to_string(members_.size());
            Cursor attach(db_->statement("ATTACH ?1 AS " + schema));
            attach->bind(1, file->path());
            attach->step();
        }
        members_.push_back({file, std::make_unique<Table>(*db_, schema, file->spec())});
    } catch (...) {
        if (members_.empty())
            db_.reset();
        file->locks().unlockWriter();
        throw;
    }
    return *members_.back().table;
}

void Transaction::commit()
{
    if (db_)
        db_->exec("COMMIT");
}

} // namespace platform::btrieve
