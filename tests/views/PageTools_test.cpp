// The page tools: the K-line pan mode (a notice when it starts, the root
// pane told 5 and then 6 in the low byte of the flags, Esc leaving it) and
// the trading window made once for the page and then shown and hidden, and
// a linked page's own quote box, the export of a page to a file, and the
// commands the page's drawing objects send it.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/MarketTable.h"
#include "core/OutsideLibraries.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "platform/testing/Dialogs.h"
#include "frames/CutPageBox.h"
#include "platform/testing/Window.h"
#include "comm/tools/DataOutput.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/WinMenu.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/PopupListBox.h"
#include "pages/PopupListBox.h"
#include "views/ViewCutPage.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

// A root pane that keeps the flags words of its commands.
class RecordingPane : public CQKDrawObj {
public:
    // Under id -1 the parameter is the address of an int with the flags. The value is copied at
    // once, so nothing depends on how long the sender keeps that int.
    BOOL OnCommand(UINT id, LPARAM param) override
    {
        if (id == static_cast<UINT>(-1) && param)
            words.push_back(*reinterpret_cast<const int*>(param));
        return TRUE;
    }
    void Draw(CDC*, const RECT*) override {}
    std::vector<int> words;
};

// The public data is shared by the whole program, so its defaults are set again before each test
// and an option toggled in one test does not decide another.
class PageToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        InstallMarket();
    }
};

TEST_F(PageToolsTest, PanModeStartsWithANoticeAndEndsByTheSameMessageOrEsc)
{
    Host host;
    auto* page = MakePage<CViewCutPage>(host.get());
    ASSERT_NE(page, nullptr);
    RecordingPane pane;
    page->AddObject(&pane);
    // The first object added becomes the root pane, which is where the flags words are sent.
    ASSERT_EQ(page->GetRootPane(), &pane);

    std::string notice;
    // The answer is queued before the message is sent: the notice is modal, so SendMessage returns
    // only after the dialog has been ended.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        notice = d.Caption();
        d.End(IDOK);
    });
    // The flags are 0x9200 with an empty low byte. The page puts 5 there and keeps the rest, which
    // gives the 0x9205 expected below.
    page->SendMessage(WM_USER + 101, 0x8000 | 0x1200, 0);
    EXPECT_EQ(notice, "提示") << "the notice before the pan mode";
    EXPECT_TRUE(page->IsPanMode());
    ASSERT_EQ(pane.words.size(), 1u);
    EXPECT_EQ(pane.words[0], 0x9205) << "flags kept, command byte 5";

    bool shown = false;
    // This answer is meant to stay unused. If leaving the mode opened a dialog, it would set the
    // flag and end that dialog, so the test would fail instead of hang.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        shown = true;
        d.End(IDOK);
    });
    page->SendMessage(WM_USER + 101, 0x8000, 0);
    EXPECT_FALSE(shown) << "leaving asks nothing";
    // Counts the unused answer and removes it, so that it cannot take the dialog meant for the
    // next one.
    EXPECT_EQ(tt::ClearPendingHooks(), 1);
    EXPECT_FALSE(page->IsPanMode());
    ASSERT_EQ(pane.words.size(), 2u);
    EXPECT_EQ(pane.words[1], 0x8006);

    // Esc leaves the pan mode too.
    tt::OnNextDialog([](tt::DialogDriver& d) { d.End(IDOK); });
    // The mode is off at this point, so the same message starts it again and the notice comes up
    // once more.
    page->SendMessage(WM_USER + 101, 0x8000, 0);
    ASSERT_TRUE(page->IsPanMode());
    page->HandleKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_FALSE(page->IsPanMode());
    // The pane is a local object and is destroyed before the host, so the page must let go of it
    // first.
    page->RemoveObject(&pane);
}

// These are globals because the binding takes a plain function pointer, which cannot capture
// variables of the test.
CWnd* g_made = nullptr;
HWND g_madeFor = nullptr;

// Stands in for the trading library's creation function. The window is created visible, which is
// why the second toggle hides it. The test that installs this function also destroys and deletes
// the window.
CWnd* MakeTradingWindow(HWND parent, int)
{
    g_madeFor = parent;
    g_made = new CWnd;
    g_made->CreateEx(0, nullptr, "交易", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, parent, nullptr);
    return g_made;
}

