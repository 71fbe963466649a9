/*
 * Builds the timesheet window and moves one entry between its editors, the rules and the database.
 * m_entry is the working record: showEntry writes it to the editors, collect reads most of them
 * back, and the project, stage, tax code and flag boxes write to it directly. Rules run when
 * certain editors are left and on saving, after which the record is shown again. m_editing marks a
 * pending change, which is saved before another row, another employee or closing. The day list
 * picks the entry, and m_loadingDayList keeps a reload from counting as a pick. FormPaint needs
 * the employee that FormShow loads.
 */
#include "desktop/timecapture/views/ufrmTSEntry.h"
#include "desktop/timecapture/views/ufrmTSCopy.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/Finder.h"
#include "desktop/core/MasterData.h"
#include "desktop/core/Rating.h"
#include "desktop/core/views/FormSecurity.h"
#include "desktop/core/views/GridLayouts.h"
#include "desktop/core/views/SpellCheckEditors.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/core/views/WindowPlacement.h"
#include "desktop/core/views/ufrmFinder.h"
#include "maker/zynTaskDialog.h"
#include "platform/security/views/FormPolicyEffects.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace desktop {

using platform::ui::DataGrid;
using platform::ui::GridColumn;

namespace {

// Both the object name of the day list and the key ResetGrid passes to restore its layout, so the
// two uses must stay the same.
const QString kDayListView = QStringLiteral("cxGridBill");

QString money(double v) { return ShowTyped(ValueKind::Money, v); }

// Puts what the editor holds into the column, unless it does not read as a value (it is refused
// before any save).
template <class T>
void take(const TypedEdit* editor, Nullable<T>& column)
{
    if (const TypedValue typed = editor->typed(); typed.ok)
        column = Nullable<T>::fromVariant(typed.value);
}

// Shows the item whose key is the value, none for a value the list does not hold.
void selectKey(QComboBox* box, const QVariant& key)
{
    // Keys are compared as text, so a key of 7 matches whether it is held as a 32-bit or a 64-bit
    // number. A null key skips the loop and leaves the box with no selection.
    int index = -1;
    for (int i = 0; i < box->count() && !key.isNull(); ++i)
        if (box->itemData(i).toString() == key.toString())
            index = i;
    box->setCurrentIndex(index);
}

// With code P1 and description Site the item reads "Site (P1)" or "P1 - Site", and just "P1" when
// the description is empty. Adding the first item to an empty box makes it current, so callers
// follow this with selectKey to show the entry's own value or none.
void fillLookup(QComboBox* box, const QList<LookupItem>& items, bool descriptionFirst)
{
    box->clear();
    for (const LookupItem& item : items) {
        const QString shown = item.description.isEmpty() ? item.code
                              : descriptionFirst         ? QStringLiteral("%1 (%2)").arg(item.description, item.code)
                                                         : item.code + QStringLiteral(" - ") + item.description;
        box->addItem(shown, item.key);
    }
}

// An editor's rules run when the user enters or leaves it, not when the focus only goes into a pop-up
// (a box's own list, whose first opening hands the focus to the list) or another window and back.
bool ruleRunsOn(const QFocusEvent* event)
{
    // The popup test covers focus changes that carry some other reason while a list is still open.
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason &&
           !QApplication::activePopupWidget();
}

} // namespace

TfrmTSEntry::TfrmTSEntry(QWidget* parent)
    : TfrmTSEntry(parent, QStringLiteral("frmTSEntry"), QStringLiteral("Timesheet Entry"), true, false)
{
}

// Shared by the variants. storesPanel gives the day list a splitter whose width is kept between
// sessions, where otherwise the panel has a fixed width; showsBilled adds the "Billed" box.
TfrmTSEntry::TfrmTSEntry(QWidget* parent, const QString& name, const QString& caption, bool storesPanel, bool showsBilled)
    : ChildForm(parent), m_storesPanel(storesPanel)
{
    setObjectName(name);
    setWindowTitle(caption);
    // An accepted close deletes the window, so closeEvent has to finish saving before it accepts.
    setAttribute(Qt::WA_DeleteOnClose);
    // The widgets and their object names must exist before the grid layouts and the form policy
    // are applied to the window.
    build(showsBilled);
    LoadGridLayouts(this);
    ApplyFormPolicy(this, QStringLiteral("frmTSEntry")); // PolicyTSEntry, for every variant
}

