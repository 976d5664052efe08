// The main icon inside a program file's resource section: replaced from an
// .ico file in place, and exported as one.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/ProgramIcon.h"
#include "platform/base/PathMap.h"
#include "tests/core/ProgramIconFiles.h"
#include "tests/draw/panes/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace {

using namespace program_icon_files;

// Each test gets a folder of its own, and files are compared as whole byte vectors, so a change
// anywhere in a program shows up.
class ProgramIconTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir.str() + name;
        // The stream is a temporary, so the file is flushed and closed before the path is
        // returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static Bytes Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    testing_support::TempDir dir;
};

TEST_F(ProgramIconTest, SmallerImagesReplaceTheMainIconInPlace)
{
    const Bytes before = MakeProgram({{32, 64, 0x11}, {16, 40, 0x22}});
    const std::string program = Write("prog.exe", before);
    // As many images as the program has, of 60 and 40 bytes against places of 64 and 40, so both
    // fit.
    const std::string icon = Write("new.ico", MakeIconFile({{48, 60, 0xA1}, {24, 40, 0xB2}}));
    ASSERT_EQ(ReplaceMainIcon(program.c_str(), icon.c_str()), REPLACE_ICON_OK);

    const Bytes after = Read(program);
    ASSERT_EQ(after.size(), before.size());
    // Section position in the file plus the group directory's offset in the section. Its entries
    // start 6 bytes on and are 14 bytes apart.
    const size_t group = 0x200 + 0x200;
    EXPECT_EQ(after[group + 6], 48);          // width taken from the icon file
    EXPECT_EQ(Get32(after, group + 6 + 8), 60u);
    EXPECT_EQ(after[group + 6 + 14], 24);
    const size_t firstImage = 0x200 + 0x280;
    EXPECT_EQ(after[firstImage], 0xA1);
    EXPECT_EQ(after[firstImage + 59], 0xA1);
    EXPECT_EQ(after[firstImage + 60], 0x11);  // the rest of the old image stays
    // The second image stays 64 bytes after the first, although the new first one has only 60:
    // places are not closed up.
    EXPECT_EQ(after[firstImage + 64], 0xB2);  // the second image's own place
}

TEST_F(ProgramIconTest, APatchThatCannotBeWrittenLeavesTheProgramWhole)
{
    const Bytes before = MakeProgram({{32, 64, 0x11}, {16, 40, 0x22}});
    const std::string program = Write("prog.exe", before);
    const std::string icon = Write("new.ico", MakeIconFile({{48, 60, 0xA1}, {24, 40, 0xB2}}));
    {
        // Half of the 1536-byte program is 768, while the group directory stands at 1024 in the
        // file, so no part of the patch lies below the limit. The failure is reported with the
        // same code as a program that is missing.
        pane_fixtures::FileSizeLimit full(before.size() / 2);
        EXPECT_EQ(ReplaceMainIcon(program.c_str(), icon.c_str()), REPLACE_ICON_NO_PROGRAM);
    }
    EXPECT_EQ(Read(program), before);
}

