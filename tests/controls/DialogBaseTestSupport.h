#pragma once
// Helpers for the tests of the dialog bases, the data tip and the message
// boxes: the GUI, a settings folder of the test process's own (below a
// temporary data root, so HelpID.cfg, DialogTip.cfg and again.ini never
// touch a real one) and reading those files back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/FolderTable.h"
#include "platform/base/DataRoot.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/TempDir.h"

namespace ui_test {

// The data root of the test process, fixed before any test asks for a folder.
inline const testing_support::TempDir& TestDataRoot()
{
    static testing_support::TempDir root;
    return root;
}
inline const bool kDataRootSet = [] {
    SetDataRoot(TestDataRoot().str());
    return true;
}();

inline std::string SettingsPath(const std::string& name)
{
    std::string path = std::string(GetFolderPath(FOLDER_SETTING).GetString()) + name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void RemoveFile(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

class UiTest : public controls_test::ControlsTest {};

}  // namespace ui_test