// Creates the widgets first and connects them afterwards, towards the end, because the handlers
// and the lists of editors use members that must already be set. The splitter exists only when
// m_storesPanel is set, so later steps test m_splitter to see which layout they are in.
void TfrmTSEntry::build(bool showsBilled)
{
    auto* root = new QHBoxLayout(this);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlCalendar"));
    auto* left = new QVBoxLayout(m_panel);
    m_lblId = new QLabel(QStringLiteral("ID: "), m_panel);
    m_lblName = new QLabel(QStringLiteral("Employee:"), m_panel);
    m_lblId->setObjectName(QStringLiteral("lblID"));
    m_lblName->setObjectName(QStringLiteral("lblName"));
    m_employeePicture = new QLabel(m_panel);
    m_employeePicture->setObjectName(QStringLiteral("imgEmployee"));
    m_employeePicture->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(32, 32));
    // The label has no double-click signal, so eventFilter watches it for the employee switch.
    m_employeePicture->installEventFilter(this);
    auto* employee = new QHBoxLayout;
    employee->addWidget(m_employeePicture);
    auto* labels = new QVBoxLayout;
    labels->addWidget(m_lblId);
    labels->addWidget(m_lblName);
    employee->addLayout(labels, 1);
    left->addLayout(employee);
    m_dayList = new DataGrid(m_panel);
    m_dayList->setObjectName(kDayListView);
    // ID and BILLTOTAL are hidden but still loaded; the ID column is what ties a row to its entry
    // in chooseRow and loadDayList.
    m_dayList->setColumns({
        {.field = "WORKDATE", .caption = "Work Date", .width = 80},
        {.field = "TIMESTART", .caption = "Start", .width = 45},
        {.field = "TIMEEND", .caption = "End ", .width = 45},
        {.field = "NAME", .caption = "Bill To", .width = 120},
        {.field = "RATEDESCR", .caption = "Rate Details", .width = 120},
        {.field = "BILLTOTAL", .caption = "Bill Total", .width = 80, .visible = false},
        {.field = "ID", .caption = "ID", .width = 50, .visible = false},
    });
    auto* resetGrid = new QToolButton(m_panel);
    resetGrid->setObjectName(QStringLiteral("btnResetGrid"));
    resetGrid->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    resetGrid->setToolTip(QStringLiteral("Reset Grid"));
    connect(resetGrid, &QToolButton::clicked, this, [this] { ResetGrid(); });
    left->addWidget(resetGrid);
    left->addWidget(m_dayList);
    if (m_storesPanel) {
        // The day list's panel is as wide as the user drags it; its width is kept for the next time.
        m_splitter = new QSplitter(this);
        m_splitter->setObjectName(QStringLiteral("splitter"));
        m_splitter->setChildrenCollapsible(false);
        m_splitter->addWidget(m_panel);
        root->addWidget(m_splitter);
    } else {
        m_panel->setFixedWidth(257);
        root->addWidget(m_panel);
    }
    // Fires for focus moved by code too, so loadDayList sets m_loadingDayList while it steps
    // through the rows; without that, each step would save or load an entry.
    connect(m_dayList, &DataGrid::focusedRowChanged, this, [this] {
        if (!m_loadingDayList && m_dayList->hasFocusedRow())
            chooseRow(m_dayList->focusedValue(QStringLiteral("ID")).toLongLong());
    });

    // Two columns, so that every editor and button shows at once on a small screen: the entry's
    // customer, day, times and texts, then its rate and quantities; the notes side by side below.
    auto* form = new QFormLayout;
    auto* rateForm = new QFormLayout;
    auto typedEditor = [this](ValueKind kind, const char* name, const QString& caption) {
        auto* e = new TypedEdit(kind, caption, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_billNo = line("edtBillNo");
    auto* assign = new QPushButton(QStringLiteral("Assign next Bill Nr..."), this);
    assign->setObjectName(QStringLiteral("btnAssignBillNo"));
    auto* billRow = new QHBoxLayout;
    billRow->addWidget(m_billNo);
    billRow->addWidget(assign);
    form->addRow(QStringLiteral("Bill Nr: "), billRow);
    m_extRef = line("edtExtRef");
    form->addRow(QStringLiteral("External Ref: "), m_extRef);
    m_account = line("edtAccount");
    auto* findCustomer = new QToolButton(this);
    findCustomer->setObjectName(QStringLiteral("btnFindCustomer"));
    findCustomer->setText(QStringLiteral("..."));
    m_customerName = new QLabel(this);
    m_blocked = new QLabel(QStringLiteral("This customer is blocked"), this);
    m_blocked->hide();
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(m_account);
    accountRow->addWidget(findCustomer);
    accountRow->addWidget(m_customerName, 1);
    form->addRow(QStringLiteral("Bill to: "), accountRow);
    form->addRow(QString(), m_blocked);
    m_workDate = typedEditor(ValueKind::Date, "edtWorkDate", QStringLiteral("Work Date: "));
    form->addRow(m_workDate->caption(), m_workDate);
    buildLookups(form);
    m_start = typedEditor(ValueKind::Time, "edtTimeStart", QStringLiteral("Time start: "));
    m_end = typedEditor(ValueKind::Time, "edtTimeEnd", QStringLiteral("Time end: "));
    form->addRow(m_start->caption(), m_start);
    form->addRow(m_end->caption(), m_end);
    m_billType = new QComboBox(this);
    m_billType->setObjectName(QStringLiteral("cbBillType"));
    m_billType->addItems({QStringLiteral("Billable"), QStringLiteral("Not Chargeable"), QStringLiteral("Do not Bill")});
    form->addRow(QStringLiteral("Billing type: "), m_billType);
    m_jobNo = line("edtJobNo");
    form->addRow(QStringLiteral("Job No:"), m_jobNo);
    m_brief = line("edtBrief");
    form->addRow(QStringLiteral("Brief details:"), m_brief);
    m_rateType = new QComboBox(this);
    m_rateType->setObjectName(QStringLiteral("cbRateType"));
    m_rateType->addItems({QStringLiteral("Activity"), QStringLiteral("Expense"), QStringLiteral("Admin non billable duties")});
    rateForm->addRow(QStringLiteral("Rate type: "), m_rateType);
    m_rateCode = new QComboBox(this);
    m_rateCode->setObjectName(QStringLiteral("cbRateCode"));
    {
        // The list shows code, description, unit and tax code; the box shows the description.
        auto* model = new QStandardItemModel(0, 4, m_rateCode);
        model->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("UOM"),
                                          QStringLiteral("Tax code")});
        m_rateCode->setModel(model);
        // The box reads its current data from this column as well, which is why fillRateCodes
        // stores the code as user data on the description item.
        m_rateCode->setModelColumn(1);
        auto* list = new QTableView(m_rateCode);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->verticalHeader()->hide();
        list->setMinimumWidth(360);
        m_rateCode->setView(list);
    }
    rateForm->addRow(QStringLiteral("Rate code: "), m_rateCode);
    m_rate = typedEditor(ValueKind::Money, "edtRate", QStringLiteral("Rate:"));
    // showEntry decides for each entry whether the rate may be typed; collect reads the rate back
    // only while the editor is not read-only.
    m_rate->setReadOnly(true);
    rateForm->addRow(m_rate->caption(), m_rate);
    m_total = line("edtTotal");
    m_total->setEnabled(false);
    rateForm->addRow(QStringLiteral("Total:"), m_total);
    m_taxCode = new QComboBox(this);
    m_taxCode->setObjectName(QStringLiteral("cbTaxCode"));
    rateForm->addRow(QStringLiteral("Tax code: "), m_taxCode);
    // The signal comes from a choice by the user, not from fillTaxCodes, so refilling the list
    // does not overwrite the record. collect does not read this box, so the value has to be stored
    // here.
    connect(m_taxCode, &QComboBox::activated, this, [this] { m_entry.TAXCODE = Nullable<int>::fromVariant(m_taxCode->currentData()); });
    m_hours = typedEditor(ValueKind::Hours, "edtHours", QStringLiteral("Hours: "));
    m_hoursNoCharge = typedEditor(ValueKind::Hours, "edtHoursNoCharge", QStringLiteral("Hours no Charge:"));
    m_qty = typedEditor(ValueKind::Quantity, "edtQty", QStringLiteral("Quantity:"));
    m_qty->setReadOnly(true);
    m_termsPayment = typedEditor(ValueKind::Money, "edtTermsPayment", QStringLiteral("Quick Pay Value:"));
    for (TypedEdit* e : {m_termsPayment, m_hours, m_hoursNoCharge, m_qty})
        rateForm->addRow(e->caption(), e);
    auto* columns = new QHBoxLayout;
    columns->addLayout(form, 3);
    columns->addSpacing(12);
    columns->addLayout(rateForm, 2);

    auto* memos = new QHBoxLayout;
    auto memo = [&](const QString& caption, const char* name) {
        auto* box = new QVBoxLayout;
        auto* label = new QLabel(caption, this);
        auto* e = new QPlainTextEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumHeight(4 * e->fontMetrics().lineSpacing() + 12);
        label->setBuddy(e);
        box->addWidget(label);
        box->addWidget(e, 1);
        memos->addLayout(box, 1);
        return e;
    };
    m_notes = memo(QStringLiteral("Work carried out"), "memNotes");
    m_workText = memo(QStringLiteral("Internal Notes:"), "memWorkText");

    auto* flags = new QHBoxLayout;
    buildFlags(flags, showsBilled);
    m_adminWarning = new QLabel(QStringLiteral("!"), this);
    m_adminWarning->setObjectName(QStringLiteral("imgAdmin"));
    m_adminWarning->setToolTip(QStringLiteral("Your admin time for the day is over the expected percentage. Are you sure!!!"));
    m_adminWarning->hide();
    flags->addWidget(m_adminWarning);
    m_splitNotice = new QLabel(QStringLiteral("Transaction includes out of hours time, splitting transaction"), this);
    m_splitNotice->setObjectName(QStringLiteral("lblSplitting"));
    m_splitNotice->hide();
    flags->addWidget(m_splitNotice);
    flags->addStretch();
    // Called by the posting rules while they split an entry. repaint draws the notice at once; an
    // ordinary update would wait for the event loop, which does not run again until the save has
    // returned.
    m_rules.posting().splitNotice = [this](bool shown) {
        m_splitNotice->setVisible(shown);
        if (shown)
            m_splitNotice->repaint();
    };

    auto* middle = new QVBoxLayout;
    middle->addLayout(columns);
    middle->addLayout(memos, 1);
    middle->addLayout(flags);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& caption, const char* name, auto handler) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
    };
    button(QStringLiteral("&Add new entry"), "btnAdd", [this] { AddNewEntry(); });
    button(QStringLiteral("&Save Entry"), "btnSave", [this] { SaveEntry(); });
    button(QStringLiteral("&Cancel Entry"), "btnCancel", [this] { CancelEntry(); });
    SetDiscardsTyped(findChild<QPushButton*>(QStringLiteral("btnCancel"))); // cancels whatever was typed
    button(QStringLiteral("Delete Entry..."), "btnDelete", [this] { DeleteEntry(); });
    button(QStringLiteral("Refresh"), "btnRefresh", [this] { RefreshEntries(); });
    button(QStringLiteral("Close &Window"), "btnClose", [this] { platform::ui::ChildFrame(this)->close(); });
    button(QStringLiteral("Copy entry..."), "btnCopyEntry", [this] { CopyEntry(); });
    auto* policies = new QToolButton(this);
    policies->setObjectName(QStringLiteral("btnSecurity"));
    policies->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    policies->setToolTip(QStringLiteral("Form security policies"));
    buttons->addWidget(policies);
    connect(policies, &QToolButton::clicked, this,
            [this] { EditFormPolicy(this, QStringLiteral("frmTSEntry"), QStringLiteral("Form security policies")); });
    middle->addLayout(buttons);
    // The entry panel scrolls when the window is smaller than its editors.
    auto* entryPanel = new QWidget;
    // The panel is placed in the scroll area below, which takes ownership of it.
    entryPanel->setObjectName(QStringLiteral("pnlEntry"));
    entryPanel->setLayout(middle);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbEntry"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(entryPanel);
    scroll->setHorizontalScrollBarPolicy(m_storesPanel ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_entryScroll = scroll;
    if (m_splitter) {
        m_splitter->addWidget(scroll);
        m_splitter->setStretchFactor(1, 1);
    } else {
        root->addWidget(scroll, 1);
    }
    // Runs before the minimum width is measured, so anything it adds to the middle layout is
    // counted.
    buildTools(root, middle);
    if (!m_splitter) // no sideways scrolling: the panel always gets its full width, a vertical bar beside it
        scroll->setMinimumWidth(entryPanel->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());

    // The typed values are collected first so that the rules assign the number to what is on
    // screen. If assigning fails, the message is shown and the editors stay as they are.
    connect(assign, &QPushButton::clicked, this, [this] {
        if (m_entry.isEmpty() || !AcceptTyped(this))
            return;
        collect();
        try {
            m_rules.AssignNextBillNo(m_entry);
        } catch (const std::exception& e) {
            ShowFailure(QString::fromUtf8(e.what()));
            return;
        }
        m_editing = true;
        showEntry(m_entry);
    });
    connect(findCustomer, &QToolButton::clicked, this, [this] {
        FinderSelection.clear();
        TfrmFinder finder(this);
        finder.SetFinderType(fkCustomers);
        if (finder.exec() != QDialog::Accepted || FinderSelection.isEmpty() || m_entry.isEmpty())
            return;
        m_account->setText(FinderSelection);
        // setText does not count as typing, so the pending change has to be marked by hand.
        m_editing = true;
        if (!accountLeft())
            return;
        // The chosen account is saved with the entry once the entry has its rate code; until then
        // the save could only refuse it for the missing code.
        if (m_rateCode->currentData().toString().trimmed().isEmpty())
            return;
        // Holds for this one save only and must be cleared straight after it, or later saves would
        // skip the out-of-hours handling too.
        m_rules.posting().skipOutOfHours = true;
        SaveEntry();
        m_rules.posting().skipOutOfHours = false;
    });
    // The rules are told of a typed number here; chooseRow does the same for the number of an
    // entry it loads.
    connect(m_billNo, &QLineEdit::editingFinished, this, [this] { m_rules.SeeBillNo(m_billNo->text()); });
    connect(m_account, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_blocked->setVisible(TSEntry::ShowsBlocked(text));
        // A label counts as visible only when its window is shown too, so filling the editors of a
        // hidden window makes no sound.
        if (m_blocked->isVisible())
            PlayAlertSound();
    });
    // While the window closes, the focus moving away would run the account check a second time;
    // closeEvent has already run it through leaveFocusedEditor.
    connect(m_account, &QLineEdit::editingFinished, this, [this] {
        if (!m_closing)
            accountLeft();
    });
    // Any change of type refills the codes, including one made by showEntry. The rule below is
    // bound to activated and so runs only for the user's own choice, after the list already fits
    // the new type and collect reads a code from it.
    connect(m_rateType, &QComboBox::currentIndexChanged, this, [this] { fillRateCodes(); });
    connect(m_rateType, &QComboBox::activated, this, [this] {
        collect();
        m_qty->setReadOnly(!EntryPosting::ChangeRateType(m_entry, m_previousRateType));
        showBillType(m_entry);
    });
    connect(m_workDate, &TypedEdit::valueEdited, this, [this] { fillTaxCodes(); });
    // The rule works on the record, so the typed start goes in first and the end it leaves there
    // is then shown. An empty start changes nothing.
    connect(m_start, &TypedEdit::valueEdited, this, [this](const QVariant& start) {
        if (m_entry.isEmpty() || start.isNull())
            return;
        m_entry.TIMESTART = start.toTime();
        EntryPosting::ChangeTimeStart(m_entry);
        m_end->setValue(m_entry.TIMEEND.toVariant());
    });
    // setText does not emit textEdited, so turning the text into capitals does not start the
    // handler again.
    for (QLineEdit* e : {m_billNo, m_extRef, m_account})
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) { e->setText(t.toUpper()); });

    // Any change the user makes leaves the entry with a pending edit.
    auto edited = [this] { m_editing = m_editing || !m_entry.isEmpty(); };
    // textEdited comes from typing and not from setText, so showEntry can fill these editors
    // without marking the entry as changed.
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{m_billNo, m_extRef, m_account, m_jobNo, m_brief, m_hours, m_hoursNoCharge,
                                                          m_qty, m_rate, m_termsPayment, m_workDate, m_start, m_end})
        connect(e, &QLineEdit::textEdited, this, edited);
    for (QComboBox* c : {m_billType, m_rateType, m_rateCode, m_project, m_stage, m_taxCode})
        connect(c, &QComboBox::activated, this, edited);
    connect(m_workDate, &TypedEdit::valueEdited, this, edited); // a day chosen in the calendar
    for (QPlainTextEdit* p : {m_notes, m_workText})
        connect(p, &QPlainTextEdit::textChanged, this, [this, p, edited] {
            // textChanged also fires when showEntry fills the memo, so only a change made while
            // the memo has the focus counts as the user's.
            if (p->hasFocus())
                edited();
        });
    for (QCheckBox* c : {m_billSep, m_otRate})
        connect(c, &QCheckBox::clicked, this, edited);

    // The editors' exit rules.
    for (QWidget* w : std::initializer_list<QWidget*>{m_start, m_end, m_hours, m_hoursNoCharge, m_workDate, m_rateType, m_rateCode,
                                                      m_project, m_stage, m_taxCode})
        w->installEventFilter(this);
    // Matched by StopCheckingSpelling in closeEvent; a text editor added here belongs in that list
    // too.
    for (QWidget* text : std::initializer_list<QWidget*>{m_brief, m_notes, m_workText})
        CheckSpellingAsYouType(text);
}

