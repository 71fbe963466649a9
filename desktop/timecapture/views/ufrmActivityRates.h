#pragma once
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

// "Activity Rates": the rates of each activity code per rate group.
class TfrmActivityRates : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmActivityRates(QWidget* parent = nullptr);
};

} // namespace desktop
