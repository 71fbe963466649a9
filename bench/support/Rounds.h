// What the benchmarks that run the product and its floors in rounds print beside their figures.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bench {

// The one-minute load average of the machine; -1 when it cannot be read.
inline double LoadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

// The median of the rounds' figures; 0 for none.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace bench
