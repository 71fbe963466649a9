/*
 * Hands the typed values to ApplyCustomerContract, 0 standing for no entry to exclude.
 */
#include "desktop/timecapture/ContractRateTest.h"

namespace desktop {

ContractAnswer CheckContractRate(const RateTestInput& input)
{
    ContractAnswer answer;
    ApplyCustomerContract(0, input.account, input.employeeId, input.workDate, input.rateId, input.hours, answer);
    return answer;
}

} // namespace desktop
