#pragma once
// Detection of a company folder's data version, and the open and close routines of the
// process-wide table objects. Callers open the files they need, work through the objects
// (TableOf) and close them again.
#include "components/btrieve/FileNameCase.h"
#include "ledger_pastel/core/PastelDefineu.h"

#include <QString>

namespace pastel {

struct DetectedVersion {
    int version = -1;
    QString companyName;
};

// The data version of the company folder (1-9, 17-20; 99 for a payroll data set; -1 when
// "accprmgl.dat" cannot be opened, with the name "Error opening Pastel Data") and the company's
// name. Works on objects of its own; the process-wide objects are left alone.
DetectedVersion GetPastelDataVersion(const QString& companyPath);

// The file's path in the company folder.
QString PastelFilePath(const QString& companyPath, PastelFile file);

// One reading of the company folder serves what a member looks for there while this lives: the
// payroll and version markers and the names of the files it opens. With openOnFirstUse, an open
// routine leaves the open of a file whose last open succeeded, and which has not changed since in
// any way that could make the open fail (its stamp: no write, owner name, permission change,
// replacement or removal; and the same owner name given), to the member's first use of the object
// (TableOf): a file the member does not use costs a look at its stamp, one it uses is opened then,
// so that its record manager sees it as it stands. OpenFailedOnFirstUse says when such an open did
// not succeed.
class CompanyFolderLook {
public:
    CompanyFolderLook(const QString& companyPath, bool openOnFirstUse);
    ~CompanyFolderLook();
    CompanyFolderLook(const CompanyFolderLook&) = delete;
    CompanyFolderLook& operator=(const CompanyFolderLook&) = delete;

    const QString& companyPath() const { return m_companyPath; }
    const components::FolderListing& folder() const { return m_folder; }
    bool opensOnFirstUse() const { return m_openOnFirstUse; }

private:
    QString m_companyPath;
    components::FolderListing m_folder;
    bool m_openOnFirstUse;
    const CompanyFolderLook* m_outer;
};

// Makes the open that an open routine left for the object's first use; on failure the object
// stays unopened and PastelLastStatus holds the status.
void OpenOnFirstUse(PastelTable& table);
// A file of the process-wide objects whose open left for its first use did not succeed.
bool OpenFailedOnFirstUse();

// Opens one file as the process-wide object of its kind: an object still open from before is
// closed first. True when the open gave status 0; PastelLastStatus holds the status.
bool OpenPastelFile(const QString& companyPath, PastelFile file, int dataVersion);
// Closes and frees the process-wide object of the file; nothing when there is none.
void ClosePastelFile(PastelFile file);

bool OpenAccPrmSy(const QString& companyPath, int16_t dataVersion);
bool OpenAccMasd(const QString& companyPath, int16_t dataVersion);
bool OpenAccDeliv(const QString& companyPath, int16_t dataVersion);
bool OpenAccMasc(const QString& companyPath, int16_t dataVersion);
bool OpenAccMas(const QString& companyPath, int16_t dataVersion);
bool OpenAccPrmGl(const QString& companyPath, int16_t dataVersion);
// Items, then (from version 2, each only when everything before opened) stock and store links.
bool OpenAccPrd(const QString& companyPath, int16_t dataVersion);
bool OpenAccFCurr(const QString& companyPath, int16_t dataVersion);
bool OpenAccPrmTx(const QString& companyPath, int16_t dataVersion);
bool OpenAccPrdQ(const QString& companyPath, int16_t dataVersion);
bool OpenAccUser(const QString& companyPath, int16_t dataVersion);
// Document headers, then the lines when the headers opened.
bool OpenAccHist(const QString& companyPath, int16_t dataVersion);
bool OpenAccOI(const QString& companyPath, int16_t dataVersion);
bool OpenAccPrmDc(const QString& companyPath, int16_t dataVersion);
bool OpenAccStore(const QString& companyPath, int16_t dataVersion);
// Also reads the first (only) record.
bool OpenAccPrmSt(const QString& companyPath, int16_t dataVersion);
bool OpenAccGrp(const QString& companyPath, int16_t dataVersion);
bool OpenAccSale(const QString& companyPath, int16_t dataVersion);
// Opens with the owner name of the settings.
bool OpenAccTDesc(const QString& companyPath, int16_t dataVersion);
// True without opening for a process data version 1 or a folder without "accicat.dat".
bool OpenAccICat(const QString& companyPath, int16_t dataVersion);

void CloseAccPrmSy();
void CloseAccMasd();
void CloseAccDeliv();
void CloseAccMasc();
void CloseAccMas();
void CloseAccPrmGl();
void CloseAccPrd();
void CloseAccFCurr();
void CloseAccPrmTx();
void CloseAccPrdQ();
void CloseAccUser();
void CloseAccHist();
void CloseAccOI();
void CloseAccPrmDc();
void CloseAccStore();
void CloseAccPrmSt();
void CloseAccGrp();
void CloseAccSale();
void CloseAccTDesc();
void CloseAccICat();

} // namespace pastel
