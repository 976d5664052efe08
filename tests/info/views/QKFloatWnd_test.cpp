// The floating commentary window: the 0x0A08 packet read against its
// length, the lines of an item, the switched-off providers, and the page
// frame's road that makes, feeds and closes the window.

#include "info/views/QKFloatWnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "frames/QKChildFrame.h"
#include "platform/base/TextEncoding.h"
#include "platform/testing/Window.h"
#include "tests/info/InfoTestApp.h"

namespace {

// One commentary item as a test writes it, before Packet turns it into bytes. A nonzero more makes
// CommentaryBody show the title and a hint in place of the text.
struct ItemSpec {
    int32_t date;
    int32_t time;
    const char* title;
    uint16_t more;
    const char* text;  // empty: no text bytes but the terminator
};

// Builds a packet from a 20-byte header and, for each item, a 76-byte head followed by the text
// and its terminator. With count left at -1 the header carries the real number of items; a count
// of 0 or more is written as given, so a test can announce 2 items and supply one.
std::vector<uint8_t> Packet(uint16_t provider, const std::vector<ItemSpec>& items, int16_t count = -1)
{
    // Type at offset 0, provider at 16, item count at 18; the header bytes between stay zero.
    std::vector<uint8_t> p(20, 0);
    const uint16_t type = 0x0A08;
    std::memcpy(p.data(), &type, 2);
    std::memcpy(p.data() + 16, &provider, 2);
    const int16_t n = count >= 0 ? count : static_cast<int16_t>(items.size());
    std::memcpy(p.data() + 18, &n, 2);
    for (const ItemSpec& item : items) {
        // The head holds the date at 0, the time at 4, a 64-byte GBK title from 8 to 71, the more
        // flag at 72 and the text length at 74.
        std::vector<uint8_t> head(76, 0);
        std::memcpy(head.data(), &item.date, 4);
        std::memcpy(head.data() + 4, &item.time, 4);
        CopyToGbkField(reinterpret_cast<char*>(head.data() + 8), 64, item.title);
        std::memcpy(head.data() + 72, &item.more, 2);
        const std::string text = Utf8ToGbk(item.text);
        // The stored length includes the terminator: four Chinese characters are 8 GBK bytes, so 9
        // is written. An empty text is written as 0, although its terminator still follows.
        const uint16_t length = static_cast<uint16_t>(text.empty() ? 0 : text.size() + 1);
        std::memcpy(head.data() + 74, &length, 2);
        p.insert(p.end(), head.begin(), head.end());
        p.insert(p.end(), text.begin(), text.end());
        // Pushed for an empty text too, so a reader has to step over one byte even when the length
        // says 0, or the next head would be read one byte early.
        p.push_back(0);
    }
    return p;
}

}  // namespace

TEST(CommentaryPacketTest, ItemsAreReadInOrderAndAnOverrunRefusesThePacket)
{
    const std::vector<uint8_t> two = Packet(7, {{20240510, 93000, "早盘", 0, ""}, {20240510, 100500, "午评", 0, "大盘震荡"}});
    // The empty item takes 77 bytes, the second 76 + 9.
    ASSERT_EQ(two.size(), 20u + 77u + 76u + 9u);
    uint16_t provider = 0;
    std::vector<CommentaryItem> items;
    ASSERT_TRUE(ParseCommentaryPacket(two.data(), static_cast<int>(two.size()), provider, items));
    EXPECT_EQ(provider, 7);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "早盘");
    EXPECT_EQ(items[0].text, "");
    EXPECT_EQ(items[1].time, 100500);
    EXPECT_EQ(items[1].text, "大盘震荡");

    // The whole packet is 182 bytes and its second head covers bytes 97 to 172. Cutting 3 leaves
    // 179, inside the last text; cutting 60 leaves 122, inside that head.
    struct Row {
        const char* what;
        std::vector<uint8_t> packet;
        int cut;
    } rows[] = {
        {"cut inside the last text", two, 3},
        {"cut inside an item head", two, 60},
        {"a count past the items", Packet(7, {{20240510, 93000, "早盘", 0, "x"}}, 2), 0},
        {"a text length past the end", [] {
             std::vector<uint8_t> p = Packet(7, {{20240510, 93000, "早盘", 0, "x"}});
             const uint16_t huge = 60000;
             // The length field of the first item lies at 20 + 74 = 94. The packet is 98 bytes
             // long, so 60000 points far past its end.
             std::memcpy(p.data() + 20 + 74, &huge, 2);
             return p;
         }(), 0},
    };
    for (const Row& row : rows) {
        // The cut shortens the length passed in, not the vector, so the missing bytes are still in
        // memory and the parser has to refuse by the length alone.
        EXPECT_FALSE(ParseCommentaryPacket(row.packet.data(), static_cast<int>(row.packet.size()) - row.cut, provider,
                                           items))
            << row.what;
    }
}

