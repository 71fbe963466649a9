/*
 * Builds a small dialog with a scrolling, read-only text box and an OK button that accepts it.
 */
#include "desktop/timecapture/views/ufrmViewNote.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TfrmViewNote::TfrmViewNote(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmViewNote"));
    setWindowTitle(QStringLiteral("Notes"));
    resize(480, 320);
    auto* v = new QVBoxLayout(this);
    memNotes = new QPlainTextEdit(this);
    // Read only blocks typing, but the text can still be selected and copied, and code can still
    // fill it with setPlainText.
    memNotes->setReadOnly(true);
    memNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(memNotes);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    v->addLayout(row);
}

} // namespace desktop
