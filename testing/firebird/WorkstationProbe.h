#pragma once
// The main of a probe program that SecondWorkstation (SecondWorkstation.h) drives: it attaches to the
// database named by its arguments (database, then user, password and role, the test administrator
// when missing), answers "ready", then runs one command per line of its standard input and answers
// each with one line, "ok <result>" or "error <text>". It ends at the end of its input, rolling back
// what it has not committed, and with the test that started it, even one that was killed while the
// probe waits on a lock.
#include <QString>

#include <functional>
#include <map>

namespace platform::firebird {
class Transaction;
}

namespace testing_support {

// A command a probe adds: runs in the probe's open write transaction with the text after the
// command's name, and gives the result to answer.
using ProbeCommand = std::function<QString(platform::firebird::Transaction&, const QString& argument)>;

int RunWorkstationProbe(int argc, char** argv, const std::map<QString, ProbeCommand>& commands = {});

} // namespace testing_support
