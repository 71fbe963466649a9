/*
 * Turns a message request into a TaskMessage and hands it to the presenter currently installed.
 * ShowTaskMessage fills in a blank title, makes sure there is at least one button and resolves the
 * default button, so presenters need not repeat those rules. The current presenter and the
 * application title are globals; ScriptedTaskMessages swaps itself in and out through the same
 * setter that other presenters use.
 */
#include "maker/zynTaskDialog.h"

#include <QCoreApplication>
#include <QDebug>

namespace maker {

namespace {

// Headless programs have no window to show: the message goes to the log and nobody answers.
class LogPresenter : public TaskMessagePresenter {
public:
    int present(const TaskMessage& message) override
    {
        qInfo().noquote() << "[" + message.title + "]"
                          << (message.instruction.isEmpty() ? message.content
                                                            : message.instruction + " - " + message.content);
        return mrNone;
    }
};

LogPresenter g_logPresenter;
// Not owned: whoever installs a presenter must keep it alive until another takes its place.
TaskMessagePresenter* g_presenter = &g_logPresenter;
QString g_applicationTitle;

// The value of the preselected button: the requested one when a shown button returns it, else the first.
int ResolveDefaultButton(const QList<TaskButton>& shown, int requested)
{
    // For example, with Yes and No shown, a request for mrCancel matches neither and gives mrYes.
    for (const TaskButton& b : shown)
        if (b.result == requested)
            return requested;
    return shown.isEmpty() ? mrNone : shown.first().result;
}

} // namespace

QList<TaskButton> TaskButtonsOf(TCommonButtons buttons)
{
    // The order of this table is the layout order, and so it also decides which button becomes the
    // default when the requested one is not shown.
    static const TaskButton all[] = {
        {cbOK, mrOK, QStringLiteral("OK")},         {cbYes, mrYes, QStringLiteral("Yes")},
        {cbNo, mrNo, QStringLiteral("No")},         {cbCancel, mrCancel, QStringLiteral("Cancel")},
        {cbRetry, mrRetry, QStringLiteral("Retry")}, {cbClose, mrClose, QStringLiteral("Close")},
    };
    QList<TaskButton> shown;
    for (const TaskButton& b : all)
        if (buttons & b.button)
            shown.append(b);
    return shown;
}

void SetTaskMessagePresenter(TaskMessagePresenter* presenter)
{
    // Mapping null to the log presenter keeps g_presenter valid, so ShowTaskMessage can use it
    // without a check.
    g_presenter = presenter ? presenter : &g_logPresenter;
}

TaskMessagePresenter* CurrentTaskMessagePresenter()
{
    return g_presenter;
}

void SetApplicationTitle(const QString& title)
{
    g_applicationTitle = title;
}

QString ApplicationTitle()
{
    if (!g_applicationTitle.isEmpty())
        return g_applicationTitle;
    return QCoreApplication::applicationName();
}

int ShowTaskMessage(const QString& Title, const QString& Instruction, const QString& Content,
                    TCommonButtons CommonButtons, TTaskDialogIcon Icon, int DefaultButton)
{
    try {
        // A task dialog given no common button shows OK.
        const TCommonButtons buttons = (CommonButtons & (cbOK | cbYes | cbNo | cbCancel | cbRetry | cbClose))
                                           ? CommonButtons
                                           : TCommonButtons(cbOK);
        // Trimming only tests for blankness; a title with text keeps its blanks. The default is
        // resolved from the substituted button set, so it always names a button that is shown.
        TaskMessage message{Title.trimmed().isEmpty() ? ApplicationTitle() : Title,
                            Instruction,
                            Content,
                            buttons,
                            Icon,
                            ResolveDefaultButton(TaskButtonsOf(buttons), DefaultButton)};
        return g_presenter->present(message);
    } catch (...) {
        return mrNone; // a message that cannot be shown answers nothing; the callers treat it as no choice
    }
}

// The previous presenter is saved before this one is installed. Nested scripts must end in reverse
// order, or a destructor would reinstall one that is already gone.
ScriptedTaskMessages::ScriptedTaskMessages() : m_previous(CurrentTaskMessagePresenter())
{
    SetTaskMessagePresenter(this);
}

ScriptedTaskMessages::~ScriptedTaskMessages()
{
    SetTaskMessagePresenter(m_previous);
}

ScriptedTaskMessages& ScriptedTaskMessages::answer(int result)
{
    // Returning the object lets answers be chained in the order they will be given.
    m_answers.append(result);
    return *this;
}

int ScriptedTaskMessages::present(const TaskMessage& message)
{
    // Recorded before the queue is consulted, so a message without a prepared answer is still
    // listed.
    m_asked.append(message);
    return m_answers.isEmpty() ? mrNone : m_answers.takeFirst();
}

} // namespace maker
