#pragma once
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

// "Rate Codes": the rate groups customers belong to.
class TfrmRateCodes : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmRateCodes(QWidget* parent = nullptr);
};

} // namespace desktop
