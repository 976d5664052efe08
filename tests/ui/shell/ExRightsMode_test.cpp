// The ex-rights mode: read from the profile at start-up, written back at
// shut-down through the application's profile ("LumoStar.ini").

#include <gtest/gtest.h>

#include "core/FolderTable.h"
#include "platform/base/Profile.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/ExRightsMode.h"

namespace {

// One row of the test: profileValue goes into the profile before start-up, options and calc are
// the bits expected after it, and writtenBack is the number expected in the profile after
// shut-down.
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
    ASSERT_EQ(profile, std::string((GetFolderPath(FOLDER_SETTING) + "LumoStar.ini").GetString()));
    // The value has to be in the profile before InitInstance, because start-up is what turns it
    // into bits.
    WritePrivateProfileStringA("system", "除权设置", std::to_string(c.profileValue).c_str(), profile.c_str());

    // App() already ran this start-up once when it made the application, so it is run again here
    // to read the value just written. The qualified name picks the CQKControlApp version without
    // virtual dispatch.
    app.CQKControlApp::InitInstance();
    const ExRightsBits bits = GetExRightsBits();
    EXPECT_EQ(bits.options, c.options);
    EXPECT_EQ(bits.calc, c.calc);

    // 77 overwrites the starting value, so the check cannot pass on what the test itself wrote
    // earlier. A key that is absent would read as the default 99, which matches no row either.
    WritePrivateProfileStringA("system", "除权设置", "77", profile.c_str());
    app.WriteBackSettings();
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("system", "除权设置", 99, profile.c_str())), c.writtenBack);
}

// The value 2 comes back as 0, so an unlisted number is normalised to "none" and not preserved.
INSTANTIATE_TEST_SUITE_P(Modes, ExRightsModeTest,
    ::testing::Values(
        ModeCase{"Backward", -1, OPTION_EXRIGHTS_ON, CALC_EXRIGHTS_BACKWARD, -1},
        ModeCase{"Forward", 1, OPTION_EXRIGHTS_ON | OPTION_EXRIGHTS_FORWARD, CALC_EXRIGHTS_FORWARD, 1},
        ModeCase{"None", 0, 0, 0, 0},
        ModeCase{"OtherValueIsNone", 2, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(ExRightsMode, BackwardWinsWhenBothCalculationFlagsAreSet)
{
    EXPECT_EQ(ExRightsProfileValue(CALC_EXRIGHTS_BACKWARD | CALC_EXRIGHTS_FORWARD), -1);
}

}  // namespace
