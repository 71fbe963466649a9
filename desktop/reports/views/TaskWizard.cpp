/*
 * Leads the user through six pages to a scheduled report task, and offers dialogs for its email
 * details and its further properties. The task is created when the name page is left, not at the
 * end; later pages only change it, and m_task tells whether it exists. Next and Back choose the
 * page, showPage switches to it, and UpdateButtons enables Next according to the page's input. The
 * trigger is read from the controls afresh each time it is needed. When the wizard closes, done
 * copies the destination and email choices to the shared TaskOptions, and ExecuteNewTaskWizard
 * hands the finished task to the caller.
 */
#include "desktop/reports/views/TaskWizard.h"

#include "components/taskscheduler/TTaskItem.h"
#include "components/taskscheduler/TTaskScheduler.h"
#include "desktop/core/CoreSettings.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "scheduledreports/TaskOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace desktop {

namespace {

QLabel* wrapped(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QLineEdit* readOnly()
{
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    return edit;
}

// Enter in a single-line box moves to the next control.
void EnterMovesOn(QLineEdit* edit, QWidget* window)
{
    // The tab focus reason makes the next line edit select its text, as the Tab key would.
    QObject::connect(edit, &QLineEdit::returnPressed, window, [edit] { edit->nextInFocusChain()->setFocus(Qt::TabFocusReason); });
}

} // namespace

TfrmTaskEmail::TfrmTaskEmail(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTaskEmail"));
    setWindowTitle(QStringLiteral("Details for Email"));
    auto* form = new QFormLayout(this);
    // The pairs hold the addresses of the member pointers, so the loop both creates each box and
    // stores it in its member.
    for (auto [edit, caption] : {std::pair{&edtSender, "Sender:"}, {&edtFrom, "From:"}, {&edtTo, "To:"}, {&edtCc, "cc:"},
                                 {&edtBcc, "bcc:"}, {&edtSubject, "S&ubject:"}}) {
        *edit = new QLineEdit;
        EnterMovesOn(*edit, this);
        form->addRow(QString::fromLatin1(caption), *edit);
    }
    edtMessage = new QPlainTextEdit;
    form->addRow(QStringLiteral("Message:"), edtMessage);
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton(QStringLiteral("&Accept"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    accept->setAutoDefault(false);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    resize(460, 380);
}

TNewTaskWizard::TNewTaskWizard(components::TTaskScheduler& scheduler, QWidget* parent)
    : QDialog(parent), m_scheduler(scheduler), m_sharedFolder(maker::FixTrailingBackslash(GetSharedReportFolder(), 0))
{
    setObjectName(QStringLiteral("NewTaskWizard"));
    setWindowTitle(QStringLiteral("Scheduled task wizard"));
    // Seven slots, in this order: sender, from, to, cc, bcc, subject, message. destinationClicked
    // and done address them by number, so the order must stay the same in all three places.
    for (int i = 0; i < 7; ++i)
        m_email << QString();
    auto* layout = new QVBoxLayout(this);
    pages = new QStackedWidget;
    // The order here must match the Page values, because CurrentPage casts the stack index to Page
    // and showPage uses a Page as the index.
    for (QWidget* page : {startPage(), customDataPage(), taskNamePage(), triggerPage(), accountPage(), finishPage()})
        pages->addWidget(page);
    layout->addWidget(pages);
    auto* buttons = new QHBoxLayout;
    btnBack = new QPushButton(QStringLiteral("< &Back"));
    btnNext = new QPushButton(QStringLiteral("&Next >"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addStretch();
    for (QPushButton* b : {btnBack, btnNext, btnCancel}) {
        // Without this, Enter in a text box would press one of the buttons, since push buttons in
        // a dialog become default buttons by themselves.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnBack, &QPushButton::clicked, this, &TNewTaskWizard::Back);
    connect(btnNext, &QPushButton::clicked, this, &TNewTaskWizard::Next);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The boxes are filled only now because setting the task name fires textChanged, which calls
    // UpdateButtons, and that needs the three buttons to exist.
    edtApplication->setText(ReportRunnerPath());
    edtReport->setText(WizardReportPath(scheduledreports::ScheduledReportFile, m_sharedFolder));
    edtCreator->setText(maker::ApplicationTitle());
    edtTaskName->setText(TaskNameOfTitle(scheduledreports::ScheduledReportTitle));
    // The textChanged handler normally does this too, but it does not fire if the name stays
    // empty, so the parameters are set here in any case.
    edtParameters->setText(TaskParametersOf(edtTaskName->text()));
    // The combo box was filled before its signal was connected, so the caption and the default
    // destination have to be set once by hand.
    destinationChanged(0);
    showPage(pgStart);
    resize(560, 400);
}

QWidget* TNewTaskWizard::startPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapped(QStringLiteral("This wizard helps you to schedule a task for %1.").arg(maker::ApplicationTitle())));
    layout->addWidget(wrapped(QStringLiteral("Click Next to continue.")));
    layout->addWidget(wrapped(QStringLiteral("You select the program you want the schedule service (zynschedd) to run, and then schedule it for a "
                                         "convenient time.")));
    layout->addStretch();
    return page;
}

QWidget* TNewTaskWizard::customDataPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    edtApplication = readOnly();
    edtParameters = readOnly();
    edtCreator = readOnly();
    edtReport = readOnly();
    form->addRow(QStringLiteral("&Application:"), edtApplication);
    form->addRow(QStringLiteral("&Parameters:"), edtParameters);
    form->addRow(QStringLiteral("&Creator:"), edtCreator);
    form->addRow(QStringLiteral("Report:"), edtReport);
    cbDestination = new QComboBox;
    cbDestination->addItems({QStringLiteral("Printer"), QStringLiteral("PDF"), QStringLiteral("PDF - email via SMTP")});
    form->addRow(QStringLiteral("Destination:"), cbDestination);
    lblDestination = new QLabel;
    btnDestination = new QPushButton;
    btnDestination->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(lblDestination, 1);
    row->addWidget(btnDestination);
    form->addRow(row);
    // Connected after the items were added: adding the first item moves the index from -1 to 0,
    // and the handler must not run before the label and the button exist.
    connect(cbDestination, &QComboBox::currentIndexChanged, this, &TNewTaskWizard::destinationChanged);
    connect(btnDestination, &QPushButton::clicked, this, &TNewTaskWizard::destinationClicked);
    return page;
}

QWidget* TNewTaskWizard::taskNamePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    QLabel* prompt = wrapped(QStringLiteral("&Type a name for this task.  The task name can be the same name as the program name."));
    layout->addWidget(prompt);
    edtTaskName = new QLineEdit;
    prompt->setBuddy(edtTaskName); // Alt+T reaches the box; the "&" marks the key, it is not shown
    layout->addWidget(edtTaskName);
    layout->addWidget(new QLabel(QStringLiteral("Perform this task:")));
    auto* group = new QButtonGroup(page);
    // The trigger type serves both as index into rbTrigger and as button id. No button is checked
    // at first, so Next stays disabled on this page until the user picks one. The
    // monthly-by-weekday type has no button here; chosenTriggerType derives it from the monthly
    // panel.
    for (auto [type, caption] : {std::pair{wtOnce, "One-time only"}, {wtDaily, "Daily"}, {wtWeekly, "Weekly"},
                                 {wtMonthly, "Monthly"}, {wtAtStart, "When my computer starts"}, {wtAtLogon, "When I log on"}}) {
        rbTrigger[type] = new QRadioButton(QString::fromLatin1(caption));
        group->addButton(rbTrigger[type], type);
        layout->addWidget(rbTrigger[type]);
        connect(rbTrigger[type], &QRadioButton::toggled, this, &TNewTaskWizard::UpdateButtons);
    }
    layout->addStretch();
    // The parameters carry the task name, so the read-only box on the earlier page follows each
    // change; createTask later reads it from there.
    connect(edtTaskName, &QLineEdit::textChanged, this, [this](const QString& name) {
        edtParameters->setText(TaskParametersOf(name));
        UpdateButtons();
    });
    return page;
}

QWidget* TNewTaskWizard::triggerPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QFormLayout;
    // The time stands above the panels because the dated, weekly and monthly triggers share it.
    // The panels are added in the order 0 dated, 1 weekly, 2 monthly, and Next selects them by
    // these numbers.
    edtTime = new QTimeEdit(QTime::currentTime());
    top->addRow(QStringLiteral("Start &time:"), edtTime);
    layout->addLayout(top);
    panels = new QStackedWidget;
    layout->addWidget(panels);

    // once and daily
    auto* dated = new QWidget;
    auto* datedForm = new QFormLayout(dated);
    edtDate = new QDateEdit(QDate::currentDate());
    edtDate->setCalendarPopup(true);
    datedForm->addRow(QStringLiteral("Start &date:"), edtDate);
    // the repetition of a daily trigger; a one-time trigger has only its time and date
    grpEveryDay = new QWidget;
    auto* everyForm = new QFormLayout(grpEveryDay);
    everyForm->setContentsMargins(0, 0, 0, 0);
    rbEveryDay = new QRadioButton(QStringLiteral("Every d&ay"));
    rbEveryNDays = new QRadioButton(QStringLiteral("&Every"));
    edtEveryDays = new QSpinBox;
    edtEveryDays->setRange(1, 365);
    auto* everyRow = new QHBoxLayout;
    everyRow->addWidget(rbEveryNDays);
    everyRow->addWidget(edtEveryDays);
    auto* daysLabel = new QLabel(QStringLiteral("days"));
    everyRow->addWidget(daysLabel);
    everyForm->addRow(rbEveryDay);
    everyForm->addRow(everyRow);
    datedForm->addRow(grpEveryDay);
    rbEveryDay->setChecked(true);
    // Watching only the second radio button is enough, because the two are exclusive and one
    // change always toggles it. The direct call below sets the first state, as no signal has fired
    // yet.
    const auto enableEvery = [this, daysLabel] {
        edtEveryDays->setEnabled(rbEveryNDays->isChecked());
        daysLabel->setEnabled(rbEveryNDays->isChecked());
    };
    connect(rbEveryNDays, &QRadioButton::toggled, this, enableEvery);
    enableEvery();
    panels->addWidget(dated);

    // weekly
    auto* weekly = new QWidget;
    auto* weeklyLayout = new QVBoxLayout(weekly);
    auto* weeksRow = new QHBoxLayout;
    edtEveryWeeks = new QSpinBox;
    edtEveryWeeks->setRange(1, 52);
    weeksRow->addWidget(new QLabel(QStringLiteral("Every")));
    weeksRow->addWidget(edtEveryWeeks);
    weeksRow->addWidget(new QLabel(QStringLiteral("weeks")));
    weeksRow->addStretch();
    weeklyLayout->addLayout(weeksRow);
    weeklyLayout->addWidget(new QLabel(QStringLiteral("Select the week day below:")));
    auto* days = new QHBoxLayout;
    // Sunday comes first, so Sunday is 0 and Saturday 6. The weekly check boxes and the monthly
    // weekday list both use this numbering, and trigger passes it on as bit number and as index.
    const char* const dayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int d = 0; d < 7; ++d) {
        cbWeekDay[d] = new QCheckBox(QString::fromLatin1(dayNames[d]));
        days->addWidget(cbWeekDay[d]);
        connect(cbWeekDay[d], &QCheckBox::toggled, this, &TNewTaskWizard::UpdateButtons);
    }
    weeklyLayout->addLayout(days);
    weeklyLayout->addStretch();
    panels->addWidget(weekly);

