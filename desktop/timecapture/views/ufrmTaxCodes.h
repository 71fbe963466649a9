#pragma once
#include "desktop/timecapture/views/ufrmaccProduct.h"

namespace desktop {

// "Tax/VAT Codes": the tax codes with their validity; closing checks that one is the default.
class TfrmTaxCodes : public TLedgerCodeWindow {
    Q_OBJECT
public:
    explicit TfrmTaxCodes(QWidget* parent = nullptr);

protected:
    void beforeClose() override;
};

} // namespace desktop
