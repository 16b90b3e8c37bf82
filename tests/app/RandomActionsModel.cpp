#include "RandomActionsModel.h"

#include "ListItems.h"
#include "StrToInt.h"

#include <string_view>

std::string RandomActionsModel::expectedCaption(int generatedRow) const
{
    const auto edited = editedCaptions.find(generatedRow);
    return edited != editedCaptions.end() ? edited->second : std::to_string(generatedRow);
}

int generatedRowOf(TListItem* item)
{
    static const std::string prefix = "SubItem0_";
    if (item->SubItems()->Count() < 1)
        return -1;
    const AnsiString& text = item->SubItems()->Strings(0);
    if (text.compare(0, prefix.size(), prefix) != 0)
        return -1;
    return TryStrToInt(std::string_view(text).substr(prefix.size())).value_or(-1);
}
