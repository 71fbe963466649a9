#pragma once
#include <QString>

// Where a test finds the sources and the built programs: the environment variables ZYN_SOURCE_DIR
// and ZYN_BIN_DIR when set, else the folders of the build that made the test.
namespace testing_support {

inline QString SourceDir() { return qEnvironmentVariable("ZYN_SOURCE_DIR", QStringLiteral(ZYN_SOURCE_DIR_DEFAULT)); }
inline QString BinDir() { return qEnvironmentVariable("ZYN_BIN_DIR", QStringLiteral(ZYN_BIN_DIR_DEFAULT)); }

} // namespace testing_support
