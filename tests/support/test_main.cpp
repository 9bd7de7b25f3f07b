#include "SkipReport.h"
#include "TempHome.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <iostream>

int main(int argc, char** argv)
{
    ::testing::UnitTest& unitTest = *::testing::UnitTest::GetInstance();
    // Owned by GoogleTest, which outlives main: a test that ends the process (a death test's
    // child) must not leave it a listener that is already gone.
    auto* skips = new SkipReport;
    int result = 0;
    {
        // Before Qt reads the environment: settings and caches go into a home of this run only.
        const TempHome home;
        // Test discovery runs this program outside ctest's environment.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        unitTest.listeners().Append(skips);
        result = RUN_ALL_TESTS();
    }
    // Last, once the application and the home are gone: a fault while they go is no skip. A fault
    // later still (a static's destructor, an atexit handler, a sanitizer's report at exit) ends
    // the process with a status of its own, and ctest counts that as a failure.
    if (!SkipReport::SkippedRun(result, unitTest))
        return result;
    skips->Print(std::cout);
    return FARM_SKIP_EXIT_CODE;
}
