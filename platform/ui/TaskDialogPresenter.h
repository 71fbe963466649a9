#pragma once
#include "maker/zynTaskDialog.h"

#include <QDialog>
#include <QPointer>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace platform::ui {

// The message dialog: icon, instruction in a large font, content text and the common buttons.
// Modal, stays on top; the pressed button's result value is the dialog's result.
class TaskDialog : public QDialog {
    Q_OBJECT
public:
    TaskDialog(const maker::TaskMessage& message, QWidget* parent);
    QPushButton* button(maker::TCommonButton which) const;

    // Where the dialog centres itself when it shows; an invalid rectangle leaves placement to the window system.
    void setCentreArea(const QRect& area) { m_centreArea = area; }

protected:
    void showEvent(QShowEvent* event) override;
    // Escape and the close box answer like Cancel (or Close) when the dialog shows it, else do nothing.
    void reject() override;

private:
    void keepToScreen(QLabel* content, QBoxLayout* texts);

    maker::TCommonButtons m_buttons;
    QRect m_centreArea;
};

// Shows messages as a TaskDialog centred on the active window, else on the main window it was given,
// else on the screen.
class TaskDialogPresenter : public maker::TaskMessagePresenter {
public:
    explicit TaskDialogPresenter(QWidget* mainWindow = nullptr) : m_mainWindow(mainWindow) {}
    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }
    int present(const maker::TaskMessage& message) override;

private:
    QWidget* ownerWindow() const;
    QPointer<QWidget> m_mainWindow;
};

} // namespace platform::ui
