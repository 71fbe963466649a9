#include "desktop/core/views/RangeEditors.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace desktop {

namespace {

// A line editor without a length of its own reports Qt's "no limit".
constexpr int kNoMaxLength = 32767;

void copyText(const QLineEdit& from, QLineEdit& to)
{
    if (!from.text().trimmed().isEmpty()) {
        to.setText(from.text());
        return;
    }
    const int length = from.maxLength() >= kNoMaxLength ? 0 : from.maxLength();
    to.setText(QString(length, QLatin1Char('Z')));
}

// The key of the chosen row: its data where the list keeps keys apart from the shown text.
QString comboKey(const QComboBox& box) { return box.currentData().isValid() ? box.currentData().toString() : box.currentText(); }

void copyLookup(const QComboBox& from, QComboBox& to)
{
    const QString key = comboKey(from);
    if (key.trimmed().isEmpty()) {
        to.setCurrentIndex(to.count() - 1);
        return;
    }
    const int row = from.currentData().isValid() ? to.findData(from.currentData()) : to.findText(key);
    if (row >= 0)
        to.setCurrentIndex(row);
    else if (to.isEditable())
        to.setEditText(key);
}

} // namespace

void CopyRangeStart(QWidget* from, QWidget* to)
{
    if (auto* f = qobject_cast<QLineEdit*>(from); f && qobject_cast<QLineEdit*>(to))
        copyText(*f, *qobject_cast<QLineEdit*>(to));
    else if (auto* f = qobject_cast<QComboBox*>(from); f && qobject_cast<QComboBox*>(to))
        copyLookup(*f, *qobject_cast<QComboBox*>(to));
    else if (auto* f = qobject_cast<QDateEdit*>(from); f && qobject_cast<QDateEdit*>(to))
        qobject_cast<QDateEdit*>(to)->setDate(f->date());
}

} // namespace desktop
