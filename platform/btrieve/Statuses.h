/*
 * Names the numbers that cross the BTRCALL boundary: operation codes with their biases coming in,
 * statuses going out.
 */
#pragma once
#include <cstdint>

namespace platform::btrieve {

// Operation codes of the BTRCALL interface that the record manager answers.
namespace op {
// Callers pass these numbers, so they can't be renumbered. All are below 100, which leaves the
// hundreds and thousands free for biases.
constexpr uint16_t Open = 0, Close = 1, Insert = 2, Update = 3, Delete = 4, GetEqual = 5,
                   GetNext = 6, GetPrevious = 7, GetGreater = 8, GetGreaterOrEqual = 9,
                   GetLess = 10, GetLessOrEqual = 11, GetFirst = 12, GetLast = 13, Create = 14,
                   Stat = 15, BeginTransaction = 19, EndTransaction = 20, AbortTransaction = 21,
                   GetPosition = 22, GetDirect = 23, StepNext = 24, Unlock = 27, Reset = 28,
                   SetOwner = 29, CreateIndex = 31, DropIndex = 32, StepFirst = 33, StepLast = 34,
                   StepPrevious = 35;
// Adds up with a lock bias and a code without overlap: 1000 + 300 + 19 = 1319 is BeginTransaction
// with MultipleWait and the concurrent bias.
constexpr uint16_t ConcurrentBias = 1000;
// Lock biases added to get, step and begin-transaction codes.
constexpr uint16_t SingleWait = 100, SingleNoWait = 200, MultipleWait = 300, MultipleNoWait = 400;
} // namespace op

// The statuses the record manager gives.
namespace status {
// Storage code throws some of these inside StorageError: StatusForSqlite picks one for an SQLite
// failure, with IoError for codes it has no case for, and Transaction::join gives 40 when its
// files are used up and 85 when it can't get the writer lock.
constexpr int16_t Success = 0, InvalidOperation = 1, IoError = 2, FileNotOpen = 3,
                  KeyNotFound = 4, DuplicateKey = 5, InvalidKeyNumber = 6,
                  DifferentKeyNumber = 7, InvalidPositioning = 8, EndOfFile = 9,
                  KeyNotModifiable = 10, InvalidFileName = 11, FileNotFound = 12, DiskFull = 18,
                  KeyBufferTooShort = 21, DataBufferTooShort = 22, InvalidKeyPosition = 27,
                  InvalidRecordLength = 28, InvalidKeyLength = 29, NotABtrieveFile = 30,
                  TransactionActive = 37, NoTransaction = 39, TooManyTransactionFiles = 40,
                  NotAllowedInTransaction = 41, InvalidRecordAddress = 43,
                  InvalidKeyFlags = 45, AccessDenied = 46, InvalidKeyType = 49,
                  OwnerAlreadySet = 50, InvalidOwner = 51, FileExists = 59, Conflict = 80,
                  RecordInUse = 84, FileInUse = 85;
}

} // namespace platform::btrieve
