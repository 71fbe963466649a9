/*
 * Answers which file name and record length belong to a PastelFile in a given data version. All
 * answers come from one constant table that is indexed by the enumeration value, and
 * IsLayoutVersion decides whether its version ranges apply at all.
 */
#include "ledger_pastel/core/PastelFiles.h"

#include <algorithm>
#include <vector>

namespace pastel {

namespace {

struct LengthRange {
    int from, to, length;
};

struct FileInfo {
    const char* name;
    std::vector<LengthRange> lengths; // over the layout versions inside from..to
    int otherVersions = 0;            // length for a version outside 1-9 and 17-20
};

const std::array<FileInfo, PastelFileCount>& Files()
{
    // The rows must stand in the order of PastelFile, since the enumeration value is the index; a
    // row out of place gives files the name and lengths of others. Ranges such as 8 to 20 also
    // span 10 to 16, but RecordLength turns those versions away before it searches.
    static const std::array<FileInfo, PastelFileCount> files{{
        {"accprmsy.dat", {{1, 2, 911}, {3, 20, 997}}},
        {"accmasd.dat", {{1, 1, 1060}, {2, 2, 1091}, {3, 4, 1092}, {5, 7, 1096}, {8, 20, 1373}}},
        {"accdeliv.dat", {{1, 7, 288}, {8, 20, 860}}, 288},
        {"accmasc.dat", {{1, 1, 1247}, {2, 4, 1333}, {5, 5, 1337}, {6, 6, 1339}, {7, 7, 1337}, {8, 20, 1614}}},
        {"accmas.dat", {{1, 1, 588}, {2, 4, 589}, {5, 20, 604}}},
        {"accprmgl.dat", {{1, 1, 3851}, {2, 3, 3883}, {4, 6, 3944}, {7, 7, 4004}, {8, 20, 4044}}},
        {"accPrd.dat", {{1, 1, 978}, {2, 3, 236}, {4, 7, 244}, {8, 20, 276}}},
        {"accstkst.dat", {{2, 2, 764}, {3, 20, 988}}},
        {"accstklk.dat", {{2, 20, 18}}},
        {"accfcurr.dat", {{1, 1, 252}, {2, 3, 254}, {4, 20, 253}}},
        {"accprmtx.dat", {{1, 1, 2719}, {2, 20, 2757}}},
        {"accprdq.dat", {{1, 1, 39}, {2, 20, 42}}, 42},
        {"accuser.dat", {{1, 2, 706}, {3, 3, 602}, {4, 4, 705}, {5, 5, 707}, {6, 20, 717}}},
        {"accHisth.dat", {{1, 2, 453}, {3, 4, 454}, {5, 5, 463}, {6, 6, 473}, {7, 20, 474}}},
        {"accHistl.dat", {{1, 1, 211}, {2, 2, 215}, {3, 3, 216}, {4, 4, 226}, {5, 5, 235}, {6, 6, 274}, {7, 20, 278}}},
        {"accoi.dat", {{1, 4, 120}, {5, 5, 129}, {6, 20, 187}}},
        {"accprmdc.dat", {{1, 1, 1532}, {2, 2, 1636}, {3, 4, 1644}, {5, 5, 1654}, {6, 6, 1746}, {7, 20, 1745}}},
        {"accstore.dat", {{2, 2, 458}, {3, 20, 461}}},
        {"accprmSt.dat", {{1, 1, 861}, {2, 2, 868}, {3, 3, 1122}, {4, 4, 1154}, {5, 20, 1159}}},
        {"accgrp.dat", {{1, 1, 79}, {2, 20, 86}}, 86},
        {"accsale.dat", {{1, 7, 568}, {8, 20, 600}}},
        {"acctdesc.dat", {{1, 20, 2620}}},
        {"accicat.dat", {{2, 20, 33}}},
    }};
    return files;
}

} // namespace

std::array<PastelFile, PastelFileCount> AllPastelFiles()
{
    std::array<PastelFile, PastelFileCount> all{};
    for (int i = 0; i < PastelFileCount; ++i)
        all[size_t(i)] = PastelFile(i);
    return all;
}

QString PastelFileName(PastelFile file) { return QString::fromLatin1(Files()[size_t(file)].name); }

bool IsLayoutVersion(int dataVersion)
{
    return (dataVersion >= 1 && dataVersion <= 9) || (dataVersion >= 17 && dataVersion <= 20);
}

std::array<int, 13> LayoutVersions() { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 18, 19, 20}; }

// For AccPrd, version 6 falls in the range 4 to 7 and gives 244. Version 12 is no layout version,
// so it gives 0 for AccPrd and 86 for AccGrp, which has a fallback. A layout version outside the
// file's ranges, such as 1 for AccStore, gives 0.
int RecordLength(PastelFile file, int dataVersion)
{
    const FileInfo& info = Files()[size_t(file)];
    if (!IsLayoutVersion(dataVersion))
        return info.otherVersions;
    for (const LengthRange& r : info.lengths)
        if (dataVersion >= r.from && dataVersion <= r.to)
            return r.length;
    return 0;
}

// The maximum is searched over all ranges because lengths do not only grow: AccPrd has 978 bytes
// in version 1 and 276 in version 20. The fallback lengths need no look, as each also occurs among
// its file's ranges.
int MaxRecordLength(PastelFile file)
{
    int longest = 0;
    for (const LengthRange& r : Files()[size_t(file)].lengths)
        longest = std::max(longest, r.length);
    return longest;
}

} // namespace pastel
