/*
 * Sends chosen look-up tables to a Windows CE device for one employee and shows the progress as
 * text. The constructor builds the form and fills it from the mobile settings and the logged-in
 * employee. btnProcessClick collects the ticked items and runs a WindowsCETransfer, which reports
 * back through two callbacks. The web address is written back to the settings when the dialog
 * ends, by whichever route.
 */
#include "desktop/timecapture/views/ufrmWindowsCE.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/Finder.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/views/ufrmFinder.h"
#include "desktop/timecapture/WindowsCETransfer.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNForms.h"
#include "maker/zynTaskDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace desktop {

TfrmWindowsCE::TfrmWindowsCE(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWindowsCE"));
    setWindowTitle(QStringLiteral("Windows CE device link"));
    auto* root = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("This function sends the look-up tables to your Windows Mobile device. The device must be "
                                           "connected, and the time billing application on it closed."));
    text->setObjectName(QStringLiteral("lbldevicetxt"));
    text->setWordWrap(true);
    root->addWidget(text);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Processing for employee ID: ")), 0, 0);
    auto* empRow = new QHBoxLayout;
    m_edtEmpID = new QLineEdit;
    m_edtEmpID->setObjectName(QStringLiteral("edtEmpID"));
    m_edtEmpID->setMaxLength(20);
    empRow->addWidget(m_edtEmpID, 1);
    auto* find = new QToolButton;
    find->setObjectName(QStringLiteral("edtEmpIDButton"));
    find->setText(QStringLiteral("..."));
    empRow->addWidget(find);
    fields->addLayout(empRow, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Web address for email processing:")), 1, 0);
    m_edtWebaddress = new QLineEdit;
    m_edtWebaddress->setObjectName(QStringLiteral("edtWebaddress"));
    fields->addWidget(m_edtWebaddress, 1, 1);
    root->addLayout(fields);

    auto* middle = new QHBoxLayout;
    auto* choice = new QVBoxLayout;
    choice->addWidget(new QLabel(QStringLiteral("Select the data to transfer to your device")));
    m_cbDataTransfer = new QListWidget;
    m_cbDataTransfer->setObjectName(QStringLiteral("cbDataTransfer"));
    const CeItems initial = WindowsCETransfer::InitialItems();
    const QStringList captions = WindowsCETransfer::ItemCaptions();
    // The row number is the link to the CeItems slot: row 0 stands for item 0 here and again in
    // btnProcessClick. Sorting or inserting rows in the list alone would transfer the wrong
    // tables.
    for (int i = 0; i < captions.size(); ++i) {
        auto* item = new QListWidgetItem(captions[i], m_cbDataTransfer);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(initial[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    }
    choice->addWidget(m_cbDataTransfer);
    auto* allRow = new QHBoxLayout;
    auto* allOn = new QPushButton(QStringLiteral("All On"));
    allOn->setObjectName(QStringLiteral("btnAllOn"));
    auto* allOff = new QPushButton(QStringLiteral("All Off"));
    allOff->setObjectName(QStringLiteral("btnAllOff"));
    allRow->addWidget(allOn);
    allRow->addWidget(allOff);
    choice->addLayout(allRow);
    middle->addLayout(choice);
    m_cxResults = new QPlainTextEdit;
    m_cxResults->setObjectName(QStringLiteral("cxResults"));
    m_cxResults->setReadOnly(true);
    middle->addWidget(m_cxResults, 1);
    root->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("StatusBar"));
    buttons->addWidget(m_status, 1);
    auto* process = new QPushButton(QStringLiteral("Process..."));
    process->setObjectName(QStringLiteral("btnProcess"));
    auto* closeButton = new QPushButton(QStringLiteral("&Close"));
    closeButton->setObjectName(QStringLiteral("btnClose"));
    // Return in the two line edits should only move on, so no button may become the dialog's
    // default and be pressed by it.
    for (QPushButton* b : {allOn, allOff, process, closeButton})
        b->setAutoDefault(false);
    buttons->addWidget(process);
    buttons->addWidget(closeButton);
    root->addLayout(buttons);
    resize(760, 460);

    // Turns typed letters into capitals. setText puts the cursor at the end, so its place is
    // restored: an x typed between A and C leaves the cursor at 2, not at 3. textEdited is not
    // emitted for setText, so this does not call itself.
    connect(m_edtEmpID, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.toUpper()) {
            const int at = m_edtEmpID->cursorPosition();
            m_edtEmpID->setText(text.toUpper());
            m_edtEmpID->setCursorPosition(at);
        }
    });
    // Unlike textEdited, this also runs when code sets the text, so the name follows an employee
    // picked in the finder. A failed look-up is shown in the status line, as a message box could
    // come up at each key.
    connect(m_edtEmpID, &QLineEdit::textChanged, this, [this](const QString& text) {
        try {
            m_status->setText(GetEmployeeName(text.trimmed()));
        } catch (const std::exception& e) {
            m_status->setText(QString::fromUtf8(e.what()));
        }
    });
    for (QLineEdit* e : {m_edtEmpID, m_edtWebaddress})
        connect(e, &QLineEdit::returnPressed, this, [this] { maker::PostNextControl(this); });
    connect(find, &QToolButton::clicked, this, [this] { edtEmpIDPropertiesButtonClick(); });
    connect(allOn, &QPushButton::clicked, this, [this] { btnAllOnClick(); });
    connect(allOff, &QPushButton::clicked, this, [this] { btnAllOffClick(); });
    connect(process, &QPushButton::clicked, this, [this] { btnProcessClick(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    m_edtWebaddress->setText(LoadMobileSettings(SettingsFileName()).mobileEmail);
    // This comes after the connections so that setting the ID also shows the employee's name. If
    // the login look-up fails, the dialog still opens and the ID can be typed.
    try {
        QString empId, fullName;
        if (GetLoginEmployee(empId, fullName))
            m_edtEmpID->setText(empId);
    } catch (const std::exception& e) {
        m_status->setText(QString::fromUtf8(e.what()));
    }
}

// Moves the dialog to 60 pixels below the top of the usable screen, keeping its x. This happens at
// the first show only, so a place the user has chosen since is kept.
void TfrmWindowsCE::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    if (const QScreen* screen = this->screen())
        move(x(), screen->availableGeometry().top() + 60);
}

void TfrmWindowsCE::saveSettings()
{
    if (m_saved)
        return;
    // Set before writing, so a save that fails is reported once and not tried again when closing
    // goes on from closeEvent to done.
    m_saved = true;
    const QString file = SettingsFileName();
    // The settings are read afresh and only the address is replaced, so the other mobile settings
    // are written back as they stand in the file.
    MobileSettings s = LoadMobileSettings(file);
    s.mobileEmail = m_edtWebaddress->text();
    try {
        SaveMobileSettings(file, s);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString::fromUtf8(e.what()), QString(), maker::cbOK, maker::tiError, 0);
    }
}

