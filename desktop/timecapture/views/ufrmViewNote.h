#pragma once
#include <QDialog>

class QPlainTextEdit;

namespace desktop {

// "Notes": a text shown read only; the opener fills it and shows the dialog.
class TfrmViewNote : public QDialog {
    Q_OBJECT
public:
    explicit TfrmViewNote(QWidget* parent = nullptr);
    QPlainTextEdit* memNotes = nullptr;
};

} // namespace desktop
