// The floating profit and loss calculator driven through its buttons: the
// averages and the realised profit, the refused trades, quote answers that
// price only their own market's holding at the market's price unit, and its
// ".ykh" book saved, loaded and refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/AnswerChecks.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/controls/ListCtrl.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/tools/DlgFloatProfitCalc.h"
#include "tests/grid/GridTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/PrivateProfile.h"

namespace tt = tidemark::testing;
using Dlg = CDlgFloatProfitCalc;

namespace {

// The application object has to exist before a dialog can run. It is a function-local static, so
// the first call builds it and later calls return the same one.
CWinApp& App()
{
    static CWinApp app("DlgFloatProfitCalcTest");
    // The comma expression makes the redirect to a private profile run once, as this static is
    // initialised. SetUp goes through here first, so the test's profile writes land in the private
    // copy.
    static const bool placed = (testing_support::UsePrivateProfile(app), true);
    (void)placed;
    return app;
}

StockCode Code(uint16_t market, const char* code)
{
    StockCode c;
    c.Set(market, code);
    return c;
}

// The keyboard wizard's choice reaching the dialog.
void Choose(tt::DialogDriver& d, const StockCode& code)
{
    // The record can live on the stack because SendMessageA returns only after the window has
    // handled the message.
    DragDataRecord record;
    record.Reset();
    record.SetStock(&code);
    ::SendMessageA(d.hwnd(), RWM_COMPILE_DRAG_DATA, 0, reinterpret_cast<LPARAM>(&record));
}

// Fills in one trade and presses a button. Side 0 buys and any other value sells; kAdd books the
// trade and kReduce takes one back. The fields are set before the click because the click is what
// reads them.
void Trade(tt::DialogDriver& d, int side, const char* price, const char* quantity, int button)
{
    d.Check(side == 0 ? Dlg::kBuy : Dlg::kSell);
    d.SetText(Dlg::kPrice, price);
    d.SetText(Dlg::kQuantity, quantity);
    d.Click(button);
}

// Rows follow the order in which holdings were entered. The columns used here are 0 code, 1 name,
// 2 average price, 3 quantity, 7 realised profit and 8 floating profit.
std::string Cell(tt::DialogDriver& d, int row, int column)
{
    auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(d.Item(Dlg::kList)));
    return list->GetItemText(row, column).GetString();
}

// A 0x0201 answer of one quote item per code, each with its last price.
std::vector<uint8_t> QuoteAnswer(const std::vector<std::pair<StockCode, int32_t>>& quotes)
{
    // Starts with a zeroed header that reaches up to the first item, so bytes not set below stay
    // zero. The type goes at byte 0, the serial at byte 2 and the item count at byte 16.
    std::vector<uint8_t> packet(QUOTE_LIST_ITEMS_AT, 0);
    const uint16_t type = 0x0201;
    std::memcpy(packet.data(), &type, 2);
    packet[2] = Dlg::kQuoteSerial;
    const int16_t count = static_cast<int16_t>(quotes.size());
    std::memcpy(packet.data() + 16, &count, 2);
    for (const auto& [code, last] : quotes) {
        // The item's start is kept as an offset, since resize may move the buffer and would
        // invalidate a pointer taken earlier.
        const size_t at = packet.size();
        // Items differ in length: a common part, then a part whose size depends on the code's
        // market. Each item's size is therefore worked out from its own code.
        packet.resize(at + QUOTE_ITEM_COMMON_SIZE + QuoteMarketPartSize(code), 0);
        std::memcpy(packet.data() + at, &code, sizeof(code));
        // The last price sits 12 bytes into the market part as a raw integer. It becomes a price
        // when divided by the market's price unit: 11000 at unit 1000 is 11.00.
        std::memcpy(packet.data() + at + QUOTE_ITEM_COMMON_SIZE + 12, &last, 4);
    }
    return packet;
}

// Takes the packet by value, so the bytes behind m_pData belong to this call and stay alive until
// the synchronous send returns.
void Deliver(tt::DialogDriver& d, std::vector<uint8_t> packet)
{
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    // Total and received are equal, which matches the completed state set above. A packet cut
    // short by its count is still delivered as a whole transfer.
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
    event.m_pData = packet.data();
    ::SendMessageA(d.hwnd(), RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
}

class DlgFloatProfitCalcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Writing a null value removes the entry, so each test starts from the default tax of 10
        // per mille instead of a rate saved by an earlier dialog.
        App().WriteProfileString("浮动盈亏计算器", "税率", nullptr);
        grid_test::InstallMarketStocks(4);  // 600000 股票0 ... in 0x1101, price unit 1000
    }
    // Drops hooks that no dialog used up, so an answer armed in a failed test cannot be taken by
    // the next one.
    void TearDown() override { tt::ClearPendingHooks(); }
    testing_support::TempDir m_dir;
};

