/*
 * Lets the user pick, for each date parameter of an SQL statement, what should stand in its place
 * at run time, and rewrites the statement accordingly. Ask() runs the whole exchange: LoadParams()
 * builds one table row per entry in m_rows, accept() copies the choices back into m_rows and
 * produces ResultSQL, and Ask() returns that text. Table rows and m_rows share their index, so the
 * table must not be sorted or reordered in between.
 */
#include "desktop/reports/views/ufrmParamDate.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desktop {

TfrmParamDate::TfrmParamDate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmParamDate"));
    setWindowTitle(QStringLiteral("Parameter date options"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral(
        "This screen displays all parameters that require a date, if you wish to leave the parameter based on the "
        "value entered, then set to 'Leave value' otherwise use one the selected options to have the parameter date "
        "changed at run time."));
    note->setWordWrap(true);
    layout->addWidget(note);
    grdParams = new QTableWidget(0, 3);
    grdParams->setHorizontalHeaderLabels({QStringLiteral("Parameter Name"), QStringLiteral("Current Value"),
                                          QStringLiteral("Value to set at runtime")});
    grdParams->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdParams->horizontalHeader()->setStretchLastSection(true);
    grdParams->verticalHeader()->hide();
    layout->addWidget(grdParams);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 260);
}

void TfrmParamDate::LoadParams(const std::vector<StatementParam>& params, const QString& sourceSQL)
{
    SourceSQL = sourceSQL;
    m_rows = ParamDateRows(params);
    grdParams->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? m_rows[r].name : m_rows[r].currentValue);
            // The name and current value are for reading only; the choice in the third column is
            // the one thing the user can change.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            grdParams->setItem(r, c, item);
        }
        auto* choice = new QComboBox;
        // The choice's value travels as item data, so accept() does not depend on the order of the
        // list. The first choice is preselected, as a combo box does with the first item it gets.
        for (const ParamDateChoice& c : ParamDateChoices())
            choice->addItem(c.description, c.value);
        grdParams->setCellWidget(r, 2, choice);
    }
}

// Reads the combo boxes that LoadParams() put in column 2; the cast is unchecked, so that column
// must hold nothing else. ResultSQL is set before the base call ends exec(), ready for Ask() to
// read.
void TfrmParamDate::accept()
{
    for (int r = 0; r < int(m_rows.size()); ++r)
        m_rows[r].choice = static_cast<QComboBox*>(grdParams->cellWidget(r, 2))->currentData().toInt();
    ResultSQL = ApplyParamDateChoices(SourceSQL, m_rows);
    QDialog::accept();
}

QString TfrmParamDate::Ask(QWidget* parent, const std::vector<StatementParam>& params, const QString& sql)
{
    TfrmParamDate dialog(parent);
    dialog.LoadParams(params, sql);
    // The writer shows the hourglass; the user's choice needs the ordinary cursor.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    // Override cursors stack, so the arrow goes on top of the hourglass and is removed afterwards
    // only if it was put there. The caller gets its hourglass back.
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = dialog.exec();
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    return result == QDialog::Accepted ? dialog.ResultSQL : QString();
}

} // namespace desktop
