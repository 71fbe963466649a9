#pragma once
// The table classes: one per Pastel data file, each a Btrieve file with a record buffer that
// holds the record of the company's data version.
#include "components/btrieve/BFile.h"
#include "ledger_pastel/core/PastelFiles.h"
#include "ledger_pastel/core/PastelLayouts.h"

#include <vector>

namespace pastel {

class PastelTable : public components::BFile {
public:
    explicit PastelTable(PastelFile file);

    PastelFile file() const { return m_file; }
    // Points the data buffer and length at the record of the data version; false, with no data
    // buffer set, when the file has no record length in that version.
    bool PrepareFor(int dataVersion);
    int dataVersion() const { return m_version; }
    // The layout of the prepared version; nullptr when there is none.
    const Layout* layout() const { return m_layout; }
    bool hasField(std::string_view name) const { return m_layout && m_layout->find(name); }
    // The record buffer seen through the layout; raises std::logic_error without one.
    PastelRecord record();
    char* buffer() { return m_buffer.data(); }
    int bufferSize() const { return int(m_buffer.size()); }
    void ClearRecord();
    // The last Btrieve status is 0: the buffer holds the record of the last read.
    bool HasRecord() const { return Status == 0; }

    // An open left for the object's first use (CompanyFolderLook, PastelComp.h); `failed`: that
    // open was made and did not succeed.
    void LeaveOpenForFirstUse() { m_openLeft = true; }
    bool OpenLeftForFirstUse() const { return m_openLeft; }
    void OpenedOnFirstUse(bool failed)
    {
        m_openLeft = false;
        m_openFailedOnFirstUse = failed;
    }
    bool OpenFailedOnFirstUse() const { return m_openFailedOnFirstUse; }

private:
    PastelFile m_file;
    std::vector<char> m_buffer;
    const Layout* m_layout = nullptr;
    int m_version = 0;
    bool m_openLeft = false;
    bool m_openFailedOnFirstUse = false;
};

template <PastelFile F>
class PastelTableOf : public PastelTable {
public:
    PastelTableOf() : PastelTable(F) {}
};

using TACCPRMSY = PastelTableOf<PastelFile::AccPrmSy>;
using TACCMasd = PastelTableOf<PastelFile::AccMasd>;
using TACCDEL = PastelTableOf<PastelFile::AccDeliv>;
using TACCMASC = PastelTableOf<PastelFile::AccMasc>;
using TACCMAS = PastelTableOf<PastelFile::AccMas>;
using TACCPRMGL = PastelTableOf<PastelFile::AccPrmGl>;
using TACCPRD = PastelTableOf<PastelFile::AccPrd>;
using TACCSTKST = PastelTableOf<PastelFile::AccStkSt>;
using TAccstklk = PastelTableOf<PastelFile::AccStkLk>;
using TACCFCURR = PastelTableOf<PastelFile::AccFCurr>;
using TACCPRMTX = PastelTableOf<PastelFile::AccPrmTx>;
using TACCPRDQ = PastelTableOf<PastelFile::AccPrdQ>;
using TPastelUser = PastelTableOf<PastelFile::AccUser>;
using THistoryHeader = PastelTableOf<PastelFile::AccHistH>;
using THistoryLines = PastelTableOf<PastelFile::AccHistL>;
using TACCOI = PastelTableOf<PastelFile::AccOI>;
using TACCPRMDC = PastelTableOf<PastelFile::AccPrmDc>;
using TACCSTORE = PastelTableOf<PastelFile::AccStore>;
using TACCPRMST = PastelTableOf<PastelFile::AccPrmSt>;
using TACCSTKGRP = PastelTableOf<PastelFile::AccGrp>;
using TACCSale = PastelTableOf<PastelFile::AccSale>;
using TACCTDESC = PastelTableOf<PastelFile::AccTDesc>;
using TACCICAT = PastelTableOf<PastelFile::AccICat>;

} // namespace pastel
