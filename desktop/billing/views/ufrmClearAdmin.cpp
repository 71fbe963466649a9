/*
 * Asks for a date range and a confirmation, then has EntryClearing clear the admin time of that
 * range and reports how it ended. btnStartClick handles the question, the buttons and the wait
 * cursor, while clear() does the work and shows the result. clear() turns standard exceptions into
 * a message and returns normally, and btnStartClick relies on this to restore the cursor and
 * buttons.
 */
#include "desktop/billing/views/ufrmClearAdmin.h"
#include "desktop/billing/views/ClearDates.h"

#include "desktop/billing/RunMessages.h"
#include "desktop/core/ufbData.h"
#include "platform/ui/ChildWindow.h"

#include "maker/zynTaskDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TfrmClearAdmin::TfrmClearAdmin(QWidget* parent) : ChildForm(parent), m_clearing(fbData())
{
    setObjectName(QStringLiteral("frmClearAdmin"));
    setWindowTitle(QStringLiteral("Clear Admin entries"));

    auto* explanation = new QLabel(QStringLiteral("This function will clear the captured admin time between the dates specified. Enter "
                                                  "the from and to date and press the [start] button to clear the Admin timesheet "
                                                  "entries."),
                                   this);
    explanation->setWordWrap(true);
    edtDateStart = monthDateEdit(this, false);
    edtDateEnd = monthDateEdit(this, true);
    btnStart = new QPushButton(QStringLiteral("&Start Clear..."), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    // Keeps Enter in a date editor from pressing a button, above all the one that starts the
    // clearing.
    for (QPushButton* b : {btnStart, btnClose})
        b->setAutoDefault(false);

    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("From: "), this));
    dates->addWidget(edtDateStart);
    dates->addWidget(new QLabel(QStringLiteral("to"), this));
    dates->addWidget(edtDateEnd);
    dates->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(dates);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 200);

    connect(btnStart, &QPushButton::clicked, this, &TfrmClearAdmin::btnStartClick);
    // The close request goes to the frame that ChildFrame finds for this window, not to the form
    // itself.
    connect(btnClose, &QPushButton::clicked, this, [this] { platform::ui::ChildFrame(this)->close(); });
}

void TfrmClearAdmin::btnStartClick()
{
    // Any answer but yes leaves before a button or the cursor has been touched, so there is
    // nothing to undo.
    if (!AskYes(QStringLiteral("Clear Admin Time Entries"),
                QStringLiteral("This will clear (not delete) the admin entries, from the users time sheets") + kTwoLines
                    + QStringLiteral("Would you like to run this now, for the selected date range")))
        return;
    btnStart->setEnabled(false);
    btnClose->setEnabled(false);
    // Paired with the restore after clear(); a return added between the two would leave the wait
    // cursor on and both buttons disabled.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    clear();
    QApplication::restoreOverrideCursor();
    btnStart->setEnabled(true);
    btnClose->setEnabled(true);
}

void TfrmClearAdmin::clear()
{
    try {
        m_clearing.ClearAdmin(edtDateStart->date(), edtDateEnd->date());
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), FailureText(e), maker::cbOK, maker::tiError, 0);
        // Leaves here so that a failed clearing is not followed by the "Complete" message.
        return;
    }
    maker::ShowTaskMessage(QString(), QStringLiteral("Complete"), QStringLiteral("Admin times have been cleared for the selected date range"),
                           maker::cbOK, maker::tiInformation, 0);
}

} // namespace desktop
