#pragma once
// Where tests save pictures for a person to look at. Each process has a
// folder of its own below the temporary folder, removed when it ends; set
// TIDEMARK_TEST_PICTURES to a folder to keep them. Names carry the running
// test's name and the process id, so two runs never write the same file.

#include <string>

namespace testing_support {

// The full path for a picture of the running test, e.g. "grab.png".
std::string PicturePath(const std::string& name);

}  // namespace testing_support