    // monthly, by day number or by weekday
    auto* monthly = new QWidget;
    auto* monthlyLayout = new QVBoxLayout(monthly);
    auto* dayRow = new QHBoxLayout;
    rbMonthDay = new QRadioButton(QStringLiteral("&Day"));
    edtMonthDay = new QSpinBox;
    edtMonthDay->setRange(1, 31);
    dayRow->addWidget(rbMonthDay);
    dayRow->addWidget(edtMonthDay);
    dayRow->addWidget(new QLabel(QStringLiteral("of the month(s):")));
    dayRow->addStretch();
    auto* theRow = new QHBoxLayout;
    rbMonthThe = new QRadioButton(QStringLiteral("T&he"));
    cbWhichWeek = new QComboBox;
    cbWhichWeek->addItems({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third"), QStringLiteral("Forth"),
                           QStringLiteral("Last")});
    cbWeekDayName = new QComboBox;
    for (const char* name : dayNames)
        cbWeekDayName->addItem(QString::fromLatin1(name));
    // Filling a combo box selects its first item; -1 shows both lists empty until the user
    // chooses.
    cbWhichWeek->setCurrentIndex(-1);
    cbWeekDayName->setCurrentIndex(-1);
    theRow->addWidget(rbMonthThe);
    theRow->addWidget(cbWhichWeek);
    theRow->addWidget(cbWeekDayName);
    theRow->addStretch();
    monthlyLayout->addLayout(dayRow);
    monthlyLayout->addLayout(theRow);
    rbMonthDay->setChecked(true);
    // Only the controls of the chosen monthly form can be edited: the day number, or the week and
    // the weekday.
    const auto enableMonthly = [this] {
        edtMonthDay->setEnabled(rbMonthDay->isChecked());
        cbWhichWeek->setEnabled(rbMonthThe->isChecked());
        cbWeekDayName->setEnabled(rbMonthThe->isChecked());
    };
    connect(rbMonthThe, &QRadioButton::toggled, this, enableMonthly);
    enableMonthly();
    auto* months = new QGridLayout;
    // monthName counts from 1, the boxes from 0. They stand in two rows of six: August is m = 7,
    // so row 7 / 6 = 1 and column 7 % 6 = 1. The names are English whatever the system language
    // is.
    for (int m = 0; m < 12; ++m) {
        cbMonth[m] = new QCheckBox(QLocale(QLocale::English).monthName(m + 1, QLocale::ShortFormat));
        months->addWidget(cbMonth[m], m / 6, m % 6);
        connect(cbMonth[m], &QCheckBox::toggled, this, &TNewTaskWizard::UpdateButtons);
    }
    monthlyLayout->addLayout(months);
    monthlyLayout->addStretch();
    panels->addWidget(monthly);
    return page;
}

