#pragma once
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

namespace desktop {

// A field with its browse button ("...") beside it; the button is handed back through *button.
inline QWidget* WithBrowseButton(QLineEdit* edit, QToolButton** button, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    *button = new QToolButton(row);
    (*button)->setText(QStringLiteral("..."));
    layout->addWidget(*button);
    return row;
}

} // namespace desktop
