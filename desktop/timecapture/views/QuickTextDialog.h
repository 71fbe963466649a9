#pragma once
// The modal list window the two quick-text tables share: the master-table list of one table in a
// dialog over the main window, with "&New", "Cancel", "&Save", the delete button and the close
// button. Closing (button, Esc or the frame) saves a pending row, a failure being ignored.
#include "desktop/core/views/MasterTableWindow.h"

#include <QDialog>
#include <memory>

namespace desktop {

class QuickTextDialog : public QDialog {
public:
    QuickTextDialog(MasterTableSpec spec, const QString& objectName, const QString& caption, const QString& deleteCaption,
                    const QString& closeCaption, QWidget* parent);

    TMasterTableWindow* list() const { return m_list; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMasterTableWindow* m_list;
};

// "Quick Text Brackets": the brackets with their order, title and blocked flag.
class TfrmTxtBracket : public QuickTextDialog {
public:
    explicit TfrmTxtBracket(QWidget* parent = nullptr);
};

// "Quick Text": the phrases with their order and bracket.
class TfrmQuickText : public QuickTextDialog {
public:
    explicit TfrmQuickText(QWidget* parent = nullptr);
};

} // namespace desktop