// Two buys average to (10 × 1000 + 12 × 1000) / 2000 = 11.00. Taking the second one back must
// restore 10.00 and 1000, so a reduce removes the trade's amount as well as its shares.
TEST_F(DlgFloatProfitCalcTest, BuysAverageAndATakenBackBuyLeavesTheRest)
{
    Dlg dialog;
    std::vector<std::string> afterTwo, afterReduce;
    // The hook is registered before DoModal because DoModal does not return until the dialog
    // closes. The lambda runs inside that call, and its click on kQuit is what ends it.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        Choose(d, Code(0x1101, "600000"));
        EXPECT_EQ(d.Caption(), "浮动盈亏计算器 [ 600000 股票0 ] ");
        Trade(d, 0, "10", "1000", Dlg::kAdd);
        Trade(d, 0, "12", "1000", Dlg::kAdd);
        afterTwo = {Cell(d, 0, 0), Cell(d, 0, 1), Cell(d, 0, 2), Cell(d, 0, 3)};
        Trade(d, 0, "12", "1000", Dlg::kReduce);
        afterReduce = {Cell(d, 0, 2), Cell(d, 0, 3)};
        d.Click(Dlg::kQuit);
    });
    dialog.DoModal();
    EXPECT_EQ(afterTwo, (std::vector<std::string>{"600000", "股票0", "11.00", "2000"}));
    EXPECT_EQ(afterReduce, (std::vector<std::string>{"10.00", "1000"}));
}

// The tax is 10 per mille on each side: 100 on the 10000 bought and 110 on the 11000 sold. The
// profit is 1000 - 210 = 790.00, and the remaining capital is 100000 + 790.
TEST_F(DlgFloatProfitCalcTest, ASoldPositionRealisesItsProfitAfterTheTax)
{
    Dlg dialog;
    std::string realized, remaining;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Text(Dlg::kTaxText), "千分之10.0");
        // Trailing letters are tolerated in the capital field: the leading digits are read, giving
        // 100000.
        d.SetText(Dlg::kCapitalText, "100000abc");
        d.Click(Dlg::kAppend);
        Choose(d, Code(0x1101, "600000"));
        Trade(d, 0, "10", "1000", Dlg::kAdd);
        Trade(d, 1, "11", "1000", Dlg::kAdd);
        realized = Cell(d, 0, 7);
        remaining = d.Text(Dlg::kRemaining);
        d.Click(Dlg::kCalc);
        // The totals field shows realised profit, a slash, then floating profit. With every share
        // sold, the floating half is zero.
        EXPECT_EQ(d.Text(Dlg::kTotals), "790.00/0.00");
        d.Click(Dlg::kQuit);
    });
    dialog.DoModal();
    EXPECT_EQ(realized, "790.00");
    EXPECT_DOUBLE_EQ(dialog.Book().totalCapital, 100000);
    // 10000 bought, 11000 sold, and the tax on both.
    EXPECT_EQ(remaining, "100790.00");
}

