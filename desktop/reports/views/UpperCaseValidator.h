#pragma once
#include <QValidator>

namespace desktop {

// Keys typed in upper case (account and bill numbers): lower-case letters become upper case as they
// are typed.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace desktop
