#pragma once
#include "maker/EZYNError.h"

namespace platform::report {

// Every failure of the report engine: a template that cannot be read, an expression that does not
// parse or evaluate, a dataset or output that fails. The text names what failed and where.
class ReportError : public maker::EZYNError {
public:
    using maker::EZYNError::EZYNError;
};

} // namespace platform::report