TEST_F(DlgFloatProfitCalcTest, WrongEntriesAreRefusedWithTheirMessagesAndChangeNothing)
{
    struct Refusal {
        int side;
        const char* price;
        const char* quantity;
        const char* message;
    };
    // Each row breaks one rule: selling without a holding, a zero price, a zero quantity. The
    // dialog is new for each row, so an empty book afterwards shows that the refused trade created
    // no holding.
    const Refusal refusals[] = {
        {1, "11", "100", "不存在交易数据！"},
        {0, "0", "100", "请输入价格！"},
        {0, "10", "0", "请输入数字！"},
    };
    for (const Refusal& r : refusals) {
        Dlg dialog;
        tt::MessageBoxSeen seen;
        tt::OnNextDialog([&](tt::DialogDriver& d) {
            Choose(d, Code(0x1101, "600001"));
            // Armed before the trade, because the message box is modal and would otherwise block
            // inside the click.
            tt::AnswerNextMessageBox(IDOK, &seen);
            Trade(d, r.side, r.price, r.quantity, Dlg::kAdd);
            d.Click(Dlg::kQuit);
        });
        dialog.DoModal();
        EXPECT_EQ(seen.text, r.message);
        EXPECT_TRUE(dialog.Book().holdings.empty());
    }
    // The second part refuses a sale that is too large for an existing holding. After buying 1000
    // and selling 600, 400 remain, so selling 500 is refused and netSell stays at 600.
    Dlg dialog;
    tt::MessageBoxSeen seen;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        Choose(d, Code(0x1101, "600001"));
        Trade(d, 0, "10", "1000", Dlg::kAdd);
        Trade(d, 1, "11", "600", Dlg::kAdd);
        tt::AnswerNextMessageBox(IDOK, &seen);
        Trade(d, 1, "11", "500", Dlg::kAdd);
        d.Click(Dlg::kQuit);
    });
    dialog.DoModal();
    EXPECT_EQ(seen.text, "请正确填写交易数据，买入数量不足卖出！");
    ASSERT_EQ(dialog.Book().holdings.size(), 1u);
    EXPECT_EQ(dialog.Book().holdings[0].netSell, 600);
}

TEST_F(DlgFloatProfitCalcTest, AReduceToNothingDeletesTheHolding)
{
    Dlg dialog;
    // Starts at -1, so a hook that never ran cannot pass for an empty list.
    int rows = -1;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        Choose(d, Code(0x1101, "600000"));
        Trade(d, 0, "10", "1000", Dlg::kAdd);
        // Taking back the same 1000 shares brings the holding to nothing. It must then leave both
        // the list and the book, not stay as a row of zeros.
        Trade(d, 0, "10", "1000", Dlg::kReduce);
        rows = static_cast<int>(::SendMessageA(d.Item(Dlg::kList), LVM_GETITEMCOUNT, 0, 0));
        d.Click(Dlg::kQuit);
    });
    dialog.DoModal();
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(dialog.Book().holdings.empty());
}

// Equal codes of two markets are two holdings; an answer prices only its
// own market's, at that market's price unit.
TEST_F(DlgFloatProfitCalcTest, AQuotePricesOnlyItsOwnMarketsHoldingAtThatMarketsUnit)
{
    struct Case {
        int16_t unit;
        int32_t last;
    };
    // Both cases describe a price of 11.00, as 11000 / 1000 and as 1100 / 100. Each must float (11
    // - 10) × 1000 = 1000.00, so a fixed divisor would fail one of them.
    for (const Case c : {Case{1000, 11000}, Case{100, 1100}}) {
        // The unit is changed in the shared market table, before the dialog that will read it is
        // opened.
        GetSubMarketInfo(0x1101)->m_nPriceUnit = c.unit;
        Dlg dialog;
        tt::OnNextDialog([&](tt::DialogDriver& d) {
            Choose(d, Code(0x1101, "600000"));
            Trade(d, 0, "10", "1000", Dlg::kAdd);
            // The same code text in another market must open a second row. The answer below names
            // only 0x1101, so this row has to stay at 0.00.
            Choose(d, Code(0x1201, "600000"));
            Trade(d, 0, "10", "500", Dlg::kAdd);
            Deliver(d, QuoteAnswer({{Code(0x1101, "600000"), c.last}}));
            EXPECT_EQ(Cell(d, 0, 8), "1000.00") << "unit " << c.unit;
            EXPECT_EQ(Cell(d, 1, 8), "0.00") << "unit " << c.unit;
            EXPECT_EQ(d.Text(Dlg::kTotals), "0.00/1000.00");
            d.Click(Dlg::kQuit);
        });
        dialog.DoModal();
        EXPECT_EQ(dialog.Book().holdings.size(), 2u);
    }
}

