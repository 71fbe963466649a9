#pragma once
// The process-wide Pastel state that every object of the server shares: the data version and
// company name of the company worked on, the status of the last open, the user documents are made
// for, and one table object per file.
#include "ledger_pastel/core/PastelClassu.h"
#include "maker/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace pastel {

class CompanyFolderLook;

struct PastelState {
    QString PastelCompanyName;
    int32_t PastelDataVersion = 0;
    int16_t PastelLastStatus = 0;
    // The Pastel user on whose behalf documents are made, and whether the company numbers
    // documents for all users together; set by the document members before they take a number.
    uint8_t PastelUserID = 0;
    bool SharedNumbering = false;
    std::array<std::unique_ptr<PastelTable>, PastelFileCount> tables;
    // The company folder as the running member read it (PastelComp.h).
    const CompanyFolderLook* folderLook = nullptr;
    // Each file's last open that succeeded on a file written long enough before it: its path, the
    // file as it stood just before that open and the owner name the open gave.
    struct KeptOpen {
        QString path;
        std::optional<maker::FileStamp> stamp;
        QByteArray owner;
    };
    std::array<KeptOpen, PastelFileCount> keptOpens;
};

// The one state of the process.
PastelState& Pastel();

// The process-wide object of the file; nullptr when its open routine has not made one. An object
// whose open was left for its first use is opened here.
PastelTable* TableOf(PastelFile file);

} // namespace pastel
