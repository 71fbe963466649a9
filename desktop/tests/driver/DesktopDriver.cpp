// A test library that a test loads into the desktop program (LD_PRELOAD) to work it as a user would,
// through its windows, while the test watches the program from outside: its start, its end, its
// exit code. The program itself is the one that ships; nothing of it changes.
//
// Once the program has made its application object, the library looks at the program's windows
// every few milliseconds and:
//   - writes "window" to standard output when the main window shows;
//   - opens the company the Open Data window offers first and logs in as ZYN719_DRIVE_USER with
//     ZYN719_DRIVE_PASSWORD, and writes "logged in" once the main window's commands are enabled;
//   - answers every message: Yes to the bill run's two questions ("Do you wish to continue", "happy
//     to confirm"), No to sending e-mails now, the default button to anything else; it writes each
//     as "message <instruction>: <content>" (line breaks as spaces).
// It takes commands, one a line, on standard input:
//   "bill"  Process > Create Fee Invoices: PDF individual, Load customer bills, Create selected
//           bills, then closes the window; writes "billed <rows loaded>" once it has closed;
//   "exit"  File > Exit; writes "exiting" first.
// When ZYN719_DRIVE_SCREENSHOTS names a folder, it saves there a picture of the main window once
// logged in and of the bill run's window with its accounts listed, as "<window name>.png".
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    QString text = line;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmDesktop"))
            return w;
    return nullptr;
}