TEST_F(ProgramIconTest, RefusalsLeaveTheProgramUntouched)
{
    const Bytes program = MakeProgram({{32, 64, 0x11}, {16, 40, 0x22}});
    struct Case {
        const char* what;
        Bytes programBytes;
        Bytes iconBytes;
        int expected;
    };
    Bytes noSection = program;
    // The section is found by its name, so one changed letter hides it while the resources
    // themselves remain.
    noSection[0x100] = 'x';
    Bytes shortIcon = MakeIconFile({{32, 10, 1}, {16, 10, 2}});
    // The last image keeps 5 of its 10 bytes while its entry still says 10.
    shortIcon.resize(shortIcon.size() - 5);
    // Each case breaks one condition only. The extra image is small enough to fit anywhere, so the
    // count alone refuses it; the larger one has 41 bytes for a place of 40, one too many. The
    // group with id 200 is intact but is not the main icon.
    const Case cases[] = {
        {"one image more", program, MakeIconFile({{32, 10, 1}, {16, 10, 2}, {8, 10, 3}}), REPLACE_ICON_SHAPE_DIFFERS},
        {"an image larger", program, MakeIconFile({{32, 10, 1}, {16, 41, 2}}), REPLACE_ICON_IMAGE_TOO_LARGE},
        {"no resource section", noSection, MakeIconFile({{32, 10, 1}, {16, 10, 2}}), REPLACE_ICON_NO_RESOURCES},
        {"no group 10111", MakeProgram({{32, 64, 0x11}, {16, 40, 0x22}}, 200), MakeIconFile({{32, 10, 1}, {16, 10, 2}}),
         REPLACE_ICON_NO_MAIN_ICON},
        {"icon file cut short", program, shortIcon, REPLACE_ICON_NO_ICON_FILE},
    };
    for (const Case& c : cases) {
        // Both files are written anew for every case, so no case starts from what an earlier one
        // left.
        const std::string path = Write("p.exe", c.programBytes);
        const std::string icon = Write("i.ico", c.iconBytes);
        EXPECT_EQ(ReplaceMainIcon(path.c_str(), icon.c_str()), c.expected) << c.what;
        EXPECT_EQ(Read(path), c.programBytes) << c.what;
    }
    EXPECT_EQ(ReplaceMainIcon("", "x.ico"), REPLACE_ICON_NO_NAME);
    // The test writes no x.ico either, so this result shows that the program is checked before the
    // icon file.
    EXPECT_EQ(ReplaceMainIcon((dir.str() + "missing.exe").c_str(), "x.ico"), REPLACE_ICON_NO_PROGRAM);
    const std::string good = Write("g.exe", program);
    EXPECT_EQ(ReplaceMainIcon(good.c_str(), (dir.str() + "missing.ico").c_str()), REPLACE_ICON_NO_ICON_FILE);
}

TEST_F(ProgramIconTest, ExportedIconFileHasRunningOffsetsAndTheImages)
{
    const std::string program = Write("prog.exe", MakeProgram({{48, 100, 1}, {32, 70, 2}, {16, 30, 3}}));
    // The test does not create out/sub, so the export has to make the folders.
    const std::string target = dir.str() + "out/sub/main.ico";
    ASSERT_EQ(ExportMainIconFrom(program.c_str(), target.c_str()), 1);
    const Bytes ico = Read(target);
    // The header and three entries take 6 + 3 * 16 = 54 bytes, the images 100 + 70 + 30 = 200. The
    // offsets therefore run 54, 154, 224, and the last byte is at 253.
    ASSERT_EQ(ico.size(), 54u + 200u);
    EXPECT_EQ(Get32(ico, 6 + 12), 54u);
    EXPECT_EQ(Get32(ico, 22 + 12), 154u);
    EXPECT_EQ(Get32(ico, 38 + 12), 224u);
    EXPECT_EQ(ico[54], 1);
    EXPECT_EQ(ico[154], 2);
    EXPECT_EQ(ico[253], 3);
    // Exported and replaced again, the program is the same.
    const Bytes before = Read(program);
    // An exported icon has the same count, order and sizes as its program, so it passes the checks
    // and writes back the same bytes.
    EXPECT_EQ(ReplaceMainIcon(program.c_str(), target.c_str()), REPLACE_ICON_OK);
    EXPECT_EQ(Read(program), before);
}

TEST_F(ProgramIconTest, TheRunningProgramExportsItsResourceIcon)
{
    // No program is named here: the icon comes from the resources of the test program itself, so
    // its exact size is not known beforehand.
    const std::string target = dir.str() + "main.ico";
    ASSERT_EQ(ExportMainIcon(target.c_str()), 1);
    const Bytes ico = Read(target);
    ASSERT_GT(ico.size(), 22u + 8u);
    EXPECT_EQ(ico[2], 1);
    EXPECT_EQ(ico[4], 1);
    // With one image the data starts at 6 + 16 = 22. The entry's offset field is at 6 + 12 = 18
    // and its size field at 6 + 8 = 14.
    EXPECT_EQ(Get32(ico, 18), 22u);
    EXPECT_EQ(Get32(ico, 14), ico.size() - 22);
    // A PNG signature is the byte 0x89 followed by the letters PNG, so the P is the second byte of
    // the image.
    EXPECT_EQ(ico[23], 'P');  // a PNG image
}

}  // namespace
