// The index bar settings dialog over a ticker set, run modally with a page
// open, driven by dialog scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "formula/engine/SharedRecords.h"
#include "platform/frame/Frame.h"
#include "platform/testing/Dialogs.h"
#include "pages/DlgIndexUserDef.h"
#include "tests/support/ListBoxTexts.h"
#include "tests/support/MessageLoop.h"
#include "pages/IndexTickerSet.h"
#include "pages/PageFrameBase.h"
#include "pages/PageViewBase.h"
#include "pages/PopupListBox.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/QKStatusBarWnd.h"

namespace tt = tidemark::testing;

namespace {

// A function-local static, so the first call builds the object and later calls hand out the same
// one. The tests share it, and SetUp and TearDown must set and clear its m_pMainWnd.
CWinApp& App()
{
    static CWinApp app("SettingsTest");
    return app;
}

// The name is the text the list boxes are expected to show. Rows are used by position: the drop
// test fills a list from rows 1 to 6, so reordering kStocks changes its expected texts.
struct Row {
    uint16_t type;
    const char* code;
    const char* name;
};
// An index, eight stocks and a block pseudo-stock.
const Row kStocks[] = {{0x1100, "1A0001", "上证指数"}, {0x1101, "600000", "浦发银行"}, {0x1101, "600036", "招商银行"},
                       {0x1101, "600016", "民生银行"}, {0x1101, "600519", "贵州茅台"}, {0x1101, "601318", "中国平安"},
                       {0x1101, "601398", "工商银行"}, {0x1101, "600030", "中信证券"}, {0x1101, "600028", "中国石化"}};

StockCode Code(uint16_t type, const char* code)
{
    StockCode c;
    c.Set(type, code);
    return c;
}

CStockInfo* Stock(uint16_t type, const char* code)
{
    const StockCode c = Code(type, code);
    return FindStockByCode(&c, FALSE);
}

std::vector<std::string> ListTexts(HWND list) { return testing_support::ListBoxTexts(list); }

// A page that takes the keys handed to its keyboard wizard.
class CWizardFrame : public CPageFrameBase {
    DECLARE_DYNCREATE(CWizardFrame)
public:
    std::vector<std::pair<HWND, WPARAM>> wizardKeys;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only code 23 with a nonzero lParam is taken. The lParam is read as the address of two
        // pointers, message first and window second, so Record must keep the order the sender
        // uses. Returning 1 here keeps the message from the base class.
        if (message == CompileDataMessage() && wParam == 23 && lParam) {
            struct Record {
                MSG* message;
                CWnd* window;
            };
            const auto* record = reinterpret_cast<const Record*>(lParam);
            wizardKeys.emplace_back(record->window->m_hWnd, record->message->wParam);
            return 1;
        }
        return CPageFrameBase::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CWizardFrame, CPageFrameBase)

class IndexDialogTest : public ::testing::Test {
protected:
    // The order matters: stocks are registered first, then the main window becomes the
    // application's, then the template gets its id, and only then can OpenPageByTemplateId be
    // given that id.
    void SetUp() override
    {
        App();
        AfxWinInit();
        AddMarketOf(0x1100, 0, 9);
        auto* blocks = new CMarketData(0x1400);
        blocks->m_wType = 0x1400;
        auto* block = static_cast<CStockInfo*>(blocks->AllocMarketStocks(1)->GetAt(0));
        block->m_code.Set(0x1400, "BK0001");
        block->SetName("自选板块");
        blocks->AddStockKeys("BK0001", "自选板块", "", 0);
        ASSERT_TRUE(AddMarket(blocks));

        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
        App().m_pMainWnd = main;
        pages = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CWizardFrame),
                                        RUNTIME_CLASS(CPageViewBase));
        RegisterTemplateId(26201, pages);
        page = OpenPageByTemplateId(26201, TRUE);
        ASSERT_NE(page, nullptr);
    }
    // Frames close before their template goes, the id table is emptied before the template it
    // names is deleted, and the markets are freed last, after pending messages have been pumped.
    void TearDown() override
    {
        // A test that stops early can leave a dialog script waiting, which would then meet the
        // next test's dialog.
        tt::ClearPendingHooks();
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
        ClearTemplateIds();
        delete pages;
        if (::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        App().m_pMainWnd = nullptr;
        testing_support::PumpPending();
        FreeAllMarkets();
    }
    // Takes the rows from first up to but not including last. Slots count from 0, so row i goes to
    // slot i - first, and AddStockKeys gets that same number: AddMarketOf(0x1100, 0, 9) fills
    // slots 0 to 8. The market's type is the argument, while each stock keeps the type of its own
    // row.
    void AddMarketOf(uint16_t type, int first, int last)
    {
        auto* market = new CMarketData(type);
        market->m_wType = type;
        CPtrArray* stocks = market->AllocMarketStocks(last - first);
        for (int i = first; i < last; ++i) {
            auto* s = static_cast<CStockInfo*>(stocks->GetAt(i - first));
            s->m_code.Set(kStocks[i].type, kStocks[i].code);
            s->SetName(kStocks[i].name);
            market->AddStockKeys(kStocks[i].code, kStocks[i].name, "", i - first);
        }
        ASSERT_TRUE(AddMarket(market));
    }
    // A stock handed to the dialog as the keyboard wizard hands it.
    static LRESULT Drop(tt::DialogDriver& d, const StockCode& code)
    {
        // The record can live on the stack because SendMessageA returns only after the dialog has
        // handled the message.
        DragDataRecord record;
        record.Reset();
        record.SetStock(&code);
        return ::SendMessageA(d.hwnd(), CompileDragDataMessage(), 0, reinterpret_cast<LPARAM>(&record));
    }

    // The first index of At is the page and the second the row, so At(1, 0) is the second entry of
    // the first row. A new fixture is built for each test, so rows written by one test do not
    // reach another.
    IndexTickerSet ticker;
    CMDIFrameWnd* main = nullptr;
    CQKMultiDocTemplate* pages = nullptr;
    CPageFrameBase* page = nullptr;
};

