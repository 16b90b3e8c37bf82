#pragma once

#include "AnsiString.h"

// Compares two texts in the user's collation (from the environment: LC_ALL, else LC_COLLATE, else
// LANG), case-sensitive. Returns -1, 0 or 1. The locale is read once, on first use; an unknown
// locale falls back to byte order. The texts are read in place.
int AnsiCompareStr(AnsiStringView s1, AnsiStringView s2);
