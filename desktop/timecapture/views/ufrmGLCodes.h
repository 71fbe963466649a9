#pragma once
#include "desktop/timecapture/views/ufrmaccProduct.h"

namespace desktop {

// "General Ledger Codes": the ledger's GL accounts.
class TfrmGLCodes : public TLedgerCodeWindow {
    Q_OBJECT
public:
    explicit TfrmGLCodes(QWidget* parent = nullptr);
};

} // namespace desktop
