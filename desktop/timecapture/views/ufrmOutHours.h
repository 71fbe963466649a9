#pragma once
#include <QDialog>

class QLabel;

namespace desktop {

class TMasterTableWindow;
class TOutHoursList;

// "Out of Hours, Hours": the out-of-hours bands of one work week.
class TfrmOutHours : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOutHours(QWidget* parent = nullptr);

    void SetWorkWeek(qint64 workWeekId);
    TMasterTableWindow* bands() const { return m_bands; }
    QLabel* lblTitle = nullptr;

    void done(int result) override; // posts a pending band first

private:
    TOutHoursList& list();
    TMasterTableWindow* m_bands = nullptr;
};

} // namespace desktop
