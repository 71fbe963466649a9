#pragma once
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

// "Activity Codes": activity codes with their ledger link, tax code and bill type.
class TfrmActivityCodes : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmActivityCodes(QWidget* parent = nullptr);
};

} // namespace desktop