TEST_F(PageToolsTest, TheTradingWindowIsMadeOnceThenShownAndHidden)
{
    Host host;
    auto* page = MakePage<CViewCutPage>(host.get());
    ASSERT_NE(page, nullptr);
    CQkjyLib& binding = CViewCutPage::TradingBinding();
    binding.m_create = &MakeTradingWindow;
    // A null window makes the first toggle call the creation function; a window left here would be
    // shown or hidden instead.
    binding.m_tradingWindow = nullptr;

    page->SendMessage(WM_COMMAND, 30228, 0);
    ASSERT_NE(g_made, nullptr) << "made on the first toggle";
    EXPECT_EQ(g_madeFor, page->m_hWnd) << "for the owner page";
    EXPECT_EQ(binding.m_tradingWindow, g_made);
    CWnd* first = g_made;
    page->SendMessage(WM_COMMAND, 30228, 0);
    // A second creation would have put another address into the global, since the first window
    // object is still alive.
    EXPECT_EQ(g_made, first) << "made once";
    EXPECT_FALSE(first->GetStyle() & WS_VISIBLE) << "a visible window is hidden";
    page->SendMessage(WM_COMMAND, 30228, 0);
    EXPECT_TRUE(first->GetStyle() & WS_VISIBLE) << "and shown again";

    // The window goes before its object. The binding is then cleared because it outlives the test,
    // and a later toggle would otherwise use a deleted window.
    first->DestroyWindow();
    delete first;
    binding.m_tradingWindow = nullptr;
    binding.m_create = nullptr;
}

}  // namespace

namespace {

TEST_F(PageToolsTest, ALinkedPageShowsItsOwnQuoteBox)
{
    Host host(500, 400);
    // The host serves as the application's main window for this test. The pointer is set back to
    // null at the end, since the host is a local object.
    AfxGetApp()->m_pMainWnd = host.get();
    auto* page = MakePage<CViewCutPage>(host.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetFloatingBox(), nullptr) << "a page outside a page frame has no box";
    // Style 2 is what makes the page count as linked. Before this call it has no box, and
    // afterwards the first fill creates one.
    page->AddViewStyle(2);
    CStringArray texts;
    // One text for each row of the minute mode; the number comes from the box itself, so the test
    // follows a change of its layout.
    for (int i = 0; i < CCutPageBox::RowsOfMode(CCutPageBox::kModeMinute); ++i)
        texts.Add("12.34");
    CStockInfo* stock = FindStock("600000", 0x1101, 1, FALSE);
    ASSERT_NE(stock, nullptr);
    page->FillPageBox(&texts, CCutPageBox::kModeMinute, 0, stock, 0);
    CCutPageBox* box = page->GetFloatingBox();
    ASSERT_NE(box, nullptr) << "a linked page makes its own box";
    tt::DrainMessages();
    EXPECT_TRUE(box->IsWindowVisible());
    EXPECT_EQ(box->GetTexts().GetSize(), texts.GetSize());
    tt::SaveWindowPng(host.get()->m_hWnd, testing_support::PicturePath("page-quote-box.png"));

    // An empty list hides the box without destroying it, so the pointer taken above can still be
    // used for the check.
    CStringArray none;
    page->FillPageBox(&none, CCutPageBox::kModeMinute, 0, stock, 0);
    EXPECT_FALSE(box->IsWindowVisible()) << "no values hide the box";
    AfxGetApp()->m_pMainWnd = nullptr;
}

}  // namespace