// collect does not read these two boxes, so their handlers write the choice straight into m_entry.
void TfrmTSEntry::buildLookups(QFormLayout* form)
{
    m_project = new QComboBox(this);
    m_project->setObjectName(QStringLiteral("cbProject"));
    form->addRow(QStringLiteral("Project: "), m_project);
    m_stage = new QComboBox(this);
    m_stage->setObjectName(QStringLiteral("cbStage"));
    form->addRow(QStringLiteral("Stage"), m_stage);
    connect(m_project, &QComboBox::activated, this, [this] {
        m_entry.PROJECTID = Nullable<qint64>::fromVariant(m_project->currentData());
        // A stage belongs to a project, so the old one is dropped before fillStages, which would
        // otherwise look for it among the new project's stages.
        m_entry.PROJECTSTAGE.clear();
        fillStages();
    });
    connect(m_stage, &QComboBox::activated, this, [this] { m_entry.PROJECTSTAGE = Nullable<qint64>::fromVariant(m_stage->currentData()); });
}

// Makes the check boxes and records each with the column it stands for, so showEntry can set them
// all in one loop. Boxes marked read-only are disabled and get no handler: they show a column
// without changing it. The others write their column as soon as they are clicked.
void TfrmTSEntry::buildFlags(QBoxLayout* flags, bool showsBilled)
{
    auto flag = [&](const QString& caption, const char* name, FlagColumn column, bool readOnly) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setEnabled(!readOnly);
        flags->addWidget(box);
        m_flags.push_back({box, column});
        if (!readOnly)
            connect(box, &QCheckBox::clicked, this, [this, column](bool on) { m_entry.*column = on; });
        return box;
    };
    m_readyToBill = flag(QStringLiteral("Ready to Bill"), "chkReadyToBill", &BillingEntry::READYTOBILL, true);
    m_minCharge = flag(QStringLiteral("Minimum Charge"), "chkMinCharge", &BillingEntry::MINCHARGE, true);
    m_billSep = flag(QStringLiteral("Bill Separately"), "chkBillSep", &BillingEntry::BILLSEP, false);
    m_otRate = flag(QStringLiteral("After hours"), "chkOTRate", &BillingEntry::OTRATE, false);
    if (showsBilled)
        m_billed = flag(QStringLiteral("Billed"), "chkBilled", &BillingEntry::BILLED, true);
}