TEST(CommentaryPacketTest, HeaderAndBodyOfAnItem)
{
    // Date and time drop out independently: 19710101 and 0 print no date, -1 prints no time, and
    // the line end stays even when both are gone. 93005 is padded to 09:30:05.
    struct Row {
        int32_t date;
        int32_t time;
        const char* header;
    } rows[] = {
        {20240510, 93005, "2024年05月10日09:30:05\r\n"},
        {19710101, 93005, "09:30:05\r\n"},
        {20240510, -1, "2024年05月10日\r\n"},
        {0, -1, "\r\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CommentaryHeader(row.date, row.time), row.header) << row.date << " " << row.time;
    // With more set, the title and the hint are shown and the text 全文 is left out.
    CommentaryItem more{20240510, 93000, "长篇评论", 1, "全文"};
    EXPECT_EQ(CommentaryBody(more), "长篇评论...\r\n(点击查看更多)\r\n");
    CommentaryItem plain{20240510, 93000, "短评", 0, "全文"};
    EXPECT_EQ(CommentaryBody(plain), "全文\r\n");
}

namespace {

// Drives the window through ShowCommentary as arriving data would, with the settings it reads held
// in the application's profile.
class FloatWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        app().WriteProfileInt("UserData", "RealtimeInfoOpen", 1);
        // The blanks round 3 and 12 are deliberate: the provider list has to be matched without
        // them.
        app().WriteProfileString("UserData", "实时解盘", " 3 ; 12 ");
    }
    void TearDown() override
    {
        // The window is reached through a global getter and would outlive the test, so a test that
        // leaves it open has it destroyed here.
        if (CQKFloatWnd* w = GetCommentaryWindow())
            w->DestroyWindow();
        tidemark::testing::DrainMessages();
        app().WriteProfileString("UserData", "实时解盘", "");
    }
    static CWinApp& app() { return info_test::App(); }
    // Wraps the bytes in a completed data event. The packet is taken by value, so m_pData stays
    // valid for the whole call, and draining afterwards lets posted messages settle before the
    // test looks.
    void Push(std::vector<uint8_t> packet)
    {
        CommEvent event;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_nTotal = static_cast<int>(packet.size());
        event.m_nReceived = event.m_nTotal;
        event.m_pData = packet.data();
        ShowCommentary(frame, &event);
        tidemark::testing::DrainMessages();
    }
    CQKChildFrame frame;
};

}  // namespace

TEST_F(FloatWndTest, SwitchedOffProvidersAreReadWithTheirBlanks)
{
    EXPECT_EQ(CQKFloatWnd::IsProviderShown(3), 0);
    EXPECT_EQ(CQKFloatWnd::IsProviderShown(12), 0);
    EXPECT_EQ(CQKFloatWnd::IsProviderShown(7), 1);
}

TEST_F(FloatWndTest, TheFirstShownPacketMakesTheWindowLaterOnesAddToItAndRefusedOnesCloseANewOne)
{
    Push(Packet(3, {{20240510, 93000, "关掉的", 0, "不显示"}}));
    EXPECT_EQ(GetCommentaryWindow(), nullptr) << "a switched-off provider leaves no window";
    Push(Packet(7, {}));
    EXPECT_EQ(GetCommentaryWindow(), nullptr) << "no items leave no window";

    Push(Packet(7, {{20240510, 93000, "早评", 0, "高开"}}));
    CQKFloatWnd* window = GetCommentaryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(window->GetCaptionText(), "实时解盘");
    // Two more items go to the same window, giving three entries; the first of them has more set
    // and no text, so its body comes from the title.
    Push(Packet(7, {{20240510, 100000, "午评", 1, ""}, {20240510, 110000, "尾评", 0, "收红"}}));
    ASSERT_EQ(GetCommentaryWindow(), window);
    const auto& entries = window->GetList().m_entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1]->body, "午评...\r\n(点击查看更多)\r\n");
    EXPECT_EQ(entries[2]->header, "2024年05月10日11:00:00\r\n");
    EXPECT_EQ(window->GetList().GetCount(), 3);

    // The same item again (each connection that carries the push brings it)
    // is listed once; a packet with an old and a new item adds the new one.
    Push(Packet(7, {{20240510, 93000, "早评", 0, "高开"}}));
    EXPECT_EQ(window->GetList().GetCount(), 3);
    Push(Packet(7, {{20240510, 110000, "尾评", 0, "收红"}, {20240510, 113000, "午间", 0, "休市"}}));
    EXPECT_EQ(window->GetList().GetCount(), 4);

    // A refused packet changes nothing of a window that stands.
    Push(Packet(3, {{20240510, 120000, "关掉的", 0, "不显示"}}));
    EXPECT_EQ(GetCommentaryWindow(), window);
    EXPECT_EQ(window->GetList().GetCount(), 4);
    std::vector<uint8_t> cut = Packet(7, {{20240510, 130000, "截断", 0, "半截文字"}});
    // The text takes 9 bytes with its terminator. Dropping 4 leaves 5 while the head still says 9,
    // so the packet is refused whole and its item is not added.
    cut.resize(cut.size() - 4);
    Push(cut);
    EXPECT_EQ(window->GetList().GetCount(), 4);

    // Switched off as a whole: nothing more is taken.
    app().WriteProfileInt("UserData", "RealtimeInfoOpen", 0);
    Push(Packet(7, {{20240510, 140000, "收盘", 0, "平收"}}));
    EXPECT_EQ(window->GetList().GetCount(), 4);

    // IDCANCEL is the window's own way of closing; afterwards the global getter has to give null
    // again, not a stale pointer.
    window->SendMessage(WM_COMMAND, IDCANCEL, 0);
    tidemark::testing::DrainMessages();
    EXPECT_EQ(GetCommentaryWindow(), nullptr);
}