namespace {

// A root pane that keeps what it was asked to save.
class SavingPane : public CQKDrawObj {
public:
    // Records the request and writes no file. The text path therefore still does not exist when
    // the test exports to it a second time.
    int SaveAs(CString path, int format, CWnd*) override
    {
        saved.emplace_back(path.GetString(), format);
        return 1;
    }
    // Fills its area with one known colour, so that a pixel read back from the exported picture
    // can be checked by value.
    void Draw(CDC* dc, const RECT* rect) override
    {
        CBrush brush(RGB(200, 30, 30));
        dc->FillRect(rect, &brush);
    }
    std::vector<std::pair<std::string, int>> saved;
};

// The export dialog answered with the file and the tab of its format.
void AnswerExportDialog(const std::string& path, int tab)
{
    // The path and tab are captured by value because the dialog opens after this function has
    // returned.
    tt::OnNextDialog([path, tab](tt::DialogDriver& d) {
        if (tab != 0) {
            // TCM_SETCURSEL moves the selection without notifying the parent, so TCN_SELCHANGE is
            // sent by hand; otherwise the dialog would not learn of the new tab.
            const HWND tabs = d.Item(IDC_OUTPUT_TABS);
            ::SendMessage(tabs, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
            NMHDR header{tabs, IDC_OUTPUT_TABS, TCN_SELCHANGE};
            ::SendMessage(d.hwnd(), WM_NOTIFY, IDC_OUTPUT_TABS, reinterpret_cast<LPARAM>(&header));
        }
        d.SetText(IDC_OUTPUT_FILE, path);
        d.Click(IDOK);
    });
}

TEST_F(PageToolsTest, ExportWritesTextThroughThePaneAndAPictureOfTheView)
{
    testing_support::TempDir folder;
    Host host(320, 200);
    auto* page = MakePage<CViewCutPage>(host.get());
    ASSERT_NE(page, nullptr);
    SavingPane pane;
    page->AddObject(&pane);
    page->LayoutContent(RECT{}, -1);

    const std::string text = folder.str() + "page.txt";
    // The export is answered in two steps, first the file dialog and then the question. Both
    // answers have to be queued before ExportToFile, which runs the two modally.
    AnswerExportDialog(text, 0);
    tt::MessageBoxSeen asked;
    tt::AnswerNextMessageBox(IDYES, &asked);
    page->ExportToFile();
    EXPECT_EQ(asked.caption, "确认提示");
    EXPECT_EQ(asked.text, "确定输出文件到：" + text + "吗？");
    ASSERT_EQ(pane.saved.size(), 1u) << "the pane writes the text";
    // Tab 0 reaches the pane as format 0, together with the path as typed.
    EXPECT_EQ(pane.saved[0], std::make_pair(text, 0));

    const std::string picture = folder.str() + "page.bmp";
    // The first round creates the picture and the second finds it there. The same record is used
    // for both questions, so the text checked below is that of the second.
    for (int round = 0; round < 2; ++round) {
        AnswerExportDialog(picture, 2);
        tt::AnswerNextMessageBox(IDYES, &asked);
        page->ExportToFile();
    }
    EXPECT_EQ(asked.text, "文件：" + picture + "已存在，确定要覆盖吗？") << "the second export asks to overwrite";
    EXPECT_EQ(pane.saved.size(), 1u) << "a picture is not the pane's";
    std::ifstream in(picture, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A bitmap file starts with a 14-byte file header and a 40-byte info header, so the pixels
    // begin after 54 bytes. The width is the second field of the info header, at 14 + 4 = 18.
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    int32_t width = 0;
    std::memcpy(&width, bytes.data() + 18, 4);
    CRect client;
    page->GetClientRect(&client);
    EXPECT_EQ(width, client.Width()) << "the whole view";
    // The middle pixel is the pane's red (rows bottom-up, blue first).
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    // Rows are padded to a multiple of four bytes: a width of 101 needs 303 bytes and takes 304.
    // The offset skips the headers, then half the rows, then half a row of three-byte pixels.
    const size_t middle = 54 + static_cast<size_t>(client.Height() / 2) * stride + static_cast<size_t>(width / 2) * 3;
    // Guards the two reads below, the farther of which is at middle + 2.
    ASSERT_LT(middle + 2, bytes.size());
    EXPECT_EQ(static_cast<uint8_t>(bytes[middle + 2]), 200) << "red";
    EXPECT_EQ(static_cast<uint8_t>(bytes[middle]), 30) << "blue";

    AnswerExportDialog(text, 0);
    tt::AnswerNextMessageBox(IDNO);
    page->ExportToFile();
    EXPECT_EQ(pane.saved.size(), 1u) << "No writes nothing";
    page->RemoveObject(&pane);
}

}  // namespace

namespace {

TEST_F(PageToolsTest, CommandsOfTheDrawingObjects)
{
    Host host(400, 300);
    auto* page = MakePage<CViewCutPage>(host.get());
    ASSERT_NE(page, nullptr);

    // 28741 always answers 2; 128 toggles the side panel's display flag.
    const bool before = GetPublicData()->TestOption(0x80);
    // The value 128 is the same bit as option 0x80, so the test reads the effect straight from the
    // public data. The second call puts the option back as it was.
    EXPECT_EQ(page->ExecutePageCommand(28741, 0, 128), 2);
    EXPECT_NE(GetPublicData()->TestOption(0x80), before);
    EXPECT_EQ(page->ExecutePageCommand(28741, 0, 128), 2);
    EXPECT_EQ(GetPublicData()->TestOption(0x80), before);
    EXPECT_EQ(page->ExecutePageCommand(28741, 0, 7), 2) << "also for values it does not know";

    // 32: the frequent indicators as a popup at the cursor, ending in
    // "选择其他指标...".
    std::vector<UINT> frequent;
    // Returning 0 closes the popup without a choice, so no command follows. The list may be
    // captured by reference because the popup runs inside the call below.
    tt::OnNextPopupMenu([&](HMENU menu, HWND) -> UINT {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
            frequent.push_back(::GetMenuItemID(menu, i));
        return 0;
    });
    EXPECT_EQ(page->ExecutePageCommand(28741, 0, 32), 2);
    ASSERT_FALSE(frequent.empty()) << "no popup";
    EXPECT_EQ(frequent.back(), 30072u);
    // The last two entries are left out, as they are not indicators. The bound is written as i + 2
    // because size() - 2 would wrap around for a list of one.
    for (size_t i = 0; i + 2 < frequent.size(); ++i)
        EXPECT_EQ(frequent[i], 29037u + i) << "the frequent indicators in order";

    // 256: the program's pick list, made anew each time as a popup at the
    // cursor.
    ASSERT_EQ(page->ExecutePageCommand(28741, 0, 256), 2);
    CPopupListBox* list = CViewCutPage::GetPopupListBox();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(::IsWindow(list->m_hWnd));
    // The handle is kept and not the object, because the next call replaces the list and the old
    // pointer must not be used after that.
    const HWND first = list->m_hWnd;
    EXPECT_TRUE(list->GetStyle() & WS_POPUP);
    POINT cursor;
    ::GetCursorPos(&cursor);
    CRect place;
    list->GetWindowRect(&place);
    EXPECT_EQ(place.TopLeft(), CPoint(cursor));
    EXPECT_EQ(page->ExecutePageCommand(28741, 0, 256), 2);
    EXPECT_FALSE(::IsWindow(first)) << "the old list goes";
    ASSERT_NE(CViewCutPage::GetPopupListBox(), nullptr);
    CViewCutPage::GetPopupListBox()->DestroyWindow();
    // Asked anew from the page class, since destroying the window also resets the pointer kept
    // there.
    EXPECT_EQ(CViewCutPage::GetPopupListBox(), nullptr) << "a closed list is gone";

    // The indicator menu at a point, tracked for the page.
    std::vector<UINT> ids;
    tt::OnNextPopupMenu([&](HMENU menu, HWND) -> UINT {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
            ids.push_back(::GetMenuItemID(menu, i));
        return 0;
    });
    const POINT at{40, 30};
    // The parameter carries the address of a POINT, not packed coordinates; a null address is
    // answered with 0 and opens nothing.
    EXPECT_EQ(page->ExecutePageCommand(26009, 0, reinterpret_cast<LPARAM>(&at)), 1);
    EXPECT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 28724u) << "the K-line chart-type menu";
    EXPECT_EQ(page->ExecutePageCommand(26009, 0, 0), 0) << "no point, no menu";

    // A message with a text is shown; an empty one is not.
    tt::MessageBoxSeen seen;
    tt::AnswerNextMessageBox(IDOK, &seen);
    const char* message[] = {"标题", "内容"};
    EXPECT_EQ(page->ExecutePageCommand(30220, 0, reinterpret_cast<LPARAM>(message)), 1);
    EXPECT_EQ(seen.text, "内容");
    EXPECT_EQ(seen.caption, "标题");
    const char* empty[] = {"标题", ""};
    EXPECT_EQ(page->ExecutePageCommand(30220, 0, reinterpret_cast<LPARAM>(empty)), 0);
    // No answer is left over, so the message with a text did open its box.
    EXPECT_EQ(tt::ClearPendingHooks(), 0);
    // An unknown command gives 0, unlike 28741, which gives 2 even for a value it does not know.
    EXPECT_EQ(page->ExecutePageCommand(12345, 0, 0), 0);
}

}  // namespace
