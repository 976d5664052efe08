#pragma once
// A save killed half way, as a crash or a kill from outside stops it: the
// save runs in a forked child whose replacement of the named file is
// killed after half its new content (TIDEMARK_TEST_KILL_REPLACING).

#include <functional>
#include <string>

namespace testing_support {

// True when the child was killed in the middle of replacing the file named
// fileName (its name alone, no folder); false when the save finished or
// ended otherwise (it never reached that file).
bool SaveKilledHalfWay(const std::string& fileName, const std::function<void()>& save);

}  // namespace testing_support
