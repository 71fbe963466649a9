#pragma once
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

// "Admin codes": the codes of admin entries.
class TfrmAdminCodes : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmAdminCodes(QWidget* parent = nullptr);
};

} // namespace desktop
