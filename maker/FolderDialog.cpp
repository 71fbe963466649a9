/*
 * Shows a folder chooser under an instruction text and reports the folder picked. Execute embeds a
 * QFileDialog in a dialog of its own, places that by FolderDialogPlacement and runs it modally.
 * Directory is both the starting folder and the result, and Execute changes it only when an
 * existing folder was accepted.
 */
#include "maker/FolderDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace maker {

QPoint FolderDialogPlacement(TDialogPosition position, const QSize& dialogSize, const QRect& ownerRect,
                             const QRect& workArea, int x, int y)
{
    const QPoint half(dialogSize.width() / 2, dialogSize.height() / 2);
    switch (position) {
    case fdpDefault: return ownerRect.topLeft() + QPoint(20, 20);
    case fdpScreenCenter: return workArea.topLeft() + QPoint(workArea.width() / 2, workArea.height() / 2) - half;
    case fdpXY: return {std::max(x, 0), std::max(y, 0)};
    // QRect::center() lies a pixel short for even sizes: with an owner 100 wide at 0 and a dialog
    // 40 wide, 49 - 20 + 1 = 30 leaves 30 on both sides.
    case fdpParentFormCenter: return ownerRect.center() - half + QPoint(1, 1);
    }
    return {0, 0};
}

TFolderDialog::TFolderDialog() : Directory(QDir::currentPath()) {}

bool TFolderDialog::Execute(QWidget* owner)
{
    if (!owner)
        owner = QApplication::activeWindow();
    const QFileInfo start(Directory);

    QDialog dialog(owner);
    dialog.setObjectName("FolderDialog");
    dialog.setWindowTitle(Caption.isEmpty() ? QStringLiteral("Browse For Folder") : Caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(Title);
    title->setObjectName("lblTitle");
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);

    auto* chooser = new QFileDialog(&dialog);
    // A QFileDialog is a window by itself; as a plain widget it can sit in the layout.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly
                        | (Options & fdoNoNewFolderButton ? QFileDialog::ReadOnly : QFileDialog::Options()));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setDirectory(start.isDir() ? start.absoluteFilePath() : QDir::currentPath());
    layout->addWidget(chooser);
    QObject::connect(chooser, &QFileDialog::accepted, &dialog, &QDialog::accept);
    QObject::connect(chooser, &QFileDialog::rejected, &dialog, &QDialog::reject);

    // The size must be settled first, as the centred positions subtract half of it.
    dialog.adjustSize();
    const QScreen* screen = owner ? owner->screen() : QApplication::primaryScreen();
    dialog.move(FolderDialogPlacement(DialogPosition, dialog.frameGeometry().size(),
                                      owner ? owner->frameGeometry() : QRect(),
                                      screen ? screen->availableGeometry() : QRect(), DialogX, DialogY));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // With nothing selected this is an empty path, which is no folder.
    const QFileInfo chosen(chooser->selectedFiles().value(0));
    if (!chosen.isDir())
        return false;
    Directory = chosen.absoluteFilePath();
    return true;
}

} // namespace maker
