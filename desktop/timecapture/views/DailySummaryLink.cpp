/*
 * Keeps two registered callbacks, each in a function-local static that is created on first use.
 * Until a setter has run, the getter returns an empty std::function, so test it before calling.
 */
#include "desktop/timecapture/views/DailySummaryLink.h"

namespace desktop {

namespace {
DailySummaryRunner& runner()
{
    static DailySummaryRunner registered;
    return registered;
}
} // namespace

void SetDailySummaryRunner(DailySummaryRunner runner_)
{
    runner() = std::move(runner_);
}

const DailySummaryRunner& DailySummary()
{
    return runner();
}

} // namespace desktop

namespace desktop {

namespace {
DashboardOpener& opener()
{
    static DashboardOpener registered;
    return registered;
}
} // namespace

void SetDashboardOpener(DashboardOpener opener_)
{
    opener() = std::move(opener_);
}

const DashboardOpener& EmployeeDashboard()
{
    return opener();
}

} // namespace desktop