// Row 0 gets entries on pages 0 and 1, row 3 gets one on page 0, and the other two stay empty. The
// lists are read in kListIds order, so rows[n] holds the texts of ticker row n.
TEST_F(IndexDialogTest, OpensOnTheTickerRowsInPageOrder)
{
    ticker.At(0, 0).stock.CopyFrom(Stock(0x1100, "1A0001"));
    ticker.At(1, 0).stock.CopyFrom(Stock(0x1101, "600000"));
    ticker.At(0, 3).stock.CopyFrom(Stock(0x1101, "600036"));

    std::vector<std::vector<std::string>> rows;
    // The script must be registered before DoModal, which does not return until the script ends
    // the dialog. It fills the locals by reference, and they are checked after the call.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "指数条设置");
        for (UINT id : CDlgIndexUserDef::kListIds)
            rows.push_back(ListTexts(d.Item(static_cast<int>(id))));
        d.End(IDCANCEL);
    });
    CDlgIndexUserDef dialog(ticker);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"上证指数", "浦发银行"})) << "entries in page order";
    EXPECT_TRUE(rows[1].empty());
    EXPECT_EQ(rows[3], std::vector<std::string>{"招商银行"});
    EXPECT_FALSE(ticker.At(0, 3).IsEmpty()) << "cancel writes no rows";
}

TEST_F(IndexDialogTest, AddingKeepsARowAtSixDistinctTickerStocks)
{
    int seconds = 5;
    std::vector<std::string> afterFill, afterSeventh, afterSelectedReplaced, afterDuplicate;
    int selectedAfterDuplicate = -1;
    tt::MessageBoxSeen refusal;
    std::vector<LRESULT> results;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // List 16134 is the second row: what is dropped here is later read from At(entry, 1).
        HWND second = d.Item(16134);
        // The interval edit leaves no current list: nothing is added.
        ::SetFocus(d.Item(10036));
        results.push_back(Drop(d, Code(0x1101, "600000")));
        ::SetFocus(second);
        for (int i = 1; i <= 6; ++i)
            results.push_back(Drop(d, Code(kStocks[i].type, kStocks[i].code)));
        afterFill = ListTexts(second);
        // Full: without a selection the last entry goes.
        results.push_back(Drop(d, Code(0x1101, "600030")));
        afterSeventh = ListTexts(second);
        // With one, the selected entry goes.
        ::SendMessageA(second, LB_SETCURSEL, 1, 0);
        // Index 1 is 600036. It goes, and 600028 is appended at the end rather than put in its
        // place, so the entries behind it move up by one.
        results.push_back(Drop(d, Code(0x1101, "600028")));
        afterSelectedReplaced = ListTexts(second);
        // A stock already there is only selected.
        results.push_back(Drop(d, Code(0x1101, "600519")));
        afterDuplicate = ListTexts(second);
        // 600519 stood at index 3 after the fill and moved to 2 when 600036 went, so 2 is the
        // selection expected here.
        selectedAfterDuplicate = static_cast<int>(::SendMessageA(second, LB_GETCURSEL, 0, 0));
        // A block is no ticker.
        tt::AnswerNextMessageBox(IDOK, &refusal);
        results.push_back(Drop(d, Code(0x1400, "BK0001")));
        // The edit takes the focus away from the lists.
        ::SetFocus(d.Item(10036));
        results.push_back(Drop(d, Code(0x1100, "1A0001")));
        d.SetText(10036, "0");
        d.Check(10377);
        d.Click(IDOK);
    });
    CDlgIndexUserDef dialog(ticker);
    dialog.m_pInterval = &seconds;
    ASSERT_EQ(dialog.DoModal(), IDOK);

    const auto handle = reinterpret_cast<LRESULT>(page->m_hWnd);
    // Twelve drops in order: 0 with no current list, the page's window handle for the six fills
    // and the two replacements, then 0 for the duplicate, the block and the drop made while the
    // edit has the focus.
    EXPECT_EQ(results, (std::vector<LRESULT>{0, handle, handle, handle, handle, handle, handle, handle, handle, 0, 0, 0}));
    EXPECT_EQ(afterFill,
              (std::vector<std::string>{"浦发银行", "招商银行", "民生银行", "贵州茅台", "中国平安", "工商银行"}));
    EXPECT_EQ(afterSeventh,
              (std::vector<std::string>{"浦发银行", "招商银行", "民生银行", "贵州茅台", "中国平安", "中信证券"}));
    EXPECT_EQ(afterSelectedReplaced,
              (std::vector<std::string>{"浦发银行", "民生银行", "贵州茅台", "中国平安", "中信证券", "中国石化"}));
    EXPECT_EQ(afterDuplicate, afterSelectedReplaced);
    EXPECT_EQ(selectedAfterDuplicate, 2);
    EXPECT_EQ(refusal.text, "不是有效的代码，请重新选择！");

    // OK writes the row in list order, one entry per page, and the flags.
    const char* expected[] = {"600000", "600016", "600519", "601318", "600030", "600028"};
    for (int entry = 0; entry < 6; ++entry) {
        EXPECT_EQ(ticker.At(entry, 1).stock.GetCode(), expected[entry]) << "entry " << entry;
        EXPECT_TRUE(ticker.At(entry, 0).IsEmpty());
    }
    EXPECT_EQ(seconds, 0) << "the interval is exchanged through the opener's pointer";
    EXPECT_EQ(dialog.m_nShowThird, 1);
    EXPECT_EQ(ticker.m_bShowThird, 1);
    EXPECT_EQ(ticker.m_bShowFourth, 0);
}

