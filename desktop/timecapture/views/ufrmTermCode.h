#pragma once
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

// "Term Codes": prompt-payment terms, each with its narrative.
class TfrmTermCode : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmTermCode(QWidget* parent = nullptr);
};

} // namespace desktop
