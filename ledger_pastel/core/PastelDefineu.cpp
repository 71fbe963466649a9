#include "ledger_pastel/core/PastelDefineu.h"

namespace pastel {

PastelState& Pastel()
{
    static PastelState state;
    return state;
}

PastelTable* TableOf(PastelFile file) { return Pastel().tables[size_t(file)].get(); }

} // namespace pastel
