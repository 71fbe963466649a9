#pragma once
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

// "Email Messages": the subject and body sent with each kind of e-mailed fee document. A child
// window of the main window; the body is edited in a pop-up; the information button lists the
// codes the sender replaces.
class TfrmEmailMsg : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmEmailMsg(QWidget* parent = nullptr);

    void deleteMessage();
    void showCodes();
};

} // namespace desktop
