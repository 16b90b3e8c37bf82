// gtest main for the suites without Qt: every test runs under the program's own memory budget.
#include "StoredRowsBudgetScope.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const TestProgramBudget budget;
    return RUN_ALL_TESTS();
}
