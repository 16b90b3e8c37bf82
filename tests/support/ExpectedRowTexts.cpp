#include "ExpectedRowTexts.h"

QStringList expectedRowTexts(int row)
{
    QStringList texts;
    for (const std::string& text : expectedRowStrings(row))
        texts.append(QString::fromStdString(text));
    return texts;
}
