#pragma once
// zynreprun starts in two steps, so that a start that finds nothing to run stays short: the program
// itself needs Qt Core only; it reads its arguments and finds the task they name, and only then
// loads the run library beside it, which brings the report engine with Qt GUI and print support,
// the Firebird client and mail, and runs the task. Plain C types cross between the two.

extern "C" {
// Runs the task and gives the program's exit code: 0 when the report reached its destination, 1 otherwise.
// `argc` and `argv` are the program's own; `name` and `comment` are UTF-8 texts; `data` holds
// `dataLength` bytes (the task's settings).
using ZynReprunRun = int (*)(int argc, char** argv, const char* name, const char* comment, const char* data,
                             long long dataLength);
}

namespace runner {

// The run library's file, in the program's folder, and its entry point (a ZynReprunRun).
inline constexpr const char* kRunLibraryFile = "libzynreprun_run.so";
inline constexpr const char* kRunEntryPoint = "zynreprunRun";

} // namespace runner
