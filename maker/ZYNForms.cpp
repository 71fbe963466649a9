/*
 * Moves the keyboard focus, brings MDI children forward and shows message and folder dialogs.
 * PostNextControl queues FocusNextChild for the event loop; MessageDlgDefault builds its box from
 * kDialogButtons and IconOf and translates the button clicked back into a result code.
 */
#include "maker/ZYNForms.h"
#include "maker/FolderDialog.h"
#include "maker/ZYNFiles.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace maker {

namespace {

void FocusNextChild(QWidget* window)
{
    QWidget* start = window->focusWidget() ? window->focusWidget() : window;
    // The focus chain is a ring, so coming back to the start means that no other control
    // qualifies, and the focus stays put. It can also run through widgets outside this window,
    // hence the ancestor test.
    for (QWidget* next = start->nextInFocusChain(); next && next != start; next = next->nextInFocusChain()) {
        if (window->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(window)
            && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

struct DialogButton {
    TMsgDlgBtn button;
    QMessageBox::StandardButton standard;
    int result;
};

// Links each button flag to Qt's button and to the result returned. A flag without a row here adds
// no button; NoButton marks the one that is built by hand.
const DialogButton kDialogButtons[] = {
    {mbYes, QMessageBox::Yes, mrYesResult},          {mbNo, QMessageBox::No, mrNoResult},
    {mbOK, QMessageBox::Ok, mrOk},                   {mbCancel, QMessageBox::Cancel, mrCancelResult},
    {mbAbort, QMessageBox::Abort, mrAbort},          {mbRetry, QMessageBox::Retry, mrRetryResult},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},       {mbAll, QMessageBox::NoButton, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbClose, QMessageBox::Close, mrCloseResult},
};

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void PostNextControl(QWidget* window)
{
    // Queued so that the focus moves after the current event has been handled. The window may be
    // deleted before then, which the QPointer shows.
    QMetaObject::invokeMethod(
        window, [target = QPointer<QWidget>(window)] {
            if (target)
                FocusNextChild(target);
        },
        Qt::QueuedConnection);
}

bool ActivateMDIChild(QMdiArea* mainArea, const QString& formName)
{
    for (QMdiSubWindow* sub : mainArea->subWindowList()) {
        // The name compared is that of the form inside the frame, or of the frame itself when it
        // is empty.
        const QWidget* form = sub->widget() ? sub->widget() : sub;
        if (form->objectName().compare(formName, Qt::CaseInsensitive) == 0) {
            mainArea->setActiveSubWindow(sub);
            sub->raise();
            return true;
        }
    }
    return false;
}

int MessageDlgDefault(const QString& caption, const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                      int defaultResult)
{
    QMessageBox box(IconOf(type), caption, message);
    // Keeps Qt from reading a message that contains "<" as rich text.
    box.setTextFormat(Qt::PlainText);
    QHash<QAbstractButton*, int> results;
    for (const DialogButton& b : kDialogButtons) {
        if (!(buttons & b.button))
            continue;
        // "All" has no standard button of its own.
        QPushButton* push = b.standard == QMessageBox::NoButton ? box.addButton(QStringLiteral("&All"), QMessageBox::YesRole)
                                                                : box.addButton(b.standard);
        results.insert(push, b.result);
        if (b.result == defaultResult)
            box.setDefaultButton(push);
    }
    box.exec();
    // A button that is not in the map counts as cancel, such as the OK that Qt adds when no button
    // was asked for.
    return results.value(box.clickedButton(), mrCancelResult);
}

QString SelectUpdateFolder()
{
    TFolderDialog dialog;
    dialog.Title = QStringLiteral("Please select folder containing update information");
    dialog.Caption = QStringLiteral("ZYN Auto update process");
    dialog.Options = fdoStatusText | fdoNewDialogStyle | fdoNoNewFolderButton | fdoShareable;
    dialog.DialogPosition = fdpScreenCenter;
    // Empty when the user cancels, else an absolute path.
    return dialog.Execute() ? PathToUNC(dialog.Directory) : QString();
}

} // namespace maker
