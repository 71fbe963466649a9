/*
 * Moves the OAuth settings between the SYSTEMOPT table and the program, with the secret columns
 * enciphered in storage and plain in memory. Reading accepts both forms, so rows with plain
 * secrets keep working until SealOAuthSecrets converts them. The Office365 sender gets the same
 * pair of functions through its options, so the tokens it handles follow the same rule as the
 * client secret.
 */
#include "desktop/core/OAuthSettings.h"

#include "desktop/core/StoredSecret.h"

#include "platform/firebird/Dataset.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

const QStringList& OAuthSecretColumns()
{
    // SealOAuthSecrets builds its SELECT and its loop from this list, so a further secret column
    // is sealed once it is added here.
    static const QStringList columns = {QStringLiteral("MSAZSCRETID"), QStringLiteral("OLACCESSTOKEN"), QStringLiteral("OLREFRESHTOKEN")};
    return columns;
}

QString RevealOAuthSecret(const QString& stored)
{
    // Text that is not recognised as enciphered is returned unchanged.
    return IsEnciphered(stored) ? RevealSecret(stored) : stored;
}

OAuthValues ReadOAuthValues(const Dataset& row)
{
    const auto text = [&row](const char* column) { return row.FieldByName(QString::fromLatin1(column)).AsString(); };
    // The values are matched by position, so their order must follow the members of OAuthValues.
    // The client secret leaves here as plain text.
    return {text("MSAUTHENDPOINT"), text("MSTOKENENDPOINT"), row.FieldByName(QStringLiteral("MSAZPORTNO")).AsInteger(),
            text("MSAZCLIENTID"), RevealOAuthSecret(text("MSAZSCRETID"))};
}

void SaveOAuthValues(Dataset& row, const OAuthValues& values)
{
    // A row already in edit or insert is used as it is, so the Post below also stores its other
    // pending changes.
    if (row.state() != Dataset::State::Edit && row.state() != Dataset::State::Insert)
        row.Edit();
    // Empty text is stored as NULL rather than as an empty string.
    const auto text = [](const QString& value) { return value.isEmpty() ? QVariant() : QVariant(value); };
    row.SetField(QStringLiteral("MSAUTHENDPOINT"), text(values.authEndpoint));
    row.SetField(QStringLiteral("MSTOKENENDPOINT"), text(values.tokenEndpoint));
    row.SetField(QStringLiteral("MSAZPORTNO"), values.port);
    row.SetField(QStringLiteral("MSAZCLIENTID"), text(values.clientId));
    // Enciphered on every save, whichever form the column held before.
    row.SetField(QStringLiteral("MSAZSCRETID"), text(StoreSecret(values.clientSecret)));
    row.Post();
}

void KeepOAuthSecretsEnciphered(components::Office365Options& options)
{
    options.revealSecret = RevealOAuthSecret;
    options.storeSecret = StoreSecret;
}

void ClearOAuthTokens(platform::firebird::Database& db)
{
    Transaction tr(db, TransactionKind::Write);
    platform::firebird::InTransaction(tr, [&] {
        // Without a WHERE clause this covers every row; endpoints, client id and client secret
        // stay.
        Query(db, tr, QStringLiteral("UPDATE SYSTEMOPT SET OLACCESSTOKEN = NULL, OLREFRESHTOKEN = NULL")).ExecQuery();
    });
}

bool SealOAuthSecrets(platform::firebird::Database& db)
{
    Transaction tr(db, TransactionKind::Write);
    // All rows are sealed in one transaction, so a failure part way leaves none of them converted.
    return platform::firebird::InTransaction(tr, [&] {
        bool changed = false;
        Query read(db, tr, QStringLiteral("SELECT ID, %1 FROM SYSTEMOPT").arg(OAuthSecretColumns().join(QStringLiteral(", "))));
        // Plain values are collected first and written after the read is closed, so the table is
        // not updated under its own open cursor.
        QList<QPair<QVariant, QPair<QString, QString>>> clear; // row id, column and value
        for (read.ExecQuery(); !read.Eof(); read.Next())
            for (const QString& column : OAuthSecretColumns()) {
                const QString value = read.FieldByName(column).AsString();
                // Empty and already enciphered values are passed over. A row with a plain client
                // secret and two enciphered tokens adds one entry, which leads to one UPDATE and a
                // result of true; a later run finds nothing to do.
                if (!value.isEmpty() && !IsEnciphered(value))
                    clear.append({read.FieldByName(QStringLiteral("ID")).Value(), {column, value}});
            }
        read.Close();
        for (const auto& [id, entry] : clear) {
            // A parameter can stand only for a value, so the column name goes into the text; it
            // comes from the fixed list above.
            Query write(db, tr, QStringLiteral("UPDATE SYSTEMOPT SET %1 = :SECRET WHERE ID = :ID").arg(entry.first));
            write.SetParam(QStringLiteral("SECRET"), StoreSecret(entry.second));
            write.SetParam(QStringLiteral("ID"), id);
            write.ExecQuery();
            changed = true;
        }
        return changed;
    });
}

} // namespace desktop