// Only sets the permission and the hint; the double click itself is handled in eventFilter.
void TfrmTSEntry::SetEmployeeSwitch(bool on)
{
    m_employeeSwitch = on;
    m_employeePicture->setToolTip(on ? QStringLiteral("<dbl-click> to change Employee ID") : QString());
}

// Hands the window's employee to the rules and takes back what they loaded. When nothing is
// loaded, the labels and the window's own values stay as they were.
void TfrmTSEntry::FormShow()
{
    m_rules.EmployeeID = EmployeeID;
    m_rules.EmployeeName = EmployeeName;
    if (m_rules.LoadEmployee())
        showEmployee();
}

// The employee the rules hold becomes the window's, shown in the two labels.
void TfrmTSEntry::showEmployee()
{
    EmployeeID = m_rules.EmployeeID;
    EmployeeName = m_rules.EmployeeName;
    m_lblId->setText(QStringLiteral("ID: ") + EmployeeID);
    m_lblName->setText(QStringLiteral("Employee: ") + EmployeeName);
}

// Sets the panel width, then either stops with advice when no employee is known, or lists the days
// and may start a new entry. It reads EmployeeID, so FormShow has to come first.
void TfrmTSEntry::FormPaint()
{
    if (m_splitter) {
        const int panel = TSEntry::LoadPanelWidth();
        // In a splitter 1000 wide, a stored width of 257 gives 257 and 743. The lower limit of 1
        // keeps the entry side positive when the stored width exceeds the window.
        m_splitter->setSizes({panel, std::max(1, m_splitter->width() - panel)});
    }
    if (EmployeeID.isEmpty()) {
        if (m_rules.noEmployee())
            TSEntry::ShowNoEmployeeAdvice();
        return;
    }
    loadDayList(0);
    if (TSEntry::OfferNewEntry())
        AddNewEntry();
}