// The close button and the window frame come this way. The base handler then rejects a visible
// dialog, which leads to done and a second saveSettings call; m_saved turns that one into nothing.
void TfrmWindowsCE::closeEvent(QCloseEvent* event)
{
    saveSettings();
    QDialog::closeEvent(event);
}

void TfrmWindowsCE::done(int result)
{
    saveSettings(); // Escape ends the dialog without a close event
    QDialog::done(result);
}

void TfrmWindowsCE::setAll(bool on)
{
    for (int i = 0; i < m_cbDataTransfer->count(); ++i)
        m_cbDataTransfer->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmWindowsCE::edtEmpIDPropertiesButtonClick()
{
    try {
        // FinderSelection is shared, so it is emptied first; otherwise a choice left from an
        // earlier search could be taken for this one.
        FinderSelection.clear();
        TfrmFinder finder(this);
        finder.SetFinderType(fkEmployees);
        if (finder.exec() == QDialog::Accepted && !FinderSelection.isEmpty())
            m_edtEmpID->setText(FinderSelection);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString::fromUtf8(e.what()), QString(), maker::cbOK, maker::tiError, 0);
    }
}

// Runs the transfer in the window's own thread and returns when it is over. The converter and
// device folder are read from the settings at each press. The table file, converter and link are
// declared before the transfer that is given them, so they are destroyed after it.
void TfrmWindowsCE::btnProcessClick()
{
    const MobileSettings settings = LoadMobileSettings(SettingsFileName());
    SqliteCeTableFile tables;
    CommandCeConverter converter(settings.ceConverter);
    FolderCeDeviceLink link(settings.ceDeviceFolder);
    WindowsCETransfer run(tables, converter, link, maker::AppFolder() + QStringLiteral("devicefile/"));
    run.log = [this](const QString& line) {
        m_cxResults->appendPlainText(line);
        // Run blocks the event loop, so the new line is painted from here. User input is held back
        // meanwhile, so that Process cannot be pressed again, nor the dialog closed, in the middle
        // of a run.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    run.replaceLast = [this](const QString& line) {
        // Selecting the block also takes the line break before it, so the append puts the new text
        // in the old line's place and leaves no empty line: "a", "b" with a replacement "c"
        // becomes "a", "c".
        QTextCursor cursor(m_cxResults->document()->lastBlock());
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.removeSelectedText();
        m_cxResults->appendPlainText(line);
    };
    // All items start switched off, and the loop stops at the shorter of the list and
    // kCeItemCount, so an item without a row stays off.
    CeItems items{};
    for (int i = 0; i < m_cbDataTransfer->count() && i < kCeItemCount; ++i)
        items[size_t(i)] = m_cbDataTransfer->item(i)->checkState() == Qt::Checked;
    // With a blank employee ID the earlier results stay and new lines are added below them.
    if (!m_edtEmpID->text().trimmed().isEmpty())
        m_cxResults->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        run.Run(m_edtEmpID->text(), m_edtWebaddress->text(), items, QDate::currentDate());
    } catch (const std::exception& e) {
        // The cursor is restored before the message appears, and the return skips the second
        // restore below: override cursors are stacked, and one was set.
        QApplication::restoreOverrideCursor();
        maker::ShowTaskMessage(QString(), QString::fromUtf8(e.what()), QString(), maker::cbOK, maker::tiError, 0);
        return;
    }
    QApplication::restoreOverrideCursor();
}

} // namespace desktop
