#pragma once
#include <QList>
#include <QString>

namespace maker {

enum TCommonButton : unsigned { cbOK = 1u << 0, cbYes = 1u << 1, cbNo = 1u << 2, cbCancel = 1u << 3, cbRetry = 1u << 4, cbClose = 1u << 5 };
using TCommonButtons = unsigned;
enum TTaskDialogIcon { tiBlank, tiWarning, tiQuestion, tiError, tiInformation, tiNotUsed, tiShield };

// Result values of the common buttons.
enum TaskResult : int { mrNone = 0, mrOK = 1, mrCancel = 2, mrRetry = 4, mrYes = 6, mrNo = 7, mrClose = 8 };

// The message routine; returns the pressed button's value (1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No, 8 Close) or 0.
int ShowTaskMessage(const QString& Title, const QString& Instruction, const QString& Content,
                    TCommonButtons CommonButtons, TTaskDialogIcon Icon, int DefaultButton);

// What a presenter is given after the routine applied its rules (title filled in, default button resolved).
struct TaskMessage {
    QString title, instruction, content;
    TCommonButtons buttons;
    TTaskDialogIcon icon;
    int defaultButton;
};

class TaskMessagePresenter {
public:
    virtual ~TaskMessagePresenter() = default;
    virtual int present(const TaskMessage&) = 0;
};

void SetTaskMessagePresenter(TaskMessagePresenter* presenter); // nullptr: the headless presenter, which logs and returns 0
TaskMessagePresenter* CurrentTaskMessagePresenter();           // never nullptr
void SetApplicationTitle(const QString& title);                 // the title a blank Title falls back to
QString ApplicationTitle();

// The shown buttons in the order the dialog lays them out, with their result values.
struct TaskButton {
    TCommonButton button;
    int result;
    QString caption;
};
QList<TaskButton> TaskButtonsOf(TCommonButtons buttons);

// For tests: installs itself for its lifetime, answers from a queue (0 once the queue is empty)
// and records every message it was asked to show.
class ScriptedTaskMessages : public TaskMessagePresenter {
public:
    ScriptedTaskMessages();
    ~ScriptedTaskMessages() override;
    ScriptedTaskMessages(const ScriptedTaskMessages&) = delete;
    ScriptedTaskMessages& operator=(const ScriptedTaskMessages&) = delete;

    ScriptedTaskMessages& answer(int result);
    QList<TaskMessage> asked() const { return m_asked; }
    int pendingAnswers() const { return m_answers.size(); }

    int present(const TaskMessage& message) override;

private:
    TaskMessagePresenter* m_previous;
    QList<int> m_answers;
    QList<TaskMessage> m_asked;
};

} // namespace maker