// True when the window has an employee, whether it had one before or has just loaded one; the day
// list is loaded only in the second case.
bool TfrmTSEntry::takeLoginEmployee()
{
    if (!EmployeeID.isEmpty())
        return true;
    if (!m_rules.LoadEmployee())
        return false;
    showEmployee();
    loadDayList(0);
    return true;
}

// Does nothing for a window that already has an employee, so calling it again does not offer a
// second new entry.
void TfrmTSEntry::TakeLoginEmployee()
{
    if (EmployeeID.isEmpty() && takeLoginEmployee() && TSEntry::OfferNewEntry())
        AddNewEntry();
}

// Refills the list and puts the focus on the entry with this ID. With 0, or an ID that is not in
// the list, the focus goes to the first row. An empty list leaves the entry on screen as it is.
void TfrmTSEntry::loadDayList(qint64 select)
{
    // Newest first: by work date, start and end, all descending.
    QList<DayListRow> rows = m_rules.DayList();
    // The arguments are swapped inside the comparison to sort downwards: on the same day, an entry
    // from 13:00 to 14:00 comes before one from 09:00 to 10:00. Entries equal in all three values
    // keep the order the rules returned.
    std::stable_sort(rows.begin(), rows.end(), [](const DayListRow& a, const DayListRow& b) {
        return std::tie(b.workDate, b.start, b.end) < std::tie(a.workDate, a.start, a.end);
    });
    std::vector<QVariantList> values;
    values.reserve(rows.size());
    for (const DayListRow& d : rows)
        values.push_back({d.workDate, d.start.toString(QStringLiteral("HH:mm")), d.end.toString(QStringLiteral("HH:mm")), d.name,
                          d.rateDescr, d.billTotal, d.id});
    // From here until the flag is cleared, moving the focus through the rows does not load or save
    // entries.
    m_loadingDayList = true;
    // The rows only: the columns keep the user's arrangement.
    m_dayList->model()->setRows({"WORKDATE", "TIMESTART", "TIMEEND", "NAME", "RATEDESCR", "BILLTOTAL", "ID"}, std::move(values));
    int current = rows.isEmpty() ? -1 : 0;
    // The grid may show the rows in another order than the list built above, so the entry is found
    // by focusing each shown row and reading its ID.
    for (int r = 0; r < m_dayList->shownRowCount() && select != 0; ++r) {
        m_dayList->focusRow(r);
        if (m_dayList->focusedValue(QStringLiteral("ID")).toLongLong() == select)
            current = r;
    }
    if (current >= 0)
        m_dayList->focusRow(current);
    m_loadingDayList = false;
    // The row signal was held back, so the entry is loaded here instead. With an edit pending it
    // is not, because reading it again would overwrite what the user typed.
    if (current >= 0 && !m_editing)
        chooseRow(m_dayList->focusedValue(QStringLiteral("ID")).toLongLong());
}

// Leaves the current entry and loads the chosen one. The ID is passed by value, so the reload of
// the list inside SaveEntry does not change which entry is read afterwards.
void TfrmTSEntry::chooseRow(qint64 id)
{
    if (m_editing && !AcceptTyped(this)) {
        // m_editing is still set, so this only moves the focus back and does not call chooseRow
        // again.
        loadDayList(m_entry.ID); // back to the entry whose typed text is refused
        return;
    }
    if (m_editing)
        SaveEntry(); // a refusal was shown; the chosen entry is shown all the same
    try {
        const EntryRecord e = ReadEntry(id);
        // An entry that can no longer be read leaves the current one on screen.
        if (e.isEmpty())
            return;
        m_entry = e;
        m_editing = false;
        m_previousRateType = e.RATETYPE;
        m_rules.SeeBillNo(e.BILLNO.trimmed());
        showEntry(m_entry);
    } catch (const std::exception& error) {
        maker::ShowTaskMessage(QString(), QString::fromUtf8(error.what()), QString(), maker::cbOK, maker::tiInformation, 0);
    }
}

// Refills the codes for the type now in the box and keeps the chosen code where the new list has
// it too. The rules count types from 1, so the second item, Expense, asks for type 2.
void TfrmTSEntry::fillRateCodes()
{
    // Read before the rows are removed, since the selection goes with them.
    const QString keep = m_rateCode->currentData().toString();
    auto* model = static_cast<QStandardItemModel*>(m_rateCode->model());
    model->removeRows(0, model->rowCount());
    for (const LookupItem& item : m_rules.RateCodes(m_rateType->currentIndex() + 1)) {
        QList<QStandardItem*> row{new QStandardItem(item.code), new QStandardItem(item.description)};
        // The code sits on the description item because that is the column the box takes its data
        // from.
        row[1]->setData(item.code, Qt::UserRole);
        for (const QString& more : item.more)
            row << new QStandardItem(more == QLatin1String("-1") ? QString() : more);
        model->appendRow(row);
    }
    // Filling an empty list makes its first row current; this goes back to the kept code, or to no
    // selection when the list does not hold it.
    m_rateCode->setCurrentIndex(m_rateCode->findData(keep));
    static_cast<QTableView*>(m_rateCode->view())->resizeColumnsToContents();
}

void TfrmTSEntry::fillProjects()
{
    fillLookup(m_project, m_rules.Projects(m_entry.ACCOUNTNR.trimmed()), true);
    selectKey(m_project, m_entry.PROJECTID.toVariant());
}

