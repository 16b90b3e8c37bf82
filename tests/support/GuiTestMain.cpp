// gtest main for the GUI suites: one QApplication on the platform the environment names
// (ctest sets the offscreen one), and the program's own memory budget for every test.
#include "StoredRowsBudgetScope.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const TestProgramBudget budget;
    return RUN_ALL_TESTS();
}