// The third row starts as 600000, 600036. Deleting the selected first entry leaves 600036, and the
// picked index goes behind it, so OK writes them to pages 0 and 1 and page 2 stays empty.
TEST_F(IndexDialogTest, DeleteAndAddActOnTheCurrentListAndAddAsksThePicker)
{
    ticker.At(0, 2).stock.CopyFrom(Stock(0x1101, "600000"));
    ticker.At(1, 2).stock.CopyFrom(Stock(0x1101, "600036"));
    int picks = 0;
    // The picker is set on the class, not on one dialog, and holds a reference to the local picks.
    // It is replaced by an empty one after the dialog closes.
    CDlgIndexUserDef::SetStockPicker([&](CWnd*, StockCode& picked) {
        ++picks;
        picked = Code(0x1100, "1A0001");
        return true;
    });
    std::vector<std::string> third;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        ::SetFocus(d.Item(10036));
        d.Click(10066);  // no current list: the picker is not asked
        ::SetFocus(d.Item(10317));
        ::SendMessageA(d.Item(10317), LB_SETCURSEL, 0, 0);
        d.Click(10065);
        d.Click(10066);
        third = ListTexts(d.Item(10317));
        d.Click(IDOK);
    });
    CDlgIndexUserDef dialog(ticker);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    CDlgIndexUserDef::SetStockPicker({});
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(third, (std::vector<std::string>{"招商银行", "上证指数"}));
    EXPECT_EQ(ticker.At(0, 2).stock.GetCode(), "600036");
    EXPECT_EQ(ticker.At(1, 2).stock.m_code.m_wMarket, 0x1100);
    EXPECT_TRUE(ticker.At(2, 2).IsEmpty());
}

}  // namespace

namespace {

// A key in a list goes to the keyboard wizard over the dialog; the
// interval edit keeps its digits.
TEST_F(IndexDialogTest, KeysInAListOpenTheKeyboardWizard)
{
    auto* frame = static_cast<CWizardFrame*>(page);
    HWND dialogWindow = nullptr;
    std::string interval;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        dialogWindow = d.hwnd();
        ::SetFocus(d.Item(10158));
        d.Key('6');
        // The steps are nested, so the digits are typed after the key press and the edit is read
        // only after the typing.
        d.Then([&](tt::DialogDriver& d2) {
            d2.Type(10036, "12");
            d2.Then([&](tt::DialogDriver& d3) {
                interval = d3.Text(10036);
                d3.End(IDCANCEL);
            });
        });
    });
    CDlgIndexUserDef dialog(ticker);
    int seconds = 5;
    dialog.m_pInterval = &seconds;
    dialog.DoModal();
    ASSERT_FALSE(frame->wizardKeys.empty()) << "the list's key reached no wizard";
    EXPECT_EQ(frame->wizardKeys.front().first, dialogWindow) << "the wizard opens over the dialog";
    EXPECT_EQ(frame->wizardKeys.front().second, static_cast<WPARAM>('6'));
    // The list key was 6, so a 1 among the wizard's keys could only come from the 12 typed into
    // the edit.
    for (const auto& [window, key] : frame->wizardKeys)
        EXPECT_NE(key, static_cast<WPARAM>('1')) << "a digit of the interval went to the wizard";
    EXPECT_EQ(interval, "12");
}

}  // namespace
