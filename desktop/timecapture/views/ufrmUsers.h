#pragma once
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

class TUserList;

// "Users / Employee Information ": the log-in users and employees of the company database.
class TfrmUsers : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmUsers(QWidget* parent = nullptr);

    void btnChangePasswordClick();
    void btnCommitClick();
    // "Create web user file..." (hidden): asks for the file and writes the web user lines.
    void btnWebFileClick();
    // The save dialog of the web user file; empty when cancelled.
    std::function<QString()> askWebFile;

private:
    TUserList& list();
};

} // namespace desktop