// A holding sold out to the last share, priced under its buying price:
// nothing floats, and nothing shows a minus before its zero.
TEST_F(DlgFloatProfitCalcTest, ASoldOutHoldingPricedUnderItsCostFloatsZeroWithoutAMinus)
{
    // Set explicitly because another test writes 100 to the same entry. The quote of 9000 then
    // stands for 9.00, below the buying price of 10.
    GetSubMarketInfo(0x1101)->m_nPriceUnit = 1000;
    Dlg dialog;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        Choose(d, Code(0x1101, "600000"));
        Trade(d, 0, "10", "1000", Dlg::kAdd);
        Trade(d, 1, "10", "1000", Dlg::kAdd);
        Deliver(d, QuoteAnswer({{Code(0x1101, "600000"), 9000}}));
        EXPECT_EQ(Cell(d, 0, 8), "0.00");
        const std::string totals = d.Text(Dlg::kTotals);
        // Only the half after the slash is compared, since the realised half carries the tax on
        // both trades and is not zero here.
        EXPECT_EQ(totals.substr(totals.find('/')), "/0.00") << totals;
        d.Click(Dlg::kQuit);
    });
    dialog.DoModal();
    ASSERT_EQ(dialog.Book().holdings.size(), 1u);
    // Guards the test's own premise: (9 - 10) × 0 is negative zero, which plain formatting would
    // print with a minus. Negative zero compares equal to zero, so signbit is needed to tell them
    // apart.
    EXPECT_TRUE(std::signbit(dialog.Book().holdings[0].floating)) << "the case must hold a negative zero";
}

TEST_F(DlgFloatProfitCalcTest, ACutQuoteAnswerChangesNothing)
{
    Dlg dialog;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        Choose(d, Code(0x1101, "600000"));
        Trade(d, 0, "10", "1000", Dlg::kAdd);
        // The single item is complete and would float 1000.00 if it were applied. The 0.00
        // expected below shows that a packet with a wrong count is refused whole, not read as far
        // as it goes.
        std::vector<uint8_t> answer = QuoteAnswer({{Code(0x1101, "600000"), 11000}});
        const int16_t count = 3;  // more items than the packet holds
        std::memcpy(answer.data() + 16, &count, 2);
        Deliver(d, answer);
        EXPECT_EQ(Cell(d, 0, 8), "0.00");
        d.Click(Dlg::kQuit);
    });
    dialog.DoModal();
}

TEST_F(DlgFloatProfitCalcTest, ASavedBookLoadsBackExactlyAndListsItsStocksInOrder)
{
    const std::string path = (m_dir.path() / "book.ykh").string();
    Dlg first;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.SetText(Dlg::kCapitalText, "50000");
        d.Click(Dlg::kAppend);
        // 600002 is entered before 600000, so the combo box order checked at the end shows entry
        // order and not sorting by code.
        Choose(d, Code(0x1101, "600002"));
        Trade(d, 0, "10.5", "300", Dlg::kAdd);
        Trade(d, 1, "11.25", "100", Dlg::kAdd);
        Choose(d, Code(0x1101, "600000"));
        Trade(d, 0, "8", "200", Dlg::kAdd);
        // Gives the second holding a floating profit to save: (9 - 8) × 200 = 200.
        Deliver(d, QuoteAnswer({{Code(0x1101, "600000"), 9000}}));
        tt::FileDialogSeen seen;
        tt::AnswerNextFileDialog({path}, 0, &seen);
        d.Click(Dlg::kSave);
        EXPECT_FALSE(seen.open);
        EXPECT_EQ(seen.defaultExt, "ykh");
        d.Click(Dlg::kQuit);
    });
    first.DoModal();
    // A successful save takes over the chosen path as the book's name. The assert stops here if it
    // did not, since the second dialog loads that file.
    ASSERT_EQ(first.FileName(), path.c_str());

    Dlg second;
    std::vector<std::string> items;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        tt::AnswerNextFileDialog({path});
        d.Click(Dlg::kLoad);
        const int count = static_cast<int>(::SendMessageA(d.Item(Dlg::kStock), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[64] = {};
            ::SendMessageA(d.Item(Dlg::kStock), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        d.Click(Dlg::kQuit);
    });
    second.DoModal();
    const ProfitBook& a = first.Book();
    const ProfitBook& b = second.Book();
    // Compared for exact equality, not within a tolerance, because the file must give back the
    // very same values it was given.
    EXPECT_EQ(b.totalCapital, a.totalCapital);
    EXPECT_EQ(b.remainingCapital, a.remainingCapital);
    EXPECT_EQ(b.taxRate, a.taxRate);
    EXPECT_TRUE(b.holdings == a.holdings);
    EXPECT_EQ(a.holdings.at(1).floating, 200.0f);
    EXPECT_EQ(items, (std::vector<std::string>{"600002 股票2", "600000 股票0"}));
}

