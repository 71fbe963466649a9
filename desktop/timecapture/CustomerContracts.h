#pragma once
#include "desktop/core/MasterData.h"
#include "platform/firebird/Dataset.h"

#include <QString>

namespace desktop {

class TfbData;

// The two contract pages of the customer window: contract hours (CUSTCONTRACT with the activity
// codes linked to each contract) and the contract fee (CONTRACTHEADER with its hour bands in
// CONTRACTLINES). The datasets write through the customer window's transaction and commit every
// post; they always work on the account the customer window has open.
class CustomerContracts {
public:
    CustomerContracts(TfbData& data, platform::firebird::Transaction& write, const QString& account);

    platform::firebird::Dataset Contracts;
    platform::firebird::Dataset ContractCodes; // of the focused contract
    platform::firebird::Dataset ContractHeader;
    platform::firebird::Dataset ContractLines; // of the fee entry

    void Open();  // contracts and their codes
    void Close(); // every dataset, pending rows dropped
    // Posts the pending rows of all four datasets; stops at the first failure, shows its text and
    // leaves that row in edit (false), so that a closing window keeps what was typed.
    bool PostPending();

    // Contract hours.
    void AppendContract();
    bool SaveContract();                       // a refusal is shown
    void ContractChanged();                    // the focused contract moved: its codes are read
    bool DeleteContract();                     // asks first; removes the linked codes after
    void AppendCode();
    bool SaveCode();                           // a refusal is shown; a row without a code goes at once
    bool DeleteCode();                         // asks first
    PickList ActivityCodes() const;            // unblocked activity codes for the code picker

    // Contract fee.
    void OpenFee();                            // when the page shows
    void LeaveFee();                           // when the page hides: pending rows posted (a refusal is shown)
    bool CreateContract();                     // a fee entry, only when the account has none
    bool DeleteContractFee();                  // asks first; lines go before the entry
    void AddRate();                            // a new band with its proposed start
    bool SaveRate();                           // a refusal is shown
    bool DeleteRate();                         // asks first
    PickList TaxCodes() const;                 // tax codes valid today
    static PickList ContractTypes();           // 1 "Monthly", the only kind

private:
    void prepare();
    // A fee band whose end lies below its start, or that overlaps another band of the entry (sharing
    // only an end hour is no overlap), is refused naming the field to put right.
    void refuseBadBand(const platform::firebird::Dataset& line);
    TfbData& m_data;
    platform::firebird::Transaction& m_write;
    const QString& m_account;
    double m_lastHrsEnd = 0; // HRSEND of the band saved last in this window
};

} // namespace desktop
