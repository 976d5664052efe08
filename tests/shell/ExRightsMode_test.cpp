// The ex-rights mode: read from the profile at start-up, written back at
// shut-down through the application's profile ("LumoStar.ini").

#include <gtest/gtest.h>

#include "core/FolderTable.h"
#include "platform/base/Profile.h"
#include "tests/shell/ShellTestSupport.h"
#include "draw/base/PublicData.h"
#include "shell/ExRightsMode.h"

namespace {

// One profile value with the display bits and calculation flags it must produce, and the value
// expected in the profile after shut-down.
struct ModeCase {
    const char* name;
    int profileValue;
    uint32_t options;
    uint32_t calc;
    int writtenBack;
};

class ExRightsModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ExRightsModeTest, ProfileValueSetsTheBitsAndComesBackAtShutDown)
{
    const ModeCase& c = GetParam();
    CTidemarkApp& app = shell_test::App();
    const std::string profile = GetProgramProfilePath();
    // Checked before the first write, so a wrong path stops the test instead of changing another
    // file.
    ASSERT_EQ(profile, std::string((GetFolderPath(FOLDER_SETTING) + "LumoStar.ini").GetString()));
    WritePrivateProfileStringA("system", "除权设置", std::to_string(c.profileValue).c_str(), profile.c_str());

    // The qualified name runs this class's own version, bypassing a derived override. The profile
    // value must be written before it.
    app.CQKControlApp::InitInstance();
    // The one state the ex-rights commands switch and the views read.
    uint32_t options = 0;
    // Collects just the two ex-rights bits, so other display options cannot disturb the
    // comparison.
    for (uint32_t bit : {DISPLAY_EXRIGHTS_AUTO, DISPLAY_EXRIGHTS_BACKWARD})
        options |= GetPublicData()->TestOption(bit) ? bit : 0;
    EXPECT_EQ(options, c.options);
    EXPECT_EQ(FormulaCalcOptions() & (CALC_EXRIGHTS_FORWARD | CALC_EXRIGHTS_BACKWARD), c.calc);

    // No case expects 77, so finding the right value afterwards proves that WriteBackSettings
    // wrote it. The default of 99 would reveal a missing key.
    WritePrivateProfileStringA("system", "除权设置", "77", profile.c_str());
    app.WriteBackSettings();
    // The function returns an unsigned number; the cast turns 0xFFFFFFFF back into -1 for the
    // forward case.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("system", "除权设置", 99, profile.c_str())), c.writtenBack);
}

// A value of 2 sets no bits and comes back as 0, so an unknown setting is normalised, not
// preserved. The names become part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(Modes, ExRightsModeTest,
    ::testing::Values(
        ModeCase{"Forward", -1, DISPLAY_EXRIGHTS_AUTO, CALC_EXRIGHTS_FORWARD, -1},
        ModeCase{"Backward", 1, DISPLAY_EXRIGHTS_AUTO | DISPLAY_EXRIGHTS_BACKWARD, CALC_EXRIGHTS_BACKWARD, 1},
        ModeCase{"None", 0, 0, 0, 0},
        ModeCase{"OtherValueIsNone", 2, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(ExRightsMode, ForwardWinsWhenBothCalculationFlagsAreSet)
{
    EXPECT_EQ(ExRightsProfileValue(CALC_EXRIGHTS_BACKWARD | CALC_EXRIGHTS_FORWARD), -1);
}

}  // namespace
