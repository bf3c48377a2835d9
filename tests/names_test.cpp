// CTest pads each result line to the longest test name in the run. With
// three-digit test counts, a name of 56 characters, "Prefix/Suite.Test/Case"
// in full, makes a line of 100 columns.
#include <gtest/gtest.h>

#include <string>

// Each test binary has its own copy, under a suite name of its own.
#ifndef TENBY_NAMES_SUITE
#define TENBY_NAMES_SUITE TestNames
#endif

TEST(TENBY_NAMES_SUITE, KeepCTestLinesWithinHundredColumns) {
    const size_t LONGEST = 56;
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    std::string tooLong;
    for (int i = 0; i < all.total_test_suite_count(); i++) {
        const testing::TestSuite& suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); j++) {
            std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
            if (name.size() > LONGEST) tooLong += name + "\n";
        }
    }
    EXPECT_EQ(tooLong, "");
}