// Uses the project in m_entry rather than the one in the box, so a handler must store the project
// before calling this.
void TfrmTSEntry::fillStages()
{
    fillLookup(m_stage, m_rules.Stages(m_entry.PROJECTID), true);
    selectKey(m_stage, m_entry.PROJECTSTAGE.toVariant());
}

void TfrmTSEntry::fillTaxCodes()
{
    // An entry without a work date gets the tax codes of today.
    const QDate date = m_entry.WORKDATE.isNull() ? QDate::currentDate() : m_entry.WORKDATE.value();
    fillLookup(m_taxCode, m_rules.TaxCodes(date), true);
    selectKey(m_taxCode, m_entry.TAXCODE.toVariant());
}

// Writes the record to the editors and sets which of them may be changed. The lookup lists are
// filled from m_entry and not from e, so callers pass m_entry itself. The customer's projects come
// before the stages, and the rate type before the rate codes, as in each pair the second depends
// on the first.
void TfrmTSEntry::showEntry(const EntryRecord& e)
{
    m_billNo->setText(e.BILLNO.trimmed());
    m_extRef->setText(e.EXTREF.trimmed());
    m_account->setText(e.ACCOUNTNR.trimmed());
    m_customerName->setText(GetCustomerName(e.ACCOUNTNR.trimmed()));
    m_workDate->setValue(e.WORKDATE.toVariant());
    fillProjects();
    fillStages();
    m_start->setValue(e.TIMESTART.toVariant());
    m_end->setValue(e.TIMEEND.toVariant());
    showBillType(e);
    m_jobNo->setText(e.REFERENCE.trimmed());
    m_brief->setText(e.BRFDESCR.value());
    // Types count from 1 and list positions from 0; an entry without a type, held as 0, shows the
    // first item instead of a blank box.
    m_rateType->setCurrentIndex(std::max(0, e.RATETYPE - 1));
    // Needed even though a change of type refills the list itself: when the type is the same as
    // before, no signal is sent.
    fillRateCodes();
    m_rateCode->setCurrentIndex(m_rateCode->findData(e.RATEID.trimmed()));
    const bool rateFields = e.RATETYPE != kRateAdmin;
    m_rate->setEnabled(rateFields);
    m_taxCode->setEnabled(rateFields);
    m_rate->setReadOnly(e.isEmpty() || !EntryPosting::RateEditable(e));
    m_rate->setText(money(e.RATE));
    // Worked out from the record and never read back by collect: 2.5 at a rate of 80 shows 200.
    m_total->setText(money(e.QTY * e.RATE));
    fillTaxCodes();
    m_hours->setText(money(e.HOURS));
    m_hoursNoCharge->setText(money(e.HOURSNOCHARGE));
    m_qty->setText(money(e.QTY));
    m_termsPayment->setValue(e.TERMSPAYMENT.toVariant());
    // Matches collect, which takes the typed quantity for the expense type only.
    m_qty->setReadOnly(e.RATETYPE != kRateExpense);
    m_notes->setPlainText(e.notes);
    m_workText->setPlainText(e.workText);
    for (const auto& [box, column] : m_flags)
        box->setChecked(e.*column);
}

void TfrmTSEntry::showBillType(const EntryRecord& e)
{
    // An unset type shows a blank box. Others are moved from 1-based to 0-based and kept within
    // the three items: 3 gives position 2, and so would 7.
    m_billType->setCurrentIndex(e.BILLTYPE.isNull() ? -1 : std::clamp(e.BILLTYPE - 1, 0, 2));
}

// Reads the editors back into m_entry, the reverse of showEntry. Project, stage, tax code and the
// flags are left out because their own handlers store them. Text that does not read as a value
// leaves the former value in its column, so callers check for such text first where it matters.
void TfrmTSEntry::collect()
{
    EntryRecord& e = m_entry;
    e.BILLNO = m_billNo->text().trimmed();
    e.EXTREF = m_extRef->text().trimmed();
    e.ACCOUNTNR = m_account->text().trimmed();
    take(m_workDate, e.WORKDATE);
    take(m_start, e.TIMESTART);
    take(m_end, e.TIMEEND);
    // A box with no selection gives an unset type, matching how showBillType shows one.
    e.BILLTYPE = m_billType->currentIndex() < 0 ? Nullable<int>() : Nullable<int>(m_billType->currentIndex() + 1);
    e.REFERENCE = m_jobNo->text();
    e.BRFDESCR = m_brief->text();
    if (!m_rate->isReadOnly())
        take(m_rate, e.RATE);
    const int rateType = m_rateType->currentIndex() + 1;
    const QString code = m_rateCode->currentData().toString();
    // Comes after the typed rate is taken and so overrides it: a rate typed for the former code is
    // not carried over. The comparison needs the old type and code, which is why those two columns
    // are stored only afterwards.
    if (rateType != e.RATETYPE || code != e.RATEID.trimmed())
        e.RATE = 0.0; // a new code is rated again on save
    e.RATETYPE = rateType;
    e.RATEID = code;
    take(m_termsPayment, e.TERMSPAYMENT);
    take(m_hours, e.HOURS);
    take(m_hoursNoCharge, e.HOURSNOCHARGE);
    if (rateType == kRateExpense)
        take(m_qty, e.QTY);
    e.notes = m_notes->toPlainText();
    e.workText = m_workText->toPlainText();
}

// Remembers the value an editor had before the user changes it, for the matching exit rule to
// compare with. The code and stage lists are also refilled, so they fit the entry as it stands
// now.
void TfrmTSEntry::enterEditor(QObject* editor)
{
    if (editor == m_start)
        m_startOnEntering = DayFraction(m_entry.TIMESTART);
    else if (editor == m_end)
        m_endOnEntering = DayFraction(m_entry.TIMEEND);
    else if (editor == m_rateCode) {
        m_codeOnEntering = m_rateCode->currentData().toString();
        fillRateCodes();
    } else if (editor == m_stage)
        fillStages();
}

