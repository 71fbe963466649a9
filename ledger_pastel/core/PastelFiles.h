#pragma once
// The data files of a Pastel company and their record lengths by data version.
#include <QString>

#include <array>

namespace pastel {

// One entry per data file, in the order of the table classes.
enum class PastelFile {
    AccPrmSy, AccMasd, AccDeliv, AccMasc, AccMas, AccPrmGl, AccPrd, AccStkSt, AccStkLk, AccFCurr,
    AccPrmTx, AccPrdQ, AccUser, AccHistH, AccHistL, AccOI, AccPrmDc, AccStore, AccPrmSt, AccGrp,
    AccSale, AccTDesc, AccICat,
};
constexpr int PastelFileCount = int(PastelFile::AccICat) + 1;

// Every file, in enumeration order.
std::array<PastelFile, PastelFileCount> AllPastelFiles();

// The file name inside the company folder, with its case ("accPrd.dat").
QString PastelFileName(PastelFile file);

// The data versions that select record layouts: 1 to 9 and 17 to 20.
bool IsLayoutVersion(int dataVersion);
// The versions above, in order.
std::array<int, 13> LayoutVersions();

// Bytes of one record of the file in that data version; 0 when the version has no layout for the
// file (three files fall back to their short layout for every version outside the list).
int RecordLength(PastelFile file, int dataVersion);
// The longest record the file has in any version.
int MaxRecordLength(PastelFile file);

} // namespace pastel
