// A second workstation on a company database for the concurrency tests (testing/firebird/
// SecondWorkstation.h), with the desktop's own document numbering: "billingno" draws the next bill
// number in its open transaction, as a bill run on that workstation does; "billno EMPID" the
// employee's next bill reference, as a timesheet import there does.
#include "desktop/core/DocumentNumbers.h"
#include "testing/firebird/WorkstationProbe.h"

int main(int argc, char** argv)
{
    return testing_support::RunWorkstationProbe(
        argc, argv, {{QStringLiteral("billingno"), [](platform::firebird::Transaction& tr, const QString&) {
                          return desktop::GetNextBillingNo(tr);
                      }},
                     {QStringLiteral("billno"), [](platform::firebird::Transaction& tr, const QString& empId) {
                          return desktop::GetNextBillNo(empId, tr);
                      }}});
}
