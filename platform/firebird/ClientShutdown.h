#pragma once
// How a program of the suite lets go of the database client: at its end, and when it is told to
// stop (SIGTERM, SIGINT).
//
// The client library shuts itself down from an exit handler, after main has returned, when the
// program's objects are gone and the engine's threads may still be working; that shutdown can wait
// for good (it held the desktop's Exit). So every program shuts the client down itself as the last
// thing its main does:
//
//   int main(...)
//   {
//       ...
//       return platform::firebird::ShutDownClient(result);
//   }
//
// The client also takes SIGTERM and SIGINT at its first attachment, and then shuts the engine down
// under a program that goes on running, its connections dead, without ending it. The data layer
// takes them back after each attachment: the signal ends the program. Its database work in
// progress is given up (the engine rolls it back) and it ends as killed by that signal.
namespace platform::firebird {

// Detaches what is still attached and shuts the client down, when this process started it; gives
// back `exitCode`. A shutdown that takes longer than a few seconds ends the process there and then,
// with that exit code.
int ShutDownClient(int exitCode);

// Makes SIGTERM and SIGINT end the program as described above, in place of the client's handler.
void EndOnTerminationSignals();

// Calls EndOnTerminationSignals when it goes: the data layer keeps one around every attachment,
// since the client installs its handler at the first, whether that attachment succeeds or not.
struct TerminationSignalsAfterwards {
    TerminationSignalsAfterwards() = default;
    ~TerminationSignalsAfterwards() { EndOnTerminationSignals(); }
    TerminationSignalsAfterwards(const TerminationSignalsAfterwards&) = delete;
    TerminationSignalsAfterwards& operator=(const TerminationSignalsAfterwards&) = delete;
};

} // namespace platform::firebird
