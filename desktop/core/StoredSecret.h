#pragma once
#include <QString>

namespace desktop {

// Secrets kept in a column of the company database. New values are enciphered under the
// database pass phrase (Deployment.h) and marked with a leading "~"; a value without the mark is
// the older scrambled form, which is still read.
QString StoreSecret(const QString& plain);
QString RevealSecret(const QString& stored);
// Whether a stored value carries the mark of the enciphered form.
bool IsEnciphered(const QString& stored);
// The characters of the longest plain text whose stored form fits a column of storedLength
// characters (the stored form is longer than the text: the mark and four characters for every three).
int SecretPlainLength(int storedLength);

} // namespace desktop
