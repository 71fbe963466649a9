#include "update_unpacker/views/loadmenuu.h"

#include "maker/zynTaskDialog.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace unpacker {

std::unique_ptr<TLoadMain> TLoadMain::Create(const QStringList& commandLine, ProgramLauncher& launcher, int closingPauseMs)
{
    const UpdateArguments arguments = ReadArguments(commandLine);
    // Before anything else: what a killed run left in the program folder is finished or undone.
    const bool recovered = RecoverUnfinishedUpdate(arguments);
    if (!CheckArguments(arguments))
        return nullptr;
    auto window = std::make_unique<TLoadMain>(arguments, launcher, closingPauseMs);
    window->m_install = recovered;
    return window;
}

TLoadMain::TLoadMain(const UpdateArguments& arguments, ProgramLauncher& launcher, int closingPauseMs)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_arguments(arguments), m_launcher(launcher), m_closingPauseMs(closingPauseMs)
{
    setObjectName(QStringLiteral("LoadMain"));
    setWindowTitle(QStringLiteral("Zyn Tolvan Workstation Auto Update"));
    setAttribute(Qt::WA_QuitOnClose); // a tool window does not end the program by itself
    setFixedSize(490, 356);

    auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setToolTip(text); // a long path shows whole here
        return l;
    };
    m_lblCabinet = label(QStringLiteral("lblCabinet"), QStringLiteral("Unpack file: ") + arguments.cabinet);
    m_lblFolder = label(QStringLiteral("lblFolder"), QStringLiteral("Main directory: ") + arguments.folder);
    m_lblProgram = label(QStringLiteral("lblProgram"), QStringLiteral("Application to re-start: ") + arguments.program);
    lblStatus = label(QStringLiteral("lblStatus"), QString());
    dxProgBar = new QProgressBar(this);
    dxProgBar->setObjectName(QStringLiteral("dxProgBar"));
    dxProgBar->setValue(0);

    cabContent = new QTreeWidget(this);
    cabContent->setObjectName(QStringLiteral("cabContent"));
    cabContent->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Date"), QStringLiteral("Size"), QStringLiteral("Path")});
    const int widths[] = {150, 75, 75, 100};
    for (int column = 0; column < 4; ++column)
        cabContent->setColumnWidth(column, widths[column]);
    cabContent->setRootIsDecorated(false);
    cabContent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cabContent->setSelectionBehavior(QAbstractItemView::SelectRows);
    cabContent->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(m_lblCabinet), static_cast<QWidget*>(m_lblFolder),
                       static_cast<QWidget*>(m_lblProgram), static_cast<QWidget*>(lblStatus), static_cast<QWidget*>(dxProgBar)})
        layout->addWidget(w);
    layout->addWidget(cabContent, 1);

    // Esc closes the window whichever control has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TLoadMain::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_painted)
        return;
    // The update runs once, after this first paint has reached the screen.
    m_painted = true;
    QMetaObject::invokeMethod(this, &TLoadMain::Run, Qt::QueuedConnection);
}

void TLoadMain::Run()
{
    if (!isVisible())
        return; // closed before the run began: nothing is unpacked or started
    try {
        move(0, 0);
        QCoreApplication::processEvents();
        // The program that started us is still closing: a plain pause gives it time to let go of its files.
        QThread::msleep(static_cast<unsigned long>(m_closingPauseMs));

        CabFile cab(m_arguments.cabinet, TargetFolder(m_arguments));
        cab.setProgress([this](const QString& name, qint64 written, qint64 size) { ShowProgress(name, written, size); });
        ShowEntries(cab.List());
        if (m_install)
            ExtractWithRetry(cab, m_arguments);

        lblStatus->setText(RestartStatus(m_arguments));
        repaint();
        RestartProgram(m_arguments, m_launcher);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
    close();
}

void TLoadMain::ShowEntries(const QList<CabinetEntry>& entries)
{
    const QLocale locale;
    for (const CabinetEntry& entry : entries)
        new QTreeWidgetItem(cabContent, {entry.name, locale.toString(entry.stamp.date(), QLocale::ShortFormat),
                                         QString::number(entry.size), QString()});
    // The date and size show whole, also where the short date format is longer than the column.
    for (const int column : {1, 2}) {
        const int width = cabContent->columnWidth(column);
        cabContent->resizeColumnToContents(column);
        cabContent->setColumnWidth(column, qMax(width, cabContent->columnWidth(column)));
    }
    cabContent->repaint();
}

void TLoadMain::ShowProgress(const QString& fileName, qint64 written, qint64 size)
{
    // The bar counts in ints: a file above 2 GB is shown in kilobytes.
    const qint64 unit = size > std::numeric_limits<int>::max() ? 1024 : 1;
    dxProgBar->setMaximum(int(qMax<qint64>(size / unit, 1)));
    dxProgBar->setValue(size == 0 ? 1 : int(written / unit));
    const QString status = QStringLiteral("Unpacking file: ") + fileName;
    if (lblStatus->text() != status) {
        lblStatus->setText(status);
        lblStatus->repaint();
    }
    dxProgBar->repaint();
}

} // namespace unpacker
