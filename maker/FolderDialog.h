#pragma once
// The browse-for-folder component: a folder chooser with a preselected folder, a chosen position and caption.
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

namespace maker {

enum TOptions : unsigned {
    fdoBrowseForComputer = 1u << 0,
    fdoBrowseForPrinter = 1u << 1,
    fdoDontgoBelowDomain = 1u << 2,
    fdoReturnFSAncestors = 1u << 3,
    fdoReturnOnlyFSDirs = 1u << 4,
    fdoStatusText = 1u << 5,
    fdoNewDialogStyle = 1u << 6,
    fdoNoNewFolderButton = 1u << 7,
    fdoEditBox = 1u << 8,
    fdoShareable = 1u << 9,
};
using TFolderOptions = unsigned;

enum TDialogPosition { fdpDefault, fdpScreenCenter, fdpXY, fdpParentFormCenter };

// Where the dialog's top-left corner goes: fdpDefault 20 pixels right of and below the owner's corner,
// fdpScreenCenter centred on the work area, fdpXY at (x, y) with negatives taken as 0,
// fdpParentFormCenter centred on the owner.
QPoint FolderDialogPlacement(TDialogPosition position, const QSize& dialogSize, const QRect& ownerRect,
                             const QRect& workArea, int x, int y);

// Only file-system folders can be chosen here; of the options only fdoNoNewFolderButton changes the
// dialog (the others are the shell's and have nothing to act on).
class TFolderDialog {
public:
    TFolderDialog(); // Directory = the current folder, fdpDefault, [fdoNewDialogStyle], no caption

    QString Title;   // the instruction above the folder tree
    QString Caption; // the window caption; empty keeps the default one
    QString Directory;
    TFolderOptions Options = fdoNewDialogStyle;
    TDialogPosition DialogPosition = fdpDefault;
    int DialogX = 0, DialogY = 0;
    static QString Version() { return QStringLiteral("1.1.4.1"); }

    // Shows the dialog modally over owner (else the active window); a Directory that is not an existing
    // folder starts at the current folder. True and Directory set when a folder was chosen.
    bool Execute(QWidget* owner = nullptr);
};

} // namespace maker
