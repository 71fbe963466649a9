#pragma once
// The process-wide Pastel state that every object of the server shares: the data version and
// company name of the company worked on, the status of the last open, and one table object per file.
#include "ledger_pastel/core/PastelClassu.h"

#include <QString>

#include <array>
#include <memory>

namespace pastel {

struct PastelState {
    QString PastelCompanyName;
    int32_t PastelDataVersion = 0;
    int16_t PastelLastStatus = 0;
    std::array<std::unique_ptr<PastelTable>, PastelFileCount> tables;
};

// The one state of the process.
PastelState& Pastel();

// The process-wide object of the file; nullptr when its open routine has not made one.
PastelTable* TableOf(PastelFile file);

} // namespace pastel
