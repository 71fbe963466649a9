/*
 * Lists a database's attachments in a dialog and reads them again on request. The caller fills in
 * the administrator's name and password, then calls LoadAttachments, which keeps a pointer to the
 * database for the Refresh button. Errors leave the first load as exceptions but are shown as a
 * message on a refresh.
 */
#include "desktop/core/views/ufrmFBUsersConnected.h"
#include "desktop/core/UsersConnected.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Database.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desktop {

TfrmFBUsersConnected::TfrmFBUsersConnected(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFBUsersConnected"));
    setWindowTitle(QStringLiteral("Users connected"));
    m_label = new QLabel(this);
    grdUsers = new QTableWidget(1, 4, this);
    grdUsers->setObjectName(QStringLiteral("grdUsers"));
    grdUsers->setHorizontalHeaderLabels({QStringLiteral("User"), QStringLiteral("Remote Address"), QStringLiteral("Time stamp"),
                                         QStringLiteral("Application")});
    grdUsers->horizontalHeader()->setStretchLastSection(true);
    grdUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(refresh);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(grdUsers);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(refresh, &QPushButton::clicked, this, &TfrmFBUsersConnected::btnRefreshClick);
    resize(720, 360);
}

void TfrmFBUsersConnected::LoadAttachments(platform::firebird::Database& database)
{
    // Not owned: the database must outlive the dialog's use of it. It is stored before reading, so
    // Refresh can retry after a failed first load.
    m_database = &database;
    grdUsers->setRowCount(1);
    grdUsers->clearContents();
    // Painting is suspended while rows are filled; both the normal and the failing exit must
    // switch it on again.
    grdUsers->setUpdatesEnabled(false);
    try {
        // The desktop:: prefix is needed because the member function of the same name would
        // otherwise hide the free one.
        const QList<Attachment> list =
            desktop::LoadAttachments(database.DatabaseName(), AdminUser, AdminPassword, ConnectionId(database));
        // An empty list still leaves one blank row: 0 attachments give 1 row, 3 give 3.
        grdUsers->setRowCount(std::max<int>(1, list.size()));
        for (int row = 0; row < list.size(); ++row) {
            const Attachment& a = list[row];
            // The order must match the header labels set in the constructor.
            const QString values[] = {a.user, a.remoteAddress, a.timeStamp, a.application};
            for (int column = 0; column < 4; ++column)
                grdUsers->setItem(row, column, new QTableWidgetItem(values[column]));
        }
    } catch (...) {
        grdUsers->setUpdatesEnabled(true);
        throw;
    }
    grdUsers->setUpdatesEnabled(true);
    // Reached only on success, so after a failure the label keeps its earlier text.
    m_label->setText(QStringLiteral("The following users are connected to: ") + database.DatabaseName());
}

void TfrmFBUsersConnected::btnRefreshClick()
{
    if (!m_database)
        return;
    try {
        LoadAttachments(*m_database);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
}

} // namespace desktop
