#pragma once
#include <QDialog>

namespace desktop {

class TMasterTableWindow;

// "Email Time Sheet Processing": the e-mail form's field texts and the EMAILTS columns they go to,
// kept in a list whose target is chosen from a fixed list. Shown modally. Closing (also by Esc)
// posts the row being edited; a post the database refuses is shown and the window stays.
class TfrmSetupEmailProcess : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetupEmailProcess(QWidget* parent = nullptr);

    TMasterTableWindow* list() const { return m_list; }

public slots:
    void Refresh();

protected:
    void done(int result) override;

private:
    TMasterTableWindow* m_list = nullptr;
};

} // namespace desktop
