#pragma once
#include "desktop/core/MasterData.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Transaction.h"

#include <QString>

namespace desktop {

class TfbData;

// The headless part of "Set up Customer Rate Defaults": for one customer a CUSTOMERRATE row is
// proposed for every unblocked activity and expense code the customer has no rate for. The rows
// live in the dialog's own transaction until "Confirm entries..." keeps the ticked ones; anything
// else rolls them back.
class DefaultBillItems {
public:
    explicit DefaultBillItems(TfbData& data);
    ~DefaultBillItems(); // an unconfirmed transaction is rolled back

    platform::firebird::Dataset Items; // DEFAULTBILL ticks the rows to keep

    // Starts the transaction and adds the candidates of the account.
    void LoadAccount(const QString& account);
    const QString& Account() const { return m_account; }

    void AddNewLine();
    bool ChooseRateCode(const QString& code); // writes the code and posts the row
    PickList RateCodeList() const;            // codes of the focused row's rate type

    // "Confirm entries...": asks; unticked rows go, the rest is committed. A failed commit is
    // rolled back and reported. False when the user said No (the dialog stays open).
    bool Confirm();
    // "Abandon all entries...": asks; rolls back unless No. False when the dialog stays open.
    bool Abandon();
    // Closing the dialog any other way: asks while entries are unconfirmed. False keeps it open.
    bool CanClose();
    bool Pending() const { return m_write.InTransaction(); }

private:
    void addCandidates(int rateType, const QString& sql);
    TfbData& m_data;
    platform::firebird::Transaction m_write;
    QString m_account;
};

} // namespace desktop
