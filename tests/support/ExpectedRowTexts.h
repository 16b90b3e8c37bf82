#pragma once

#include <QStringList>

// The texts of generated test row n as a list shows them, column by column: "n", then
// "SubItem0_n" to "SubItem2_n". Written out here, not taken from the generator, so that the tests
// check it.
QStringList expectedRowTexts(int row);
