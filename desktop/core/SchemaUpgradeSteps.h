#pragma once
#include <vector>

namespace desktop {

// One guard of an upgrade step: when the column `field` of `table` is missing, `script` runs.
struct UpgradeGuard {
    const char* field;
    const char* table;
    const char* script;
};

// Step n takes a company database from version (n-1).0 to n.0.
struct UpgradeStep {
    int version;
    std::vector<UpgradeGuard> guards;
};

// Steps 2 to 39, in order.
const std::vector<UpgradeStep>& UpgradeSteps();

} // namespace desktop