TEST_F(DlgFloatProfitCalcTest, TheFileFormHasTheCodeBeforeTheMarketAndQuantitiesBeforePrices)
{
    ProfitBook book;
    book.totalCapital = 1;
    book.remainingCapital = 2;
    book.taxRate = 3;
    HoldingRecord h;
    h.code = Code(0x1101, "600000");
    h.codeText = "600000";
    h.name = "浦发";
    h.buys = {{10.0f, 1000}};
    book.holdings = {h};
    CMemFile memory;
    {
        // The archive buffers what it writes. Close flushes it into the memory file, so the length
        // read after this block covers everything.
        CArchive ar(&memory, CArchive::store);
        WriteProfitHistory(ar, book);
        ar.Close();
    }
    const ULONGLONG size = memory.GetLength();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Writing left the file position at the end, so it must be rewound or the read would return
    // nothing.
    memory.SeekToBegin();
    memory.Read(bytes.data(), static_cast<UINT>(size));
    // The holdings count starts at byte 20, after the book's own figures. The 8-byte code follows
    // with its text before the market, low byte first, so 0x1101 ends as 01 11. Next comes the
    // length byte 6 and the first characters of codeText.
    const std::vector<uint8_t> head(bytes.begin() + 20, bytes.begin() + 28 + 7);
    EXPECT_EQ(head, (std::vector<uint8_t>{1, 0, 0, 0, '6', '0', '0', '0', '0', '0', 0x01, 0x11, 6, '6', '0'}));
    // 浦发 is four GBK bytes after its length.
    EXPECT_EQ(bytes[28 + 7], '0');
    // The sum is 69, where the buy list begins. With its 4 leading bytes, one 8-byte lot and 12
    // closing bytes, the file is 93 bytes long. The size is asserted first so the copy below stays
    // inside the buffer.
    const size_t lots = 20 + 4 + 8 + 7 + 5 + 4 * 4 + 1 + 4 + 4;
    ASSERT_EQ(bytes.size(), lots + 4 + 8 + 12);
    int32_t quantity = 0;
    // In memory a lot is written price first, {10.0f, 1000}. On file the quantity leads, at bytes
    // 73 to 76.
    std::memcpy(&quantity, bytes.data() + lots + 4, 4);
    EXPECT_EQ(quantity, 1000);
}

TEST_F(DlgFloatProfitCalcTest, ADamagedFileIsToldAndLeavesNoHoldingsAndAFailedSaveKeepsTheName)
{
    const std::string bad = (m_dir.path() / "bad.ykh").string();
    // A header of 20 zero bytes and a count of 5 with no holdings behind it. The length 24 is
    // passed explicitly because the text would otherwise end at its first zero byte. The temporary
    // stream closes at the end of the statement, so the file is complete before it is loaded.
    std::ofstream(bad, std::ios::binary) << std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x05\0\0\0", 24);
    Dlg dialog;
    tt::MessageBoxSeen loadSeen, saveSeen;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        Choose(d, Code(0x1101, "600000"));
        // A holding is entered first, so that the empty book after the failed load is a visible
        // change.
        Trade(d, 0, "10", "1000", Dlg::kAdd);
        tt::AnswerNextFileDialog({bad});
        tt::AnswerNextMessageBox(IDOK, &loadSeen);
        d.Click(Dlg::kLoad);
        EXPECT_EQ(::SendMessageA(d.Item(Dlg::kStock), CB_GETCOUNT, 0, 0), 0);
        // The folder does not exist, so the file cannot be created and the save fails.
        tt::AnswerNextFileDialog({(m_dir.path() / "no-such-folder" / "x.ykh").string()});
        tt::AnswerNextMessageBox(IDOK, &saveSeen);
        d.Click(Dlg::kSaveAs);
        d.Click(Dlg::kQuit);
    });
    dialog.DoModal();
    EXPECT_EQ(loadSeen.text, "打开文档有误!");
    EXPECT_TRUE(dialog.Book().holdings.empty());
    EXPECT_NE(saveSeen.text.find("无法保存"), std::string::npos);
    // The name is bad.ykh although that load failed: a load takes the chosen name either way,
    // while a save that fails leaves it alone.
    EXPECT_EQ(dialog.FileName(), bad.c_str()) << "the failed save keeps the loaded name";
}

}  // namespace
