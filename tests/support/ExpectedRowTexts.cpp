#include "ExpectedRowTexts.h"

QStringList expectedRowTexts(int row)
{
    const QString n = QString::number(row);
    return {n, "SubItem0_" + n, "SubItem1_" + n, "SubItem2_" + n};
}
