// The floor under the runner's start on the database side: a program that only attaches a company
// database through the embedded engine, as the runner does, and ends.
//
//   bench_engine_start_probe <database> <user> <password>
#include "platform/firebird/Database.h"

#include <exception>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    try {
        platform::firebird::Database db;
        db.Connect(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return db.Connected() ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