// Settles what was typed and runs the exit rule of the editor, if it has one. leaveFocusedEditor
// calls it for any focused editor, so an unknown one is normal: its value is collected and nothing
// else happens.
void TfrmTSEntry::leaveEditor(QObject* editor)
{
    if (m_entry.isEmpty())
        return;
    if (HoldsUnreadText(this))
        return; // refused as it is left; the text stays to be put right
    // The rules work on the record, so it must hold the typed values before any of them runs.
    collect();
    if (editor == m_start)
        EntryPosting::LeaveTimeStart(m_entry, m_startOnEntering);
    else if (editor == m_end)
        EntryPosting::LeaveTimeEnd(m_entry, m_endOnEntering);
    else if (editor == m_hours || editor == m_hoursNoCharge)
        EntryPosting::LeaveHours(m_entry);
    else if (editor == m_workDate)
        EntryPosting::LeaveWorkDate(m_entry);
    else if (editor == m_rateType) {
        // False means the type takes no rate or tax code. Both editors are then disabled, and the
        // entry is treated as handled by a saving rule.
        const bool rateFields = m_rules.posting().LeaveRateType(m_entry);
        m_rate->setEnabled(rateFields);
        m_taxCode->setEnabled(rateFields);
        if (!rateFields)
            afterRuleSave();
    } else if (editor == m_rateCode) {
        m_rules.posting().LeaveRateCode(m_entry, m_codeOnEntering);
        // The settled code becomes the new starting point, so leaving the box again without a
        // change compares equal.
        m_codeOnEntering = m_entry.RATEID.trimmed();
        afterRuleSave();
    } else
        return;
    // Shows what the rule changed in other editors, such as an end time that follows from the
    // hours.
    showEntry(m_entry);
}

// A rule saved the entry (or had it refused): the day list follows it.
void TfrmTSEntry::afterRuleSave()
{
    // Taken from the record rather than simply cleared, so an entry whose save was refused still
    // counts as pending.
    m_editing = m_entry.changed();
    m_adminWarning->setVisible(m_rules.posting().adminTimeExceeded());
    loadDayList(m_entry.ID);
}

// Turns focus changes into the enter and leave rules. Focus events are still passed on after the
// rule, so the editor sees them as usual; a handled Delete or double click stops here.
bool TfrmTSEntry::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // The focus coming back from the editor's own list (or a message) is no new entering: the
        // list keeps the entry just picked in it, and the rule still compares with the value before.
        if (ruleRunsOn(static_cast<QFocusEvent*>(event)))
            enterEditor(watched);
        break;
    case QEvent::FocusOut:
        if (ruleRunsOn(static_cast<QFocusEvent*>(event)) && !m_closing)
            leaveEditor(watched);
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            auto* box = qobject_cast<QComboBox*>(watched);
            if (box == m_project || box == m_stage || box == m_rateCode) {
                // Setting the index by code does not send activated, so the column and the pending
                // mark are set by hand here.
                box->setCurrentIndex(-1);
                if (box == m_project)
                    m_entry.PROJECTID.clear();
                else if (box == m_stage)
                    m_entry.PROJECTSTAGE.clear();
                else
                    m_entry.RATEID.clear();
                m_editing = true;
                return true;
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == m_employeePicture && m_employeeSwitch) {
            SwitchEmployee();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs when the account editor is left or a customer was picked. It puts the text into its stored
// form and has the rules check it; a refused account gets the focus back and the record keeps the
// former one.
bool TfrmTSEntry::accountLeft()
{
    const QString stored = TSEntry::StoredAccount(m_account->text());
    if (stored != m_account->text())
        m_account->setText(stored);
    if (!m_rules.CheckAccount(m_account->text())) {
        m_account->setFocus();
        return false;
    }
    m_customerName->setText(GetCustomerName(m_account->text().trimmed()));
    // Must come before fillProjects, which lists the projects of the account held in the record.
    m_entry.ACCOUNTNR = m_account->text().trimmed();
    fillProjects();
    return true;
}

// Runs the exit rule of the editor that has the focus, as leaving it would, so that what was just
// typed there is settled before the window saves and closes. False when the rule refused it.
bool TfrmTSEntry::leaveFocusedEditor()
{
    QWidget* editor = focusWidget();
    if (editor == nullptr || m_entry.isEmpty())
        return true;
    // The account has its own check, which can refuse; the other editors' rules report nothing
    // back, so they count as settled.
    if (editor == m_account)
        return accountLeft();
    leaveEditor(editor);
    return true;
}

// True also when there is no entry at all, so that AddNewEntry can go on from an empty window.
// False means typed text or the rules refused it, and the entry then stays on screen.
bool TfrmTSEntry::SaveEntry()
{
    if (m_entry.isEmpty())
        return true;
    if (!AcceptTyped(this))
        return false;
    collect();
    const bool saved = m_rules.posting().SaveShown(m_entry);
    if (saved)
        m_editing = false;
    // Done for a refused entry as well, because the rules may have changed the record before
    // refusing it.
    showEntry(m_entry);
    m_adminWarning->setVisible(m_rules.posting().adminTimeExceeded());
    // After a successful save m_editing is clear, so this also reads the entry back from the
    // database. With an edit still pending it only moves the focus in the list.
    loadDayList(m_entry.ID);
    return saved;
}

void TfrmTSEntry::AddNewEntry()
{
    if (!takeLoginEmployee()) {
        TSEntry::ShowNoEmployeeAdvice(); // nothing to record time for until an employee is set up
        return;
    }
    // The current entry is saved first, changed or not, so that its rules run once more; one the
    // rules refuse stays on screen rather than being dropped for the new one.
    if (!SaveEntry())
        return;
    if (m_rules.noEmployee() || EmployeeID.isEmpty()) {
        maker::ShowTaskMessage(QString(), QStringLiteral("Your user ID does not have an employee ID associated\rClosing Entry screen"),
                               QString(), maker::cbOK, maker::tiInformation, 0);
        platform::ui::ChildFrame(this)->close();
        return;
    }
    // The new record exists only in the window until it is saved; marking it as edited makes a
    // change of row or a close save it even if nothing was typed.
    m_entry = m_rules.NewEntry();
    // No list position or type has this value, so the new entry starts without a former rate type.
    m_previousRateType = -1;
    m_editing = true;
    showEntry(m_entry);
    m_account->setFocus();
}

// Goes back to the stored state: a stored entry is read again, one never saved is dropped and the
// editors are emptied. showEntry then replaces the typed text, including text that did not read as
// a value.
void TfrmTSEntry::CancelEntry()
{
    if (!m_entry.stored)
        m_entry = {};
    else
        m_entry = ReadEntry(m_entry.ID);
    m_editing = false;
    showEntry(m_entry);
}

void TfrmTSEntry::DeleteEntry()
{
    if (m_entry.isEmpty())
        return;
    // The rules may decline, in which case the entry stays in the editors. The record is emptied
    // before the list is reloaded, so with nothing pending the first remaining entry is loaded in
    // its place.
    if (m_rules.DeleteEntry(m_entry.ID)) {
        m_entry = {};
        m_editing = false;
        showEntry(m_entry);
    }
    loadDayList(0);
}

// Keeps the current entry selected; with a pending edit only the rows are renewed and the typed
// values stay.
void TfrmTSEntry::RefreshEntries() { loadDayList(m_entry.ID); }

void TfrmTSEntry::ResetGrid() { RestoreFactoryGridLayout(this, kDayListView); }

// The dialog gets this window's rules, so the copy is saved in the same way as an entry made here.
// The inner block destroys the dialog before events are processed and the list is reloaded. The
// original stays selected, and the copy appears as another row.
void TfrmTSEntry::CopyEntry()
{
    {
        TfrmTSCopy copy(m_rules, window());
        copy.LoadEntry(m_entry.ID);
        copy.exec();
    }
    QCoreApplication::processEvents();
    RefreshEntries();
}

// Saves a pending entry while the rules still hold the former employee, and only then asks for the
// new one. Cancelling the finder leaves the employee unchanged.
void TfrmTSEntry::SwitchEmployee()
{
    if (m_editing)
        SaveEntry();
    FinderSelection.clear();
    TfrmFinder finder(this);
    finder.SetFinderType(fkEmployees);
    if (finder.exec() != QDialog::Accepted || FinderSelection.isEmpty())
        return;
    m_rules.SwitchEmployee(FinderSelection);
    showEmployee();
    // Emptied before the list is loaded, so an employee without entries gets blank editors and not
    // the former employee's entry.
    m_entry = {};
    m_editing = false;
    showEntry(m_entry);
    loadDayList(0);
    // Read after the list is loaded, as that may have put the new employee's first entry into
    // m_entry.
    m_previousRateType = m_entry.RATETYPE;
    if (TSEntry::OfferNewEntry())
        AddNewEntry();
}

// Both special keys are dealt with before the base class sees them; cancelling does not end the
// method, so Esc still goes on to close the window.
void TfrmTSEntry::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the window, saving the entry; an entry holding a text that is no value cannot be
    // saved, so Esc cancels its changes first, as "&Cancel Entry" does.
    if (event->key() == Qt::Key_Escape && HoldsUnreadText(this))
        CancelEntry();
    if (event->key() == Qt::Key_F5 && focusWidget() == m_account) {
        // F5 stands for the finder button: where a policy hides or disables it, F5 does nothing either.
        platform::security::PressAsUser(findChild<QToolButton*>(QStringLiteral("btnFindCustomer")));
        return;
    }
    ChildForm::keyPressEvent(event);
}

