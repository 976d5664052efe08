// A damaged settings file is moved aside untouched; a sound one stays.

#include <gtest/gtest.h>

#include <string>

#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/ProfileCheck.h"

namespace {

// One text and its verdict. The name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct TextCase {
    const char* name;
    // A std::string, since a case may contain null bytes.
    std::string bytes;
    bool damaged;
};

class SettingsTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SettingsTextTest, DamageIsControlBytesOnly)
{
    EXPECT_EQ(IsDamagedSettingsText(GetParam().bytes), GetParam().damaged);
}

// The case with null bytes gives its length, as the literal would otherwise end at the first of
// them: 10 characters of text and 4 nulls make 14.
INSTANTIATE_TEST_SUITE_P(Texts, SettingsTextTest,
    ::testing::Values(
        TextCase{"Ini", "[system]\r\n除权设置=1\r\n\tx=2\n", false},
        TextCase{"GbkBytes", std::string("[\xCF\xB5\xCD\xB3]\r\nA=1\r\n"), false},
        TextCase{"Empty", "", false},
        TextCase{"EndOfFileMark", "[a]\r\nb=1\r\n\x1A", false},
        TextCase{"NulBytes", std::string("[system]\r\n\0\0\0\0", 14), true},
        TextCase{"BinaryNoise", std::string("\x01\x02\x7F\x10[a]"), true}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Follows a damaged file to its new name, then checks that a sound file and a missing one are both
// left alone with a false result.
TEST(ProfileCheck, DamagedFileIsKeptAsideWithItsBytesAndASoundOneStays)
{
    shell_test::App();
    const std::string folder = GetFolderPath(FOLDER_SETTING).GetString();
    const std::string damaged = folder + "Damaged.ini";
    // The length keeps the null byte and the one behind it: 10 + 4 = 14.
    const std::string garbage("[system]\r\n\x03\x04\0\xFF", 14);
    shell_test::WriteFile(damaged, garbage);
    // The first name is taken, so the file must go to ".damaged1" and leave this one as it was.
    shell_test::WriteFile(damaged + ".damaged", "an earlier one");

    EXPECT_TRUE(SetAsideDamagedSettingsFile(damaged.c_str()));
    EXPECT_EQ(GetFileAttributesA(damaged.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(shell_test::ReadFile(damaged + ".damaged1"), garbage);
    EXPECT_EQ(shell_test::ReadFile(damaged + ".damaged"), "an earlier one");

    const std::string sound = folder + "Sound.ini";
    shell_test::WriteFile(sound, "[a]\r\nb=1\r\n");
    EXPECT_FALSE(SetAsideDamagedSettingsFile(sound.c_str()));
    EXPECT_EQ(shell_test::ReadFile(sound), "[a]\r\nb=1\r\n");
    EXPECT_FALSE(SetAsideDamagedSettingsFile((folder + "Missing.ini").c_str()));
}

}  // namespace