void screenshot(QWidget* window)
{
    const QString folder = qEnvironmentVariable("ZYN719_DRIVE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const QString file = folder + QLatin1Char('/') + window->objectName() + QStringLiteral(".png");
    if (!QDir().mkpath(folder) || !window->grab().save(file))
        say(QStringLiteral("screenshot failed: ") + file);
}

QAction* command(const QString& name)
{
    QWidget* desktop = mainWindow();
    if (!desktop)
        return nullptr;
    for (QAction* a : desktop->findChildren<QAction*>())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// Clicks a button once the current event has been handled: a click that opens a modal window or
// runs long must not hold up the next look at the windows.
void clickLater(QPushButton* button)
{
    QTimer::singleShot(0, button, [b = QPointer<QPushButton>(button)] {
        if (b)
            QTest::mouseClick(b, Qt::LeftButton);
    });
}

class Driver : public QObject {
public:
    explicit Driver(QObject* parent) : QObject(parent), m_input(STDIN_FILENO, QSocketNotifier::Read, this)
    {
        connect(&m_look, &QTimer::timeout, this, &Driver::look);
        m_look.start(20);
        connect(&m_input, &QSocketNotifier::activated, this, &Driver::read);
    }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        const QString name = modal ? modal->objectName() : QString();
        if (name == QLatin1String("TaskDialog"))
            answer(static_cast<QDialog*>(modal));
        else if (name == QLatin1String("frmOpenData"))
            open(modal);
        else if (name == QLatin1String("frmLogin"))
            logIn(modal);
        else if (name == QLatin1String("frmBillItems"))
            bill(static_cast<QDialog*>(modal));
        QWidget* desktop = mainWindow();
        if (!m_shown && desktop && desktop->isVisible()) {
            m_shown = true;
            say(QStringLiteral("window"));
        }
        QAction* billing = command(QStringLiteral("Process_BillItems"));
        if (!m_loggedIn && !modal && billing && billing->isEnabled()) {
            m_loggedIn = true;
            screenshot(desktop);
            say(QStringLiteral("logged in"));
        }
        if (m_billing == Billing::Asked && !modal && m_loggedIn) {
            m_billing = Billing::Opening;
            QTimer::singleShot(0, billing, &QAction::trigger);
        }
        if (m_billing == Billing::Closing && name != QLatin1String("frmBillItems")) {
            m_billing = Billing::None;
            say(QStringLiteral("billed %1").arg(m_loaded));
        }
    }

    void read()
    {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending += QByteArray(buffer, int(got));
        for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0; m_pending.remove(0, end + 1)) {
            const QByteArray line = m_pending.left(end).trimmed();
            if (line == "bill") {
                m_billing = Billing::Asked;
            } else if (line == "exit") {
                say(QStringLiteral("exiting"));
                if (QAction* exit = command(QStringLiteral("File_Exit")))
                    QTimer::singleShot(0, exit, &QAction::trigger);
            }
        }
    }

    void answer(QDialog* dialog)
    {
        if (dialog->property("zyn719DriveAnswered").toBool())
            return;
        dialog->setProperty("zyn719DriveAnswered", true);
        const auto text = [dialog](const char* label) {
            const auto* l = dialog->findChild<QLabel*>(QLatin1String(label));
            return l ? l->text() : QString();
        };
        const QString instruction = text("lblInstruction");
        const QString content = text("lblContent");
        say(QStringLiteral("message ") + (instruction.isEmpty() ? QString() : instruction + QStringLiteral(": ")) + content);
        QString pressed;
        if (content.contains(QLatin1String("Do you wish to continue")) || content.contains(QLatin1String("happy to confirm")))
            pressed = QStringLiteral("btnYes");
        else if (content.contains(QLatin1String("Would you like to send them now")))
            pressed = QStringLiteral("btnNo");
        QPushButton* button = pressed.isEmpty() ? nullptr : dialog->findChild<QPushButton*>(pressed);
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (!button && b->isDefault())
                button = b;
        if (!button)
            button = dialog->findChild<QPushButton*>();
        clickLater(button);
    }

    void open(QWidget* window)
    {
        auto* list = window->findChild<QListWidget*>(QStringLiteral("lstDatasets"));
        if (window->property("zyn719DriveOpened").toBool() || !list || list->count() == 0)
            return;
        window->setProperty("zyn719DriveOpened", true);
        list->setCurrentRow(0);
        clickLater(window->findChild<QPushButton*>(QStringLiteral("btnOpen")));
    }

    void logIn(QWidget* window)
    {
        if (window->property("zyn719DriveLoggedIn").toBool())
            return;
        window->setProperty("zyn719DriveLoggedIn", true);
        auto* user = window->findChild<QLineEdit*>(QStringLiteral("edtUserID"));
        auto* password = window->findChild<QLineEdit*>(QStringLiteral("edtPWD"));
        user->clear();
        QTest::keyClicks(user, qEnvironmentVariable("ZYN719_DRIVE_USER"));
        QTest::keyClicks(password, qEnvironmentVariable("ZYN719_DRIVE_PASSWORD"));
        clickLater(window->findChild<QPushButton*>(QStringLiteral("btnLogin")));
    }

    // The bill run's window: first its settings and Load, then Create once the accounts are listed,
    // then Esc once the run has ended (its question answered, the list empty again).
    void bill(QDialog* window)
    {
        auto* grid = window->findChild<QTableWidget*>(QStringLiteral("cxGridBilling"));
        const auto button = [window](const QString& caption) {
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->text() == caption)
                    return b;
            return static_cast<QPushButton*>(nullptr);
        };
        switch (m_billing) {
        case Billing::Opening: {
            m_billing = Billing::Loading;
            for (QComboBox* box : window->findChildren<QComboBox*>()) {
                const int pdf = box->findText(QStringLiteral("PDF individual"));
                if (pdf >= 0)
                    box->setCurrentIndex(pdf);
            }
            clickLater(button(QStringLiteral("Load customer bills")));
            break;
        }
        case Billing::Loading:
            if (grid->rowCount() > 0) {
                m_loaded = grid->rowCount();
                screenshot(window);
                m_billing = Billing::Creating;
                clickLater(button(QStringLiteral("Create selected bills")));
            }
            break;
        case Billing::Creating:
            if (grid->rowCount() == 0) {
                m_billing = Billing::Closing;
                QTimer::singleShot(0, window, [w = QPointer<QDialog>(window)] {
                    if (w)
                        QTest::keyClick(w, Qt::Key_Escape);
                });
            }
            break;
        default:
            break;
        }
    }

    enum class Billing { None, Asked, Opening, Loading, Creating, Closing };

    QTimer m_look;
    QSocketNotifier m_input;
    QByteArray m_pending;
    bool m_shown = false;
    bool m_loggedIn = false;
    Billing m_billing = Billing::None;
    int m_loaded = 0;
};

void startDriving() { new Driver(QCoreApplication::instance()); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