// The notes take Enter as a new line.
bool TfrmTSEntry::EnterMovesFocus() const
{
    // An account refused as Enter left it (it names no customer) keeps the focus, as a refusal does.
    if (focusWidget() == m_account) {
        const QString account = m_account->text().trimmed();
        // An empty account lets Enter move on; one that names no customer does not.
        return account.isEmpty() || CustomerExists(account);
    }
    return !qobject_cast<QPlainTextEdit*>(focusWidget());
}

// Checks come first, while the close can still be refused. Then the pending entry is saved,
// followed by the placement and grid layouts, all before the event is accepted and the window
// deleted.
void TfrmTSEntry::closeEvent(QCloseEvent* event)
{
    if (!AcceptTyped(this) || !leaveFocusedEditor()) {
        event->ignore(); // what was typed stays to be put right
        return;
    }
    // Set only after the focused editor's rule has run; from here on, the focus lost while closing
    // starts no further rule.
    m_closing = true;
    if (m_editing)
        SaveEntry();
    if (m_storesPanel) {
        TSEntry::SavePanelWidth(m_panel->width());
        SavePlacement(this);
    }
    SaveGridLayouts(this);
    for (QWidget* text : std::initializer_list<QWidget*>{m_brief, m_notes, m_workText})
        StopCheckingSpelling(text);
    event->accept();
}

// Differs from the standard window in name, caption and the extra "Billed" box; the form policy is
// the same for both.
TfrmAdminTSentry::TfrmAdminTSentry(QWidget* parent)
    : TfrmTSEntry(parent, QStringLiteral("frmAdminTSentry"), QStringLiteral("Employee Timesheet entry"), true, true)
{
}

// Sizes the window when it is first shown. The flag is set before anything else happens, because
// the simple variant shows its frame again below and must not start over.
void TfrmTSEntry::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    QWidget* frame = platform::ui::ChildFrame(this);
    // Without a separate frame the window stands alone, so its placement is restored where it is
    // stored and nothing is resized.
    if (frame == this) {
        if (m_storesPanel)
            RestorePlacement(this);
        return;
    }
    if (m_storesPanel) {
        // Opened for the first time: as large as the entry panel and its buttons ask (at once, or
        // when restored from the maximised state it was first shown in).
        if (!RestorePlacement(this))
            SetFirstSize(this, fullSize(frame));
        return;
    }
    // The simple variant: a fixed single border with the system menu and minimise only.
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint);
    frame->setFixedSize(fullSize(frame));
    platform::ui::KeepInWorkArea(frame);
    frame->show();
}

// The frame as large as the entry panel asks (its scroll area alone asks for less), within the main
// window's work area; a smaller area scrolls the panel.
QSize TfrmTSEntry::fullSize(const QWidget* frame) const
{
    const QSize room = platform::ui::WorkArea(frame).size();
    const QSize panelRest = m_entryScroll->widget()->sizeHint() - m_entryScroll->sizeHint();
    // With a frame asking for 900 by 600, a panel for 1000 by 700 and its scroll area for 600 by
    // 450, the missing 400 by 250 is added to give 1300 by 850; a work area of 1280 by 1024 cuts
    // that to 1280 by 850. A negative difference counts as 0, and the frame's minimum is applied
    // last, so it wins over the work area.
    return (frame->sizeHint() + panelRest.expandedTo(QSize(0, 0))).boundedTo(room).expandedTo(frame->minimumSizeHint());
}

// The simple variant passes false for the stored panel, so it gets the fixed day list, the
// fixed-size frame and no remembered placement.
TfrmTSEntry1::TfrmTSEntry1(QWidget* parent)
    : TfrmTSEntry(parent, QStringLiteral("frmTSEntry1"), QStringLiteral("TS Entry - Simple Mode"), false, false)
{
}

} // namespace desktop