QWidget* TNewTaskWizard::accountPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(wrapped(QStringLiteral("Enter the name and password of a user.  The task will run as if it was started by that user.")));
    // Starts with the current user's name. The text signals are connected further down, so this
    // first text does not call UpdateButtons, whose buttons do not exist yet.
    edtUserName = new QLineEdit(maker::GetWindowsUserName());
    edtPassword = new QLineEdit;
    edtConfirm = new QLineEdit;
    for (QLineEdit* p : {edtPassword, edtConfirm})
        p->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Enter the user n&ame:"), edtUserName);
    form->addRow(QStringLiteral("Enter the &password:"), edtPassword);
    form->addRow(QStringLiteral("&Confirm password:"), edtConfirm);
    for (QLineEdit* e : {edtUserName, edtPassword, edtConfirm})
        connect(e, &QLineEdit::textChanged, this, &TNewTaskWizard::UpdateButtons);
    return page;
}

QWidget* TNewTaskWizard::finishPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("You have successfully scheduled the following task:")));
    // This label and the schedule label stay empty here; fillFinish writes them whenever the page
    // is shown and after the advanced dialog.
    lblTaskName = new QLabel;
    layout->addWidget(lblTaskName);
    layout->addWidget(new QLabel(QStringLiteral("The schedule service (zynschedd) will perform this task:")));
    lblSchedule = new QLabel;
    lblSchedule->setWordWrap(true);
    layout->addWidget(lblSchedule);
    layout->addWidget(new QLabel(QStringLiteral("Click Finish to add this task to your schedule.")));
    layout->addWidget(new QLabel(QStringLiteral("Click Advanced to set up additional properties for this task.")));
    btnAdvanced = new QPushButton(QStringLiteral("&Advanced..."));
    btnAdvanced->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(btnAdvanced);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    connect(btnAdvanced, &QPushButton::clicked, this, &TNewTaskWizard::showAdvanced);
    return page;
}

