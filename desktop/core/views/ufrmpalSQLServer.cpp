/*
 * Lets the user pick one database name from a list read from a server. m_name carries the value
 * both ways: it holds the current name before the dialog runs, OK replaces it with the text of the
 * box, and the Cancel button empties it. The first show event starts the one load, which then
 * selects the name held in m_name, so SetDatabaseName has to come before the dialog is shown.
 */
#include "desktop/core/views/ufrmpalSQLServer.h"

#include "maker/zynTaskDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace desktop {

TfrmpalSQLServer::TfrmpalSQLServer(const PalladiumConnection& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection), edtSQLServer(new QComboBox(this))
{
    setObjectName(QStringLiteral("frmpalSQLServer"));
    setWindowTitle(QStringLiteral("Available SQL Databases"));
    edtSQLServer->setObjectName(QStringLiteral("edtSQLServer"));
    edtSQLServer->setEditable(false);
    edtSQLServer->setMinimumWidth(260);
    edtSQLServer->installEventFilter(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_name = edtSQLServer->currentText();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        m_name.clear();
        reject();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Palladium databases:"), this));
    layout->addWidget(edtSQLServer);
    layout->addWidget(buttons);
}

QString TfrmpalSQLServer::Pick(QWidget* owner, const QString& current, const PalladiumConnection& connection)
{
    TfrmpalSQLServer picker(connection, owner);
    picker.SetDatabaseName(current);
    picker.exec();
    return picker.DatabaseName();
}

void TfrmpalSQLServer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_loaded)
        return;
    // Set before the timer fires, so a second show event can't queue another load and list the
    // names twice.
    m_loaded = true;
    // Listed once the dialog is on screen, so the hourglass shows over it.
    QTimer::singleShot(0, this, [this] { loadList(); });
}

void TfrmpalSQLServer::loadList()
{
    QStringList names;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        names = PalladiumDatabases(m_connection);
    } catch (const std::exception& e) {
        // Restored before the message opens, or the hourglass would stay up while the user has to
        // answer it.
        QApplication::restoreOverrideCursor();
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiInformation, 0);
        return;
    }
    QApplication::restoreOverrideCursor();
    edtSQLServer->addItems(names);
    // The stored name shows even when the server did not list it.
    const int at = edtSQLServer->findText(m_name);
    // With "C" stored and "A" and "B" listed, the box reads C, A, B with C selected. The match is
    // case-sensitive, so a stored "a" is also added. With no stored name the first entry stays
    // selected.
    if (at >= 0) {
        edtSQLServer->setCurrentIndex(at);
    } else if (!m_name.isEmpty()) {
        edtSQLServer->insertItem(0, m_name);
        edtSQLServer->setCurrentIndex(0);
    }
}

bool TfrmpalSQLServer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtSQLServer && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Passed on, either key would reach the dialog and press its default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace desktop
