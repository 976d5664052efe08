#include "frames/FrameUtilities.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/FolderTable.h"
#include "platform/base/File.h"

namespace {

TEST(FrameUtilities, PerMarketCommands)
{
    struct Case {
        int id;
        int marketClass;
        int expected;
    } cases[] = {
        {24100, 0x1000, 24101}, {24100, 0x2000, 24102}, {24100, 0x4000, 24103}, {24100, 0x5000, 24103},
        {24100, 0x8000, 24105}, {24100, 0x3000, -1},    {24610, 0x1000, 24611}, {24101, 0x2000, 24101},
        {30000, 0x1000, 30000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapCommandByMarket(c.id, c.marketClass), c.expected) << c.id << " " << std::hex << c.marketClass;
}

TEST(FrameUtilities, ScreeningWindows)
{
    struct Window {
        UINT command;
        int kind;
    } windows[] = {{30074, 137}, {30078, 137}, {30079, -1}, {30080, 134}, {30082, 144}, {30106, 144},
                   {30107, 135}, {30123, 136}, {30126, 136}, {30127, -1}};
    for (const Window& w : windows)
        EXPECT_EQ(MapScreeningCommandToKind(w.command), w.kind) << w.command;
}

TEST(FrameUtilities, RecordsAndTexts)
{
    uint8_t record[28];
    std::memset(record, 0xAB, sizeof record);
    record[2] = 7;
    ClearRequestRecord(record);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(record[i], i == 2 ? 7 : 0) << i;

    EXPECT_EQ(ToHexText(CString("\x01\xAB z", 4)), "01AB207A");

    const CString path = GetFolderPath(FOLDER_SETTING) + "replace.txt";
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.Write("a-b-c", 5);
    }
    CString text;
    EXPECT_TRUE(ReadFileReplacing(path, text, "-", "+"));
    EXPECT_EQ(text, "a+b+c");
    EXPECT_FALSE(ReadFileReplacing(path + "x", text, "-", "+"));
}

}  // namespace