// The dialog works on a copy of the task's properties, and the task changes only if the user
// accepts. The page is filled again afterwards because the start time or date, and so the trigger
// text, may be different.
void TNewTaskWizard::showAdvanced()
{
    if (!m_task)
        return;
    TfrmTaskProperties properties(*m_task, QStringLiteral("%1 Properties").arg(m_task->Name()), this);
    if (properties.exec() == QDialog::Accepted)
        ApplyTaskProperties(*m_task, properties.Properties());
    fillFinish();
}

// Edits a snapshot taken when the dialog is built and never writes to the task itself. The caller
// fetches the result through Properties after acceptance and applies it, so cancelling needs no
// undo.
TfrmTaskProperties::TfrmTaskProperties(components::TTaskItem& task, const QString& caption, QWidget* parent)
    : QDialog(parent), m_properties(ReadTaskProperties(task))
{
    setObjectName(QStringLiteral("frmTaskProperties"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs);

    auto* schedule = new QWidget;
    auto* scheduleForm = new QFormLayout(schedule);
    // The text describes the trigger as it was when the dialog opened and does not follow edits in
    // the boxes below.
    lblSchedule = wrapped(task.TriggerString());
    scheduleForm->addRow(lblSchedule);
    edtStartTime = new QTimeEdit(m_properties.startTime);
    edtStartTime->setDisplayFormat(QStringLiteral("HH:mm"));
    edtStartDate = new QDateEdit(m_properties.startDate);
    edtStartDate->setCalendarPopup(true);
    scheduleForm->addRow(QStringLiteral("Start &time:"), edtStartTime);
    scheduleForm->addRow(QStringLiteral("Start &date:"), edtStartDate);
    // A task without a trigger has no start to change, so both boxes are then shown disabled.
    for (QWidget* w : {static_cast<QWidget*>(edtStartTime), static_cast<QWidget*>(edtStartDate)})
        w->setEnabled(m_properties.hasTrigger);
    tabs->addTab(schedule, QStringLiteral("Schedule"));

    auto* settings = new QWidget;
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addWidget(new QLabel(QStringLiteral("Scheduled Task Completed")));
    chkStopAfter = new QCheckBox(QStringLiteral("&Stop the task if it runs for:"));
    chkStopAfter->setChecked(m_properties.stopLongRuns);
    edtStopHours = new QSpinBox;
    edtStopHours->setRange(0, 999);
    // The limit is kept in minutes and shown in two boxes: 135 becomes 135 / 60 = 2 hours and 135
    // % 60 = 15 minutes. Properties puts them together again.
    edtStopHours->setValue(m_properties.stopAfterMinutes / 60);
    edtStopMinutes = new QSpinBox;
    edtStopMinutes->setRange(0, 59);
    edtStopMinutes->setValue(m_properties.stopAfterMinutes % 60);
    auto* stopRow = new QHBoxLayout;
    stopRow->addWidget(chkStopAfter);
    stopRow->addWidget(edtStopHours);
    stopRow->addWidget(new QLabel(QStringLiteral("hour(s)")));
    stopRow->addWidget(edtStopMinutes);
    stopRow->addWidget(new QLabel(QStringLiteral("minute(s).")));
    stopRow->addStretch();
    settingsLayout->addLayout(stopRow);
    settingsLayout->addStretch();
    const auto enableStop = [this] {
        edtStopHours->setEnabled(chkStopAfter->isChecked());
        edtStopMinutes->setEnabled(chkStopAfter->isChecked());
    };
    connect(chkStopAfter, &QCheckBox::toggled, this, enableStop);
    enableStop();
    tabs->addTab(settings, QStringLiteral("Settings"));

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Starts from the snapshot so that values without a control, such as hasTrigger, pass through
// unchanged. The limit is returned even when the check box is off; 2 hours and 15 minutes give 2 *
// 60 + 15 = 135.
TaskProperties TfrmTaskProperties::Properties() const
{
    TaskProperties p = m_properties;
    p.startTime = edtStartTime->time();
    p.startDate = edtStartDate->date();
    p.stopLongRuns = chkStopAfter->isChecked();
    p.stopAfterMinutes = edtStopHours->value() * 60 + edtStopMinutes->value();
    return p;
}

TNewTaskWizard::Page TNewTaskWizard::CurrentPage() const { return Page(pages->currentIndex()); }

// Resets the destination to the default for the chosen kind, so a printer or folder picked earlier
// is lost when the kind changes. Both PDF kinds show the PDF folder.
void TNewTaskWizard::destinationChanged(int index)
{
    static const char* const captions[] = {"Select Printer...", "Select Folder...", "Email Settings..."};
    btnDestination->setText(QString::fromLatin1(captions[qBound(0, index, 2)]));
    lblDestination->setText(index == 0 ? QPrinterInfo::defaultPrinterName()
                                       : maker::FixTrailingBackslash(GetPDFFolder(), 0));
}

void TNewTaskWizard::destinationClicked()
{
    switch (cbDestination->currentIndex()) {
    case 0: {
        // The dialog opens on the printer named in the label; if the label is empty, QPrinter's
        // own default stays.
        QPrinter printer;
        if (!lblDestination->text().isEmpty())
            printer.setPrinterName(lblDestination->text());
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            lblDestination->setText(printer.printerName());
        return;
    }
    case 1: {
        const QString start = maker::FixTrailingBackslash(GetPDFFolder(), 0);
        // The folder is created first so that the dialog can open in it. An empty result means the
        // user cancelled, and the label is left alone.
        QDir().mkpath(start);
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Output Folder"), start);
        if (!folder.isEmpty())
            lblDestination->setText(maker::FixTrailingBackslash(folder, 0));
        return;
    }
    default: {
        TfrmTaskEmail dialog(this);
        // The boxes stand in the order of the first six m_email slots; the message is the seventh.
        // Nothing is stored unless the dialog is accepted, so cancelling keeps the earlier
        // entries.
        QLineEdit* boxes[] = {dialog.edtSender, dialog.edtFrom, dialog.edtTo, dialog.edtCc, dialog.edtBcc, dialog.edtSubject};
        for (int i = 0; i < 6; ++i)
            boxes[i]->setText(m_email[i]);
        dialog.edtMessage->setPlainText(m_email[6]);
        if (dialog.exec() != QDialog::Accepted)
            return;
        for (int i = 0; i < 6; ++i)
            m_email[i] = boxes[i]->text();
        m_email[6] = dialog.edtMessage->toPlainText();
    }
    }
}

// Returns -1 while nothing is checked, which nextEnabled relies on. "Monthly" stands for two
// types: with "The" checked on the monthly panel it becomes wtMonthlyDow.
int TNewTaskWizard::chosenTriggerType() const
{
    for (int type : {wtOnce, wtDaily, wtWeekly, wtMonthly, wtAtStart, wtAtLogon})
        if (rbTrigger[type]->isChecked())
            return type == wtMonthly && rbMonthThe->isChecked() ? int(wtMonthlyDow) : type;
    return -1;
}

// Collects the fields for all trigger types, whether or not the chosen type uses them; the type
// says which of them count.
WizardTrigger TNewTaskWizard::trigger() const
{
    WizardTrigger t;
    t.type = chosenTriggerType();
    t.startTime = edtTime->time();
    t.startDate = edtDate->date();
    t.everyDays = rbEveryDay->isChecked() ? 1 : edtEveryDays->value();
    t.everyWeeks = edtEveryWeeks->value();
    // One bit per day, Sunday being bit 0: Monday and Wednesday give 2 + 8 = 10. The months below
    // work alike, with January as bit 0, so January and December give 1 + 2048 = 2049.
    for (int d = 0; d < 7; ++d)
        if (cbWeekDay[d]->isChecked())
            t.weekDays |= 1 << d;
    t.monthDay = edtMonthDay->value();
    for (int m = 0; m < 12; ++m)
        if (cbMonth[m]->isChecked())
            t.months |= 1 << m;
    // An empty list has index -1, which becomes 0 here, the first entry.
    t.weekIndex = qMax(0, cbWhichWeek->currentIndex());
    t.dayIndex = qMax(0, cbWeekDayName->currentIndex());
    return t;
}

// The rule for leaving the current page. UpdateButtons uses it to enable the button and Next
// checks it again before acting.
bool TNewTaskWizard::nextEnabled() const
{
    switch (CurrentPage()) {
    case pgTaskName: return chosenTriggerType() >= 0 && !edtTaskName->text().isEmpty();
    case pgTrigger: return TriggerDetailsComplete(trigger());
    case pgAccount: return AccountComplete(edtUserName->text(), edtPassword->text(), edtConfirm->text());
    default: return true;
    }
}

void TNewTaskWizard::UpdateButtons()
{
    btnBack->setEnabled(CurrentPage() != pgStart);
    btnNext->setText(CurrentPage() == pgFinish ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
    btnNext->setEnabled(nextEnabled());
}

void TNewTaskWizard::showPage(Page page)
{
    // Takes over the destination when its page is left in either direction, before the index
    // changes. The stored number is one above the combo index: printer 1, PDF 2, PDF by email 3.
    if (CurrentPage() == pgCustomData && page != pgCustomData) {
        m_destination = cbDestination->currentIndex() + 1;
        m_destinationName = lblDestination->text();
    }
    pages->setCurrentIndex(page);
    if (page == pgFinish)
        fillFinish();
    UpdateButtons();
}

// Returns true at once if a task exists, so that moving forward again does not create a second
// one. CreateWizardTask can put a question to the user through the callback, which answers true
// for Yes. A null result makes this return false, and Next then stays on the name page.
bool TNewTaskWizard::createTask()
{
    if (m_task)
        return true;
    const WizardTask spec{edtTaskName->text(), chosenTriggerType(), edtApplication->text(), edtParameters->text(),
                          edtCreator->text(), edtReport->text()};
    m_task = CreateWizardTask(m_scheduler, spec, [](const QString& question) {
        return maker::ShowTaskMessage(QString(), QString(), question, maker::cbYes | maker::cbNo, maker::tiQuestion, 0) ==
               maker::mrYes;
    });
    return m_task != nullptr;
}

// Clears the pointer before the scheduler refreshes, so the wizard holds no task from the earlier
// state. The next createTask then makes a new one from the current name.
void TNewTaskWizard::dropTask()
{
    if (!m_task)
        return;
    m_task = nullptr;
    m_scheduler.Refresh();
}

void TNewTaskWizard::fillFinish()
{
    lblTaskName->setText(edtTaskName->text());
    lblSchedule->setText(m_task ? m_task->TriggerString() : QStringLiteral("Task not scheduled"));
}

void TNewTaskWizard::Next()
{
    if (!nextEnabled())
        return;
    const int type = chosenTriggerType();
    switch (CurrentPage()) {
    case pgFinish:
        accept();
        return;
    case pgTaskName: {
        if (!createTask())
            return;
        // The trigger is applied already here because start-up and logon tasks skip the trigger
        // page. For the other types the trigger page applies it again with the details entered
        // there.
        ApplyWizardTrigger(*m_task, trigger(), QDate::currentDate());
        // The one-time and daily types share panel 0, which relies on no other type having a value
        // below wtDaily. The remaining types get panel 2; for start-up and logon this has no
        // effect, as their panel is not shown.
        panels->setCurrentIndex(type <= wtDaily ? 0 : type == wtWeekly ? 1 : 2);
        grpEveryDay->setVisible(type == wtDaily);
        showPage(type == wtAtStart || type == wtAtLogon ? pgAccount : pgTrigger);
        return;
    }
    case pgTrigger:
        ApplyWizardTrigger(*m_task, trigger(), QDate::currentDate());
        showPage(pgAccount);
        return;
    case pgAccount:
        ApplyWizardAccount(*m_task, edtUserName->text(), edtPassword->text());
        showPage(pgFinish);
        return;
    default:
        showPage(Page(CurrentPage() + 1));
    }
}

void TNewTaskWizard::Back()
{
    const int type = chosenTriggerType();
    switch (CurrentPage()) {
    case pgStart:
        return;
    case pgTrigger:
        dropTask();
        showPage(pgTaskName);
        return;
    // Mirrors the jump in Next: start-up and logon tasks came straight from the name page and go
    // back to it.
    case pgAccount:
        showPage(type == wtAtStart || type == wtAtLogon ? pgTaskName : pgTrigger);
        return;
    default:
        showPage(Page(CurrentPage() - 1));
    }
}

// QDialog sends accept, reject and closing the window through here, so the options are written
// whatever the result is.
void TNewTaskWizard::done(int result)
{
    // Closing on the destination page does not pass through showPage, so the current choice is
    // taken over here.
    if (CurrentPage() == pgCustomData) {
        m_destination = cbDestination->currentIndex() + 1;
        m_destinationName = lblDestination->text();
    }
    scheduledreports::TTaskOptions& o = scheduledreports::TaskOptions;
    o.Destination = m_destination;
    o.DestinationName = m_destinationName;
    o.ReportPath = m_sharedFolder;
    o.EmailRealName = m_email[0];
    o.EmailFrom = m_email[1];
    o.EmailTo = m_email[2];
    o.Emailcc = m_email[3];
    o.Emailbcc = m_email[4];
    o.EmailSubject = m_email[5];
    // Splitting an empty string would give a list with one empty line, so an empty message is
    // turned into an empty list instead. The text "a\nb" gives two lines.
    o.EmailBody = m_email[6].isEmpty() ? QStringList() : m_email[6].split(QLatin1Char('\n'));
    // Comes last, so the options are already in place when the dialog's finished signal goes out
    // and exec returns.
    QDialog::done(result);
}

// Returns the task only if the wizard was accepted, otherwise null. The pointer is used after the
// wizard on the stack is gone, so the task must not belong to the wizard.
components::TTaskItem* ExecuteNewTaskWizard(components::TTaskScheduler& scheduler, QWidget* parent)
{
    TNewTaskWizard wizard(scheduler, parent);
    if (wizard.exec() == QDialog::Accepted && wizard.Task()) {
        wizard.Task()->Deactivate(true);
        return wizard.Task();
    }
    // A wizard cancelled after the name page leaves a task behind it, so the scheduler is
    // refreshed, just as dropTask does.
    if (wizard.Task())
        scheduler.Refresh();
    return nullptr;
}

} // namespace desktop
