#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace maker {

// The workstation's 8-bit code page: the database connection, scrambled and enciphered values,
// ledger texts and task data are bytes in this code page. Default "windows-1252".
void SetAnsiCodePage(const QByteArray& name);
QByteArray AnsiCodePage();

// Text to code-page bytes; a character the code page cannot hold raises EZYNError naming it.
QByteArray ToAnsi(const QString& text);
// Code-page bytes to text.
QString FromAnsi(QByteArrayView bytes);

} // namespace maker
