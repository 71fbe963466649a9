#pragma once
#include <QMainWindow>

class QLabel;
class QMdiArea;
class QAction;

namespace desktop {

// The main window: MDI area, status bar (database, user) and the File menu. It loads the settings
// when created and connects after its first paint.
class TfrmDesktop : public QMainWindow {
    Q_OBJECT
public:
    TfrmDesktop();
    ~TfrmDesktop() override;

    void EnableActions(bool on);
    void CloseDatabase();
    // Shows the window in front, restored when it was minimized.
    void BringToFront();

    QMdiArea* mdiArea() const { return m_mdi; }

public slots:
    void File_OpenExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormPaint();
    void wireDataModule();

    QMdiArea* m_mdi = nullptr;
    QLabel* m_statusDatabase = nullptr;
    QLabel* m_statusUser = nullptr;
    QAction* m_open = nullptr;
    QAction* m_exit = nullptr;
    bool m_painted = false;
};

} // namespace desktop
