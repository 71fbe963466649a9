#pragma once
// The maker's download page for one product, opened in the user's web browser.
#include <QString>
#include <QUrl>

namespace maker {

// The page of a product: the download page's address followed by "?prdid=" and the product number.
QUrl DownloadPageUrl(const QString& downloadPage, int productNumber);

// Opens the product's download page in the user's browser (the hourglass shows meanwhile). False,
// with nothing opened, for a product number of 0 or less or when the desktop has no browser.
bool ShowDownloadPage(const QString& downloadPage, int productNumber);

} // namespace maker
