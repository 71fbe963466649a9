#pragma once
#include "desktop/core/views/MasterTableWindow.h"

class QLabel;

namespace desktop {

// "Term Codes": prompt-payment terms; the narrative of the focused term shows below the list.
class TfrmTermCode : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmTermCode(QWidget* parent = nullptr);
    QLabel* lblNarrative = nullptr;

private:
    void showNarrative();
};

} // namespace desktop
