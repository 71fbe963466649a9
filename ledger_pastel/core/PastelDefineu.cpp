/*
 * Holds the one shared state and hands out its table objects, opening a postponed one when it is
 * asked for.
 */
#include "ledger_pastel/core/PastelDefineu.h"
#include "ledger_pastel/core/PastelComp.h"

namespace pastel {

PastelState& Pastel()
{
    static PastelState state;
    return state;
}

PastelTable* TableOf(PastelFile file)
{
    PastelTable* table = Pastel().tables[size_t(file)].get();
    if (table && table->OpenLeftForFirstUse())
        OpenOnFirstUse(*table);
    return table;
}

} // namespace pastel
