#pragma once
#include "platform/report/Template.h"

#include <QDialog>

class QWidget;

namespace platform::report {

// A template's dialog page as a window: one row per control, OK and Cancel. OK writes the
// controls' values back into the page so the report reads them.
class DialogPageWindow : public QDialog {
    Q_OBJECT
public:
    explicit DialogPageWindow(DialogPageDef& page, QWidget* parent = nullptr);
    void accept() override;

private:
    DialogPageDef& m_page;
    std::vector<QWidget*> m_editors; // one per control, in the page's order
};

// The desktop's dialog runner for Report::SetDialogRunner: shows the page modally.
bool RunDialogPage(DialogPageDef& page);

} // namespace platform::report
