/*
 * Checks stand-alone helpers of the page frames with literal inputs: the command mapping
 * functions, the record, hex and file text helpers, and the saved window placement of a child
 * frame. Most cases are tables of input and wanted output walked by one loop, so a new case is one
 * more row. The archive test alone creates the GUI application first, because it constructs a real
 * frame object.
 */
#include "frames/FrameUtilities.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/FolderTable.h"
#include "platform/base/File.h"

namespace {

TEST(FrameUtilities, PerMarketCommands)
{
    // 24100 and 24610 are replaced according to the class: 24100 with 0x2000 gives 24102, and
    // 0x4000 and 0x5000 share 24103. A class without a mapping, 0x3000, gives -1, while 24101 and
    // 30000 come back unchanged.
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
    // The fill makes any byte that the clearing misses show up as 0xAB; byte 2 alone has to
    // survive.
    std::memset(record, 0xAB, sizeof record);
    record[2] = 7;
    ClearRequestRecord(record);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(record[i], i == 2 ? 7 : 0) << i;

    // The length is passed explicitly, and the space ends the hex escape, so the bytes are 01, AB,
    // 20 and 7A.
    EXPECT_EQ(ToHexText(CString("\x01\xAB z", 4)), "01AB207A");

    const CString path = GetFolderPath(FOLDER_SETTING) + "replace.txt";
    {
        // The inner block closes the file before it is read back.
        CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.Write("a-b-c", 5);
    }
    CString text;
    EXPECT_TRUE(ReadFileReplacing(path, text, "-", "+"));
    EXPECT_EQ(text, "a+b+c");
    EXPECT_FALSE(ReadFileReplacing(path + "x", text, "-", "+"));
}

}  // namespace

#include "frames/ChildFrame.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "tests/frames/FramesTestSupport.h"

namespace {

TEST(ChildFramePlacement, PlacementsOutsideTheScreenArePulledBack)
{
    struct Case {
        RECT stored;
        bool smallScreen;
        RECT loaded;
    } cases[] = {
        {{2000, 10, 2400, 300}, false, {0, 10, 984, 300}},
        {{10, -5, 400, 300}, false, {10, 0, 400, 638}},
        {{10, 20, 400, 300}, false, {10, 20, 400, 300}},
        {{1024, 768, 1500, 900}, false, {1024, 768, 1500, 900}},
        {{900, 10, 1000, 300}, true, {0, 10, 760, 300}},
        {{10, 700, 400, 800}, true, {10, 0, 400, 470}},
    };
    for (const Case& c : cases) {
        WINDOWPLACEMENT placement{};
        placement.rcNormalPosition = c.stored;
        const RECT loaded = CChildFrame::ClampPlacement(placement, c.smallScreen).rcNormalPosition;
        EXPECT_TRUE(::EqualRect(&loaded, &c.loaded))
            << c.stored.left << "," << c.stored.top << " -> " << loaded.left << "," << loaded.top << ","
            << loaded.right << "," << loaded.bottom;
    }
}

TEST(ChildFramePlacement, APageFileWithoutAPlacementStillLoads)
{
    frames_test::EnsureGui();
    CChildFrame frame;
    CMemFile empty;
    CArchive load(&empty, CArchive::load);
    EXPECT_NO_THROW(frame.Serialize(load)) << "page files written before the frames kept their placement";

    CMemFile file;
    {
        CArchive store(&file, CArchive::store);
        // Eleven values in the field order of WINDOWPLACEMENT, ending with the normal rectangle
        // 10, 20, 400, 300.
        for (int value : {44, 0, 1, 0, 0, 0, 0, 10, 20, 400, 300})
            store << value;
        // Closing flushes the archive's buffer into the memory file, which must happen before it
        // is rewound and loaded.
        store.Close();
    }
    file.SeekToBegin();
    CArchive again(&file, CArchive::load);
    EXPECT_NO_THROW(frame.Serialize(again)) << "eleven values are read whole";
}

}  // namespace
