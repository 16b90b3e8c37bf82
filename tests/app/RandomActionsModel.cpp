#include "RandomActionsModel.h"

#include "ExpectedRowTexts.h"

std::string RandomActionsModel::expectedCaption(int generatedRow) const
{
    const auto edited = editedCaptions.find(generatedRow);
    return edited != editedCaptions.end() ? edited->second : expectedRowStrings(generatedRow)[0];
}
