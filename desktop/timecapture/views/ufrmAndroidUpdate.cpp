/*
 * Lets the user choose a file name and writes the Android data feed to it, and opens the timesheet
 * import as a second window. The constructor builds the controls and connects them to the click
 * methods. The file name lives just in the edit field: the file dialog puts it there, and the
 * create step reads it back, so a typed name works as well as a picked one.
 */
#include "desktop/timecapture/views/ufrmAndroidUpdate.h"

#include "desktop/timecapture/AndroidFeed.h"
#include "desktop/timecapture/views/ufrmAndroidtbl.h"
#include "maker/ZYNForms.h"
#include "maker/zynTaskDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace desktop {

TfrmAndroidUpdate::TfrmAndroidUpdate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAndroidUpdate"));
    setWindowTitle(QStringLiteral("Android Data updates"));
    auto* root = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("The Android app, is designed to retrieve data updates from a PHP page, containing the expected "
                                           "JSON layout. This function will create the required PHP file that can be uploaded when look "
                                           "up information is updated. "));
    text->setWordWrap(true);
    root->addWidget(text);
    auto* warning = new QLabel(AndroidFeedProtectionWarning());
    warning->setObjectName(QStringLiteral("lblProtection"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #a00000;"));
    root->addWidget(warning);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File name to create: ")));
    m_edtfilename = new QLineEdit;
    m_edtfilename->setObjectName(QStringLiteral("edtfilename"));
    fileRow->addWidget(m_edtfilename, 1);
    auto* pick = new QToolButton;
    pick->setObjectName(QStringLiteral("edtfilenameButton"));
    pick->setText(QStringLiteral("..."));
    fileRow->addWidget(pick);
    root->addLayout(fileRow);

    auto* buttons = new QHBoxLayout;
    m_btnCreate = new QPushButton(QStringLiteral("Create php file..."));
    m_btnCreate->setObjectName(QStringLiteral("btnCreate"));
    auto* timesheets = new QPushButton(QStringLiteral("Load Timesheets..."));
    timesheets->setObjectName(QStringLiteral("btnTimeSheet"));
    m_btnClose = new QPushButton(QStringLiteral("&Close"));
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {m_btnCreate, timesheets, m_btnClose}) {
        // A QDialog presses an auto-default button on Enter. With that off, Enter in the file name
        // field can move to the next control without starting an action.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Index 2 puts the stretch after the first two buttons, which leaves Close alone at the right
    // edge.
    buttons->insertStretch(2);
    root->addLayout(buttons);
    resize(620, sizeHint().height());

    connect(m_edtfilename, &QLineEdit::returnPressed, this, [this] { maker::PostNextControl(this); });
    connect(pick, &QToolButton::clicked, this, [this] { edtfilenamePropertiesButtonClick(); });
    connect(m_btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
    connect(timesheets, &QPushButton::clicked, this, [this] { btnTimeSheetClick(); });
    connect(m_btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void TfrmAndroidUpdate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event comes each time the window is shown again, so the flag limits the placement to
    // the first one and a position the user chose later is kept.
    if (m_placed)
        return;
    m_placed = true;
    // Only the height changes: with an available area starting at 25, the window goes to 105 and
    // keeps its x.
    if (const QScreen* screen = this->screen())
        move(x(), screen->availableGeometry().top() + 80);
}

void TfrmAndroidUpdate::edtfilenamePropertiesButtonClick()
{
    // Picking an existing file raises no overwrite question. Cancel returns an empty string, and
    // the field then keeps its text.
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save PHP file to"), m_edtfilename->text(),
                                                        QStringLiteral("PHP File (*.php);;All Files (*)"), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty())
        m_edtfilename->setText(chosen);
}

void TfrmAndroidUpdate::btnCreateClick()
{
    const QString name = m_edtfilename->text().trimmed();
    if (name.isEmpty())
        return;
    // The controls are locked while the feed is written and released below on success and failure
    // alike.
    for (QWidget* w : std::initializer_list<QWidget*>{m_edtfilename, m_btnCreate, m_btnClose})
        w->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // The exception is turned into text here so that the cursor and the controls are restored
    // before a message box opens. An empty text afterwards stands for success.
    try {
        WriteAndroidFeed(name, QDate::currentDate());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    for (QWidget* w : std::initializer_list<QWidget*>{m_edtfilename, m_btnCreate, m_btnClose})
        w->setEnabled(true);
    if (error.isEmpty())
        maker::ShowTaskMessage(QString(), QStringLiteral("Operation complete file created \r\r") + name, QString(), maker::cbOK,
                               maker::tiInformation, 0);
    else
        maker::ShowTaskMessage(QString(), QStringLiteral("ERROR: Creating Php file ") + name + QStringLiteral("\r\r") + error, QString(),
                               maker::cbOK, maker::tiInformation, 0);
}

void TfrmAndroidUpdate::btnTimeSheetClick()
{
    // The import window lives on the stack, so exec() has to be modal here: the window is
    // destroyed as soon as it returns.
    TfrmAndroidTbl window(this);
    window.exec();
}

} // namespace desktop
