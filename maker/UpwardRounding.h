#pragma once
// Sets the FPU to round upwards (towards plus infinity) while it lives and gives the previous mode
// back in every case. A source file that computes under it is built with -frounding-math, so that
// the compiler assumes no rounding mode.
#include <cfenv>

namespace maker {

class UpwardRounding {
public:
    UpwardRounding() : m_saved(std::fegetround()) { std::fesetround(FE_UPWARD); }
    ~UpwardRounding() { std::fesetround(m_saved); }
    UpwardRounding(const UpwardRounding&) = delete;
    UpwardRounding& operator=(const UpwardRounding&) = delete;

private:
    int m_saved;
};

} // namespace maker
