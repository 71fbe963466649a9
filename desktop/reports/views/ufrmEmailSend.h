#pragma once
#include "desktop/core/MailQueue.h"
#include "desktop/reports/EmailQueue.h"

#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace platform::ui {
class DataGrid;
}

namespace desktop {

// "Fee eMail Documents": the queued document e-mails as two mailboxes, "Outbox" and "Sent Items".
// The user ticks or clears "Email Sent" of a row (written at once; Space in the grid does the same),
// opens a row's document, and sends every queued document through the mail queue. A child window
// of the main window, at most once; Esc closes it.
class TfrmEmailSend : public QWidget {
    Q_OBJECT
public:
    explicit TfrmEmailSend(QWidget* parent = nullptr);

    // Progress and the hourglass while the queue is sent (the main window's status bar).
    MailContext mailContext;

    QListWidget* mailboxes() const { return m_mailboxes; }
    platform::ui::DataGrid* grid() const { return m_grid; }
    QCheckBox* emailSent() const { return m_sent; }
    QCheckBox* saveLocal() const { return m_saveLocal; }
    Mailbox shownMailbox() const { return m_box; }

public slots:
    void SendEmails();
    void OpenDocument();
    void ResetGrid();
    void Reload();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mailboxChanged();
    void showRows();
    void showFocusedRow();
    void setFocusedSent(bool sent);

    QListWidget* m_mailboxes = nullptr;
    platform::ui::DataGrid* m_grid = nullptr;
    QCheckBox* m_sent = nullptr;
    QCheckBox* m_saveLocal = nullptr;
    Mailbox m_box = Mailbox::Outbox;
    QStringList m_names;             // the columns of the rows read
    std::vector<QVariantList> m_rows; // the mailbox as last read, with the ticks made since
    bool m_shown = false;
};

} // namespace desktop
