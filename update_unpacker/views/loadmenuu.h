#pragma once
// The unpacker's one window: the three arguments, a status line, a progress bar and the cabinet's
// files. On its first paint it waits for the program to finish closing, unpacks the cabinet into
// the program folder (asking once whether to try again) and starts the program again, then closes.
//
//     auto window = unpacker::TLoadMain::Create(app.arguments(), launcher); // none: arguments missing
//     if (window) { window->show(); app.exec(); }
#include "update_unpacker/UpdateRun.h"

#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QTreeWidget;

namespace unpacker {

class ProgramLauncher;

class TLoadMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClosingPauseMs = 5000;

    // The window for a command line; none when an argument is missing or blank, after the message
    // that names all three. First of all it finishes or undoes what a killed run left in the
    // program folder (RecoverUnfinishedUpdate); when that leaves something, the window unpacks
    // nothing and only starts the program again.
    static std::unique_ptr<TLoadMain> Create(const QStringList& commandLine, ProgramLauncher& launcher,
                                             int closingPauseMs = kClosingPauseMs);

    TLoadMain(const UpdateArguments& arguments, ProgramLauncher& launcher, int closingPauseMs);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Run();
    void ShowEntries(const QList<CabinetEntry>& entries);
    void ShowProgress(const QString& fileName, qint64 written, qint64 size);

    UpdateArguments m_arguments;
    ProgramLauncher& m_launcher;
    int m_closingPauseMs;
    bool m_painted = false;
    bool m_install = true; // false when an earlier interrupted update is still in the way

    QLabel* m_lblCabinet;
    QLabel* m_lblFolder;
    QLabel* m_lblProgram;
    QLabel* lblStatus;
    QProgressBar* dxProgBar;
    QTreeWidget* cabContent;
};

} // namespace unpacker
