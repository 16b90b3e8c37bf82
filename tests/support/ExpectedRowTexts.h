#pragma once

#include "ExpectedRowStrings.h"

#include <QStringList>

// The texts of test row n as a list shows them, column by column (see ExpectedRowStrings.h).
QStringList expectedRowTexts(int row);
