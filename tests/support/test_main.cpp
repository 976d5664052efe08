#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/TempDir.h"

// Every test program runs headless and with a data root of its own, so tests
// never touch a user's files and never need a display.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto root = std::make_unique<testing_support::TempDir>();
    ::setenv("TIDEMARK_ROOT", root->path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    root.reset();
    return rc;
}
