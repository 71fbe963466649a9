#pragma once
// One client's transaction: every file it writes joins one SQLite connection (the first file's own
// connection, the others attached to it), so that its commit is atomic across the files. A file
// joins under its writer gate, which it keeps until the transaction ends. The attachments stay
// with the first file's connection for the next transaction that begins there.
#include "platform/btrieve/DataFile.h"

#include <memory>
#include <vector>

namespace platform::btrieve {

class Transaction {
public:
    explicit Transaction(int lockWaitMs) : waitMs_(lockWaitMs) {}
    // Rolls back whatever was not committed.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The file's records as the transaction sees them, or null when it has not written there.
    Table* table(const DataFile& file);
    // Makes the file part of the transaction; throws status 85 when another client is writing
    // it, 40 beyond the files one connection can hold.
    Table& join(const std::shared_ptr<DataFile>& file);
    void commit();

private:
    struct Member {
        std::shared_ptr<DataFile> file;
        std::string schema;
        std::unique_ptr<Table> table;
    };
    void rollback();

    int waitMs_;
    std::vector<Member> members_; // the first one's connection runs the transaction
};

} // namespace platform::btrieve
