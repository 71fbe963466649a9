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
