// The outside-programs popup built from the program profile's section.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/IniAccess.h"
#include "platform/controls/WinMenu.h"
#include "tests/shell/MenuDump.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/ExternalProgramMenu.h"
#include "shell/QKControlApp.h"

namespace {

std::string Dump(HMENU menu) { return shell_test::DumpMenu(menu); }

// The tools popup as the menu resource holds it: the list's separator and
// its placeholder, then one more entry below.
HMENU ToolsPopup()
{
    // The placeholder ends up at position 2, counting from zero. The caller destroys the menu.
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, 1, "系统设置");
    ::AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(popup, MF_STRING, ID_EXTERNAL_PROGRAM_FIRST, "无");
    return popup;
}

// The menu text lists the items in order, each as title#id and a separator as "-". The position is
// the one expected after filling.
struct ProgramsCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> entries;
    const char* menu;
    UINT position;
};

class ExternalProgramMenuTest : public ::testing::TestWithParam<ProgramsCase> {
protected:
    void SetUp() override
    {
        shell_test::App();
        // Entries left from elsewhere would appear in the menu, so each case starts from an empty
        // section.
        WriteIniString("外部程序", nullptr, nullptr, GetProgramProfilePath());
    }
    void TearDown() override { WriteIniString("外部程序", nullptr, nullptr, GetProgramProfilePath()); }
};

TEST_P(ExternalProgramMenuTest, ConfiguredProgramsReplaceThePlaceholder)
{
    const ProgramsCase& c = GetParam();
    for (const auto& [key, value] : c.entries)
        WriteIniString("外部程序", key, value, GetProgramProfilePath());
    HMENU popup = ToolsPopup();
    // Goes in as the placeholder's index and is updated by the call, so the next opening must pass
    // the updated value.
    UINT position = 2;
    // The result is the number of items in the whole popup, not the number of programs added.
    const int count = FillExternalProgramsPopup(popup, position);
    EXPECT_EQ(count, ::GetMenuItemCount(popup));
    EXPECT_EQ(Dump(popup), c.menu);
    // This is the index of the last item: two programs after the first entry and the separator
    // give 3. With none, both the placeholder and the separator go, leaving 0.
    EXPECT_EQ(position, c.position);
    // Opening again lists the same entries once.
    UINT again = position;
    FillExternalProgramsPopup(popup, again);
    EXPECT_EQ(Dump(popup), c.menu);
    ::DestroyMenu(popup);
}

// Entries come out by id, not in the order written. Two fields are enough for an entry, but a
// title alone or an empty title is not. A last field of 50 keeps an entry out where 48 lets it in,
// and 29122, ten past 29112, is already beyond the range listed.
INSTANTIATE_TEST_SUITE_P(Cases, ExternalProgramMenuTest,
    ::testing::Values(
        ProgramsCase{"NoneLosesTheSeparator", {}, "系统设置#1", 0},
        ProgramsCase{"InIdOrderWithGaps",
            {{"29115", "记事本;/usr/bin/gedit;无;无;无;48"}, {"29112", "计算器;/usr/bin/bc"}},
            "系统设置#1,-,计算器#29112,记事本#29115", 3},
        ProgramsCase{"HiddenUntitledAndShortLeftOut",
            {{"29112", "隐藏;/bin/a;无;无;无;50"}, {"29113", ";/bin/b"}, {"29114", "只有标题"},
                {"29116", "可见;/bin/c;无;无;无;48"}, {"29122", "第十一;/bin/d"}},
            "系统设置#1,-,可见#29116", 2}),
    [](const ::testing::TestParamInfo<ProgramsCase>& info) { return std::string(info.param.name); });

}  // namespace
