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
// The client takes SIGTERM and SIGINT at its first entry (the first call of its dispatcher, as a
// rule an attachment), and then shuts the engine down under a program that goes on running, its
// connections dead, or failing the attachment under way, without ending it. So the data layer makes
// that first entry itself as the client starts and takes the signals back at once: the signal ends
// the program within a second, at any point of its work, an attachment under way included. Its
// database work in progress is given up (the engine rolls it back) and it ends as killed by that
// signal. The client's shutdown is given a fraction of that second; one that takes longer is cut
// short, and the engines of the other programs then free its locks as they free a killed
// program's.
namespace Firebird {
class IMaster;
}

namespace platform::firebird {

// Detaches what is still attached and shuts the client down, when this process started it; gives
// back `exitCode`. A shutdown that takes longer than a few seconds ends the process there and then,
// with that exit code. Once the program has been told to stop, it ends as described above instead.
int ShutDownClient(int exitCode);

// Makes SIGTERM and SIGINT end the program as described above, in place of the client's handler.
// The data layer calls it once, as the client starts, with the client's master interface.
void TakeTerminationSignals(Firebird::IMaster* client);

} // namespace platform::firebird
