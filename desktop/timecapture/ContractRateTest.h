#pragma once
#include "desktop/core/ContractRating.h"

#include <QDate>
#include <QString>

namespace desktop {

// The headless part of "Test Contract Rate": the contract rating for typed values, with no entry
// left out of the month's used hours.
struct RateTestInput {
    QString account;
    QString employeeId;
    QString rateId; // an activity code
    QDate workDate;
    int hours = 0;
};

// "Check Rate...": the fitting hours ("Hours to charge:"), the default rate ("Rate to charge: ")
// and the rate over the contract hours, as the rating gives them (0 when no band takes the hours).
ContractAnswer CheckContractRate(const RateTestInput& input);

} // namespace desktop
