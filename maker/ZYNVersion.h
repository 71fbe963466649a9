#pragma once
// The build's version fields (generated from the project's version, maker/ZYNVersionInfo.h.in).
#include <QString>

namespace maker {

// "major.minor.release.build" of this build. Every program sets it as its application version
// (GetExeVersion), so the update check and the version store compare this one value.
QString BuildVersion();

// The version block of this build as "Name=value" lines, each ended by a NUL, under the names of a
// version resource ("CompanyName", "FileVersion", "LegalTradeMarks", ...). Every program that calls
// BuildVersion carries the block in its file, in the section kVersionSection, where
// components/sysinfo (TExeInfo) reads it back from any program file.
QByteArray BuildVersionBlock();
inline constexpr const char* kVersionSection = ".zyn_version";

} // namespace maker
