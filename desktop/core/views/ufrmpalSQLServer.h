#pragma once
#include "desktop/core/LedgerServers.h"

#include <QDialog>

class QComboBox;

namespace desktop {

// "Available SQL Databases": the Palladium databases of a server, listed by the ledger server the
// first time the dialog shows. The caller sets the current name, shows the dialog modally and reads
// the chosen name after it closes ("Cancel" leaves it empty).
class TfrmpalSQLServer : public QDialog {
    Q_OBJECT
public:
    TfrmpalSQLServer(const PalladiumConnection& connection, QWidget* parent = nullptr);

    void SetDatabaseName(const QString& name) { m_name = name; }
    QString DatabaseName() const { return m_name; }

    // The picker as the system settings window opens it: the chosen name, or empty.
    static QString Pick(QWidget* owner, const QString& current, const PalladiumConnection& connection);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadList();

    PalladiumConnection m_connection;
    QString m_name;
    QComboBox* edtSQLServer;
    bool m_loaded = false;
};

} // namespace desktop
