/*
 * Checks a scatter pane that draws one star per stock, with one quote field on each axis. The pane
 * asks for the quotes of its stock list, turns the answer into points sorted by x, and keeps a
 * parallel list of stocks that must stay in the same order. Later pushes change a star and sort
 * again, while menu commands choose the axis fields and store them in the profile. The tests build
 * answers and pushes byte by byte, then examine points, export text, cursor positions and pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutStarField.h"
#include "draw/panes/CutTechAnalysis.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/draw/panes/FileSizeLimit.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

namespace tt = tidemark::testing;

constexpr RECT kRect{0, 0, 640, 400};
constexpr int kPriceItem = 10049;  // latest price: quote bit 8
constexpr int kOpenItem = 10048;   // open: quote bit 1

struct Record {
    uint16_t market;
    const char* code;
    int32_t open;
    int32_t latest;
};

// A 0x0202 answer of records with the open and latest fields.
std::vector<uint8_t> ListAnswer(uint32_t owner, const std::vector<Record>& records)
{
    // The two mask bits announce the fields that follow each code, the open and then the latest
    // price. A record is therefore 8 + 4 + 4 = 16 bytes, and another bit here would need a longer
    // record below.
    const uint32_t mask1 = 0x1 | 0x8;
    const uint32_t mask2 = 0;
    // The byte length of all records goes into the header at 24, and the records start at 28.
    // Three records give a length of 48 and an answer of 76 bytes.
    const uint32_t bytes = static_cast<uint32_t>(records.size() * 16);
    std::vector<uint8_t> a(28 + bytes, 0);
    const uint16_t type = CCutStarField::kListAnswer;
    std::memcpy(a.data(), &type, 2);
    std::memcpy(a.data() + 4, &owner, 4);
    std::memcpy(a.data() + 16, &mask1, 4);
    std::memcpy(a.data() + 20, &mask2, 4);
    std::memcpy(a.data() + 24, &bytes, 4);
    uint8_t* p = a.data() + 28;
    for (const Record& r : records) {
        StockCode code{};
        code.Set(r.market, r.code);
        std::memcpy(p, &code, 8);
        std::memcpy(p + 8, &r.open, 4);
        std::memcpy(p + 12, &r.latest, 4);
        p += 16;
    }
    return a;
}

class StarFieldPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        // Axis choices are written to the profile, so each test gets a file in its own temporary
        // directory and starts without stored items.
        profile = (dir / "profile.ini").string();
        SetProgramProfilePath(profile.c_str());
        for (size_t i = 0; i < std::size(stocks); ++i) {
            stocks[i].m_code.Set(0x1101, codes[i]);
            stocks[i].SetName(names[i]);
        }
        SetRequestPacketSender([this](const uint8_t* p, int n, UINT, int) { sent.assign(p, p + n); });
    }
    void TearDown() override
    {
        // The sender captured this fixture and the profile lies in its temporary directory, so
        // both settings are withdrawn before the fixture goes away.
        SetRequestPacketSender(nullptr);
        SetProgramProfilePath(nullptr);
    }
    std::unique_ptr<CCutStarField> MakePane()
    {
        // The pane's own stock is 600004, which the tests later expect as the selected star.
        auto pane = std::make_unique<CCutStarField>(&kRect, nullptr, &stocks[1]);
        // From here x is the latest price and y is the open, whatever the profile holds.
        pane->SetAxisItems(kPriceItem, kOpenItem);
        std::vector<CStockInfo*> list;
        // The list holds pointers to the fixture's stocks, so a pane must not be used after the
        // fixture is gone.
        for (CStockInfo& s : stocks)
            list.push_back(&s);
        pane->SetStockList(list, "测试板块");
        return pane;
    }

    testing_support::TempDir dir;
    std::string profile;
    const char* codes[4] = {"600000", "600004", "600009", "600010"};
    const char* names[4] = {"浦发银行", "白云机场", "上海机场", "包钢股份"};
    CStockInfo stocks[4];
    std::vector<uint8_t> sent;
};

// Dropping records and sorting the rest are the two steps that could shift the stars against their
// stocks, so the answer forces both: two of five records are refused, and the others arrive out of
// price order.
TEST_F(StarFieldPaneTest, SkippedRecordsKeepStarsAndStocksPaired)
{
    auto pane = MakePane();
    // A Shanghai index and a record of another market class are no stars.
    const auto answer = ListAnswer(pane->GetOwnerKey(), {{0x1101, "600000", 900, 3000},
                                                         {0x1100, "000001", 5, 999999},
                                                         {0x1101, "600004", 800, 1000},
                                                         {0x2101, "600005", 5, 5},
                                                         {0x1101, "600009", 700, 2000}});
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
    const auto& points = pane->Points();
    ASSERT_EQ(points.size(), 3u);
    ASSERT_EQ(pane->Stocks().size(), 3u);
    const double unit = GetStockPriceUnit(&stocks[0].m_code);
    // The latest prices are 1000, 2000 and 3000, although 600000 with 3000 came first in the
    // answer.
    const char* wantOrder[] = {"600004", "600009", "600000"};  // ascending price
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(points[i].code.GetString(), wantOrder[i]);
        EXPECT_STREQ(pane->Stocks()[i]->GetCode().GetString(), wantOrder[i]) << "the stock of the same star";
    }
    // The raw integers are divided by the price unit of the stock before they become coordinates.
    EXPECT_DOUBLE_EQ(points[0].x, 1000 / unit);
    EXPECT_DOUBLE_EQ(points[0].y, 800 / unit);
    // The pane's stock is selected and keeps the flag through the sort.
    EXPECT_EQ(points[0].flags & 0x100, 0x100);
    EXPECT_EQ(points[1].flags & 0x100, 0);

    // The export writes one line per star with its own stock, in GBK as
    // the other text exports, the weekday in Chinese.
    const std::string path = (dir / "stars.txt").string();
    ASSERT_EQ(pane->SaveAs(path.c_str(), 0, nullptr), 1);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The literals in this file are UTF-8, so finding one in the raw bytes would mean that the
    // export had not been converted. The text is turned back into UTF-8 for the comparisons below.
    EXPECT_EQ(bytes.find("分类名称"), std::string::npos) << "no UTF-8 in the file";
    const std::string text = GbkToUtf8(bytes);
    // Searching backwards from position 0 can match only at the very start, so this also proves
    // that nothing precedes the heading.
    EXPECT_EQ(text.rfind("标    题:星空图数据文本导出文件\r\n导出时间:", 0), 0u);
    EXPECT_NE(text.find(" 星期"), std::string::npos);
    EXPECT_NE(text.find("分类名称:测试板块; 总:3个\r\n"), std::string::npos);
    // The first line after the column heads is 600004, so the export follows the sorted order and
    // not that of the answer.
    EXPECT_NE(text.find("代码   \t名称   \t\t横轴数值\t纵轴数值\r\n600004\t白云机场\t"), std::string::npos);
    EXPECT_EQ(text.find("000001"), std::string::npos);

    // A write that fails (as on a full disk: here a file-size limit of 16
    // bytes) shows the file error and reports failure instead of ending the
    // program with an unhandled error.
    {
        // The limit is held in this inner block so that it ends with the block and does not affect
        // later writes.
        pane_fixtures::FileSizeLimit limit(16);
        tt::MessageBoxSeen seen;
        // The reply has to be set up before saving, because the message box opens inside that call
        // and would otherwise have no answer waiting.
        tt::AnswerNextMessageBox(IDOK, &seen);
        EXPECT_EQ(pane->SaveAs((dir / "full.txt").string().c_str(), 0, nullptr), -1);
        EXPECT_FALSE(seen.text.empty()) << "the file error was shown";
    }
}

TEST_F(StarFieldPaneTest, ATruncatedAnswerIsReadOnlyAsFarAsItGoes)
{
    auto pane = MakePane();
    auto answer = ListAnswer(pane->GetOwnerKey(), {{0x1101, "600000", 900, 3000}, {0x1101, "600004", 800, 1000}});
    // The full answer is 28 + 32 = 60 bytes. Cut to 52, it keeps the first record, which ends at
    // 44, and only the code of the second. The header still claims 32 bytes of records, so the
    // pane must go by the size it is given.
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()) - 8);
    ASSERT_EQ(pane->Points().size(), 1u) << "the cut record is not read";
    // An answer of another owner is not the pane's.
    auto other = ListAnswer(pane->GetOwnerKey() + 1, {{0x1101, "600009", 1, 1}});
    pane->OnAnswer(other.data(), static_cast<int>(other.size()));
    // The foreign answer would have put 600009 here, so the earlier star shows that it was
    // ignored.
    EXPECT_STREQ(pane->Points()[0].code.GetString(), "600000");
}

TEST_F(StarFieldPaneTest, RequestCarriesTheListAndAnEmptyListSendsNothing)
{
    auto pane = MakePane();
    short length = 0;
    // The deleter releases the packet through its own function, also when a failed assertion
    // leaves the test early.
    std::unique_ptr<uint8_t[], void (*)(uint8_t*)> packet(
        static_cast<uint8_t*>(pane->MakeRequest(nullptr, 7, &length, 0, nullptr, nullptr, nullptr)),
        [](uint8_t* p) { FreeRequestPacket(p); });
    ASSERT_NE(packet, nullptr);
    // Four codes of 8 bytes plus 44 fixed bytes make 76.
    EXPECT_EQ(length, 4 * 8 + 44);
    uint16_t type = 0, kind = 0, count = 0;
    uint32_t mask1 = 0;
    std::memcpy(&type, packet.get(), 2);
    std::memcpy(&mask1, packet.get() + 20, 4);
    std::memcpy(&kind, packet.get() + 28, 2);
    std::memcpy(&count, packet.get() + 30, 2);
    EXPECT_EQ(type, 0x0202);
    EXPECT_EQ(packet[2], 7);
    EXPECT_EQ(mask1, 0x9u) << "open and the price";
    EXPECT_EQ(kind, 0x800);
    EXPECT_EQ(count, 4);
    // The codes start at 32, so the fourth stands at 56. Comparing the last one shows that the
    // whole list was written in order.
    EXPECT_EQ(std::memcmp(packet.get() + 32 + 8 * 3, &stocks[3].m_code, 8), 0);

    pane->SetStockList({}, "");
    // The length still holds 76 from the first request, so the 0 below shows that the refused
    // request cleared it.
    EXPECT_EQ(pane->MakeRequest(nullptr, 8, &length, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(StarFieldPaneTest, AxisCommandsAreStoredAndChecked)
{
    auto pane = MakePane();
    struct Case {
        UINT command;
        int x, y;
        std::vector<UINT> checked;
    };
    // The order of the rows matters, since each starts from the items the one before it left. The
    // second row changes only x and the third only y, and the other axis has to keep its item. The
    // two named commands set both axes at once.
    const Case cases[] = {
        {kStarChangeField, 11157, 10057, {29424, kStarChangeField}},
        {29405, 11182, 10057, {29405, 29424}},
        {29422, 11182, 10056, {29405, 29422}},
        {kStarPriceField, 11157, 10049, {kStarPriceField}},
        {29406, 11157, 10049, {kStarPriceField}},  // no item under this key: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(pane->OnMenuCommand(c.command, 0), 1);
        EXPECT_EQ(pane->XItem(), c.x);
        EXPECT_EQ(pane->YItem(), c.y);
        EXPECT_EQ(pane->CheckedCommands(), c.checked);
    }
    EXPECT_EQ(pane->OnMenuCommand(29420, 0), 0) << "not an axis command";
    // A new pane takes the stored items.
    CCutStarField again(&kRect, nullptr, nullptr);
    // This pane is given neither stock nor axis items, so the values can come only from the
    // profile.
    EXPECT_EQ(again.XItem(), 11157);
    EXPECT_EQ(again.YItem(), 10049);
    // The default of -1 comes back, as an unsigned value, when the key does not exist.
    EXPECT_EQ(::GetPrivateProfileInt("星空图X", "29406", -1, profile.c_str()), -1u) << "one key per item";
}

TEST_F(StarFieldPaneTest, CursorKeysStayEightPixelsInside)
{
    auto pane = MakePane();
    RECT area = pane->Figure().StarArea();
    ::InflateRect(&area, -8, -8);
    // Three pixels inside the margin leaves room for one plain step of 1, while a Shift step of 80
    // would overshoot and has to stop at the margin.
    pane->MoveCursorTo(POINT{area.left + 3, area.top + 3});
    EXPECT_EQ(pane->OnKeyDown(VK_LEFT, 0, 0), 1);
    EXPECT_EQ(pane->Cursor().x, area.left + 2);
    BYTE keys[256] = {};
    // The high bit of a key's byte marks it as held down.
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    pane->OnKeyDown(VK_LEFT, 0, 0);
    EXPECT_EQ(pane->Cursor().x, area.left) << "Shift moves 80 but not past the margin";
    pane->OnKeyDown(VK_DOWN, 0, 0);
    // Shift is still held, so the row moves from 3 to 3 + 80 = 83 below the top margin.
    EXPECT_EQ(pane->Cursor().y, area.top + 83);
    // The keyboard state outlives the pane, so Shift is released here before the End key and
    // before other tests run.
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    pane->OnKeyDown(VK_END, 0, 0);
    EXPECT_EQ(pane->Cursor().x, area.right);
    // A key that the pane does not use returns 0, so the caller can tell it was not handled.
    EXPECT_EQ(pane->OnKeyDown('A', 0, 0), 0);
}

TEST_F(StarFieldPaneTest, PaintedPaneFromTheFactory)
{
    // The factory can build the pane only after its class has been registered, so this comes
    // before CreatePane.
    RegisterChartPanes();
    CQKView view;
    PaneCreateArgs args;
    args.stock = &stocks[1];
    std::unique_ptr<CQKDrawObj> made(CreatePane(PaneClass::StarField, args));
    // The cast checks that the factory built this very class and not just some drawable object.
    auto* pane = dynamic_cast<CCutStarField*>(made.get());
    ASSERT_NE(pane, nullptr);
    // The creation arguments set here name only the stock, so the rectangle is given before
    // anything depends on the plot area.
    pane->SetRect(&kRect, nullptr);
    pane->SetAxisItems(kPriceItem, kOpenItem);
    std::vector<CStockInfo*> list;
    for (CStockInfo& s : stocks)
        list.push_back(&s);
    pane->SetStockList(list, "测试板块");
    const auto answer = ListAnswer(pane->GetOwnerKey(), {{0x1101, "600000", 900, 3000},
                                                         {0x1101, "600004", 1500, 1000},
                                                         {0x1101, "600009", 700, 2000},
                                                         {0x1101, "600010", 2500, 2500}});
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
    const RECT plot = pane->Figure().StarArea();
    pane->MoveCursorTo(POINT{(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2});

    CPublicData* data = GetPublicData();
    tt::ScratchDC scratch(640, 400, data->ColorOf(4));
    pane->Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("star_field_pane.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // Points are sorted by latest price, and 600004 has the lowest, 1000, so the selected star is
    // at index 0.
    const POINT selected = pane->Figure().ValueToPixel(pane->Points()[0].x, pane->Points()[0].y);
    EXPECT_EQ(pane->Points()[0].code, CString("600004"));
    EXPECT_EQ(px.at(selected.x, selected.y), data->ColorOf(32)) << "the pane's stock is the selected star";
    // The cursor is in the middle of the plot, so a point 20 rows below the top edge meets its
    // vertical line well away from the horizontal one.
    const POINT cross{pane->Cursor().x, plot.top + 20};
    EXPECT_EQ(px.at(cross.x, cross.y), data->ColorOf(5)) << "the cross cursor's vertical line";
}

TEST_F(StarFieldPaneTest, PushedQuotesMoveTheirStarsAndKeepTheSelection)
{
    auto pane = MakePane();
    const auto answer = ListAnswer(pane->GetOwnerKey(), {{0x1101, "600000", 900, 3000},
                                                         {0x1101, "600004", 800, 1000},
                                                         {0x1101, "600009", 700, 2000}});
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
    ASSERT_STREQ(pane->Points()[0].code.GetString(), "600004");
    ASSERT_EQ(pane->Points()[0].flags & 0x100, 0x100);
    // One pushed record of 600004 (the quote block at 192): open 850, latest 4000.
    std::vector<uint8_t> push(20 + 304, 0);
    // A push has a 20-byte head with the record count at 16, then one record of 304 bytes that
    // begins with the code.
    const uint16_t type = 0x0A01;
    const int32_t count = 1;
    std::memcpy(push.data(), &type, 2);
    std::memcpy(push.data() + 16, &count, 4);
    uint8_t* record = push.data() + 20;
    std::memcpy(record, &stocks[1].m_code, 8);
    // The positions match the mask bits of the list answer: bit 0x1 is the first value, the open,
    // and bit 0x8 the fourth, the latest price.
    const int32_t block[4] = {850, 0, 0, 4000};
    std::memcpy(record + 192, block, sizeof block);
    pane->OnPush(push.data(), static_cast<int>(push.size()));
    const auto& points = pane->Points();
    ASSERT_EQ(points.size(), 3u);
    // The new price of 4000 passes 2000 and 3000, so the star moves from the first place to the
    // last. Its flag and its stock have to move along with it.
    EXPECT_STREQ(points[2].code.GetString(), "600004") << "sorted again by its new price";
    EXPECT_DOUBLE_EQ(points[2].x, 4000 / static_cast<double>(GetStockPriceUnit(&stocks[1].m_code)));
    EXPECT_EQ(points[2].flags & 0x100, 0x100) << "still the selected star";
    EXPECT_STREQ(pane->Stocks()[2]->GetCode().GetString(), "600004");
}

}  // namespace
