/*
 * Builds a product's download address and hands it to the desktop's browser.
 */
#include "maker/DownloadPage.h"

#include <QApplication>
#include <QDesktopServices>

namespace maker {

QUrl DownloadPageUrl(const QString& downloadPage, int productNumber)
{
    return QUrl(downloadPage + QStringLiteral("?prdid=") + QString::number(productNumber));
}

bool ShowDownloadPage(const QString& downloadPage, int productNumber)
{
    if (productNumber <= 0)
        return false;
    // Override cursors stack, so this one is taken off again below, whether or not the browser
    // opened.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = QDesktopServices::openUrl(DownloadPageUrl(downloadPage, productNumber));
    QApplication::restoreOverrideCursor();
    return opened;
}

} // namespace maker
