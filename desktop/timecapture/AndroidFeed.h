#pragma once
// The Android data feed: a PHP page that holds each look-up list of the billing database as a fixed
// JSON text and echoes the one asked for by number (?id=101). The Android application fetches its
// employees, codes, customers, rates, projects, tax codes and public holidays from it.
//
// The page is plain text in UTF-8, every line ended by CR LF. Each value is escaped for JSON (quotes,
// backslashes, control characters) and then for the PHP text it stands in (a backslash before every
// apostrophe and backslash), so the application receives exactly the stored text. Values are the
// data layer's text forms: dates as yyyy-mm-dd, numbers with a point.
#include <QByteArray>
#include <QDate>
#include <QString>

namespace desktop {

// The whole page for the database as it is now; today decides the tax codes still in force and the
// holidays of this year on.
QByteArray BuildAndroidFeed(const QDate& today);

// Builds the page and puts it at path: written under a temporary name and renamed over the old file
// only when complete, so a failure (of the database or the disk) leaves the previous page as it was.
void WriteAndroidFeed(const QString& path, const QDate& today);

// A backslash before every apostrophe and every backslash.
QString PhpEscapeQuotes(const QString& text);
// The text as the inside of a JSON string.
QString JsonEscape(const QString& text);

// What must be said wherever the page is made: it serves contacts and rates to anyone who can reach it.
QString AndroidFeedProtectionWarning();

} // namespace desktop
