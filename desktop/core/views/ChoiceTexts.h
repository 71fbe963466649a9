#pragma once
#include "desktop/core/MasterData.h"
#include "platform/ui/GridModel.h"

namespace desktop {

// A grid column that shows the text of each key of a pick list in place of the stored key (a rate
// type 1 as "Activity"); keys the list lacks show as they are.
inline auto ChoiceTexts(const PickList& choices)
{
    QList<std::pair<QVariant, QString>> texts;
    for (const PickItem& item : choices)
        texts.append({item.key, item.text});
    return platform::ui::ValueTexts(texts);
}

} // namespace desktop
