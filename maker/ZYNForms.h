#pragma once
// The unit's routines for windows: focus movement, MDI activation, a message dialog with a chosen
// default button and the choice of the update folder.
#include <QString>

class QMdiArea;
class QWidget;

namespace maker {

// Moves the input focus to the next control of window once the current event is handled
// (Enter in a single-line editor behaves like Tab).
void PostNextControl(QWidget* window);

// Brings to the front the first MDI child whose form (object) name equals formName, ignoring case.
bool ActivateMDIChild(QMdiArea* mainArea, const QString& formName);

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4, mbRetry = 1u << 5,
    mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9, mbClose = 1u << 10,
};
using TMsgDlgButtons = unsigned;
enum TModalResult : int {
    mrNoneResult = 0, mrOk = 1, mrCancelResult = 2, mrAbort = 3, mrRetryResult = 4, mrIgnore = 5, mrYesResult = 6,
    mrNoResult = 7, mrCloseResult = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14,
};
// A modal message box whose button with the modal result defaultResult is the default and focused one.
int MessageDlgDefault(const QString& caption, const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                      int defaultResult);

// Asks for the folder that holds the update description; its path, or the empty text when none was chosen.
QString SelectUpdateFolder();

} // namespace maker
