#pragma once
#include <QString>

namespace desktop {

// The deployment's settings: section "Security" of "zyn719.ini" beside the program, each with the
// shipped value as its default. Every workstation that shares settings files must use the same values.

// Pass phrase for the enciphered administrator password: the deployment's setting "PassPhrase";
// when the deployment sets none, this user's own phrase, [Security] PassPhrase of "zyn719.ini" in
// the settings folder, made at random (GUID form) the first time it is needed and kept in a file
// only the user may read. The shipped phrase is never used to store a password.
QString DeploymentPassPhrase();
// True when the deployment sets the pass phrase itself.
bool DeploymentSetsPassPhrase();
// The phrase the program shipped with, under which passwords stored before were enciphered.
QString ShippedPassPhrase();
// Pass phrase for secrets kept in the company database (the ledger log-in, for example): every
// workstation reads them, so it is the deployment's setting "DatabasePassPhrase", with the shipped
// phrase as its default.
QString DatabasePassPhrase();
// Password a new database-server user gets when none is typed for him (setting "InitialUserPassword").
QString InitialUserPassword();
// The server's factory administrator password, as the connection-settings window mentions it
// (setting "FactoryAdminPassword").
QString FactoryAdminPassword();

// The maker's addresses behind the About box and the download page: section "Links" of "zyn719.ini"
// beside the program, keys "DownloadPage", "WebSite", "SalesEmail", "Facebook", "Twitter" and
// "LinkedIn", each with the shipped address as its default.
struct MakerLinks {
    QString downloadPage; // the product number is appended as "?prdid=<number>"
    QString webSite;
    QString salesEmail;
    QString facebook;
    QString twitter;
    QString linkedIn;
};
MakerLinks DeploymentLinks();

} // namespace desktop
