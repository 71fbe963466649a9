/*
 * Calls each subsystem's own register function in turn; a further subsystem needs its include and
 * its call added here.
 */
#include "desktop/ProgramWindows.h"
#include "desktop/billing/views/BillingWindows.h"
#include "desktop/reports/views/MailWindows.h"
#include "desktop/reports/views/ReportWindows.h"
#include "desktop/timecapture/views/TimecaptureWindows.h"

namespace desktop {

void RegisterProgramWindows()
{
    RegisterTimecaptureWindows();
    RegisterBillingWindows();
    RegisterReportWindows();
    RegisterMailWindows();
}

} // namespace desktop
