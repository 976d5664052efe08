/*
 * Exercises windows and helpers that the frames share: the browse window's navigation reports, the
 * base view lookup, the scheme colours, the left tree bar, the single block membership window and
 * placement on the main window. The tests build windows through EnsureGui or MainFrameScope, and
 * small fakes take the part of the web view and the shell. Several of these pieces keep state that
 * outlives a test, such as the first-navigation flag, the installed shell bars, the window makers
 * and the colour items. A test therefore resets that state at its start or puts it back at its
 * end.
 */
#include "frames/SharedWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ControlPaintData.h"
#include "draw/base/PublicData.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "frames/QKBrowseWnd.h"
#include "frames/QKChildFrame.h"
#include "platform/frame/FrameDefs.h"
#include "platform/window/WinApp.h"
#include "tests/frames/FramesTestSupport.h"
#include "controls/PymBaseDialog.h"
#include "pages/ShellBars.h"

using namespace frames_test;

namespace {

// --- browse window -------------------------------------------------------------

// The web page view's side: records what reaches it and cancels on request.
class CWebParent : public CWnd, public IBrowseNavigationSink {
public:
    // Holds copies and not pointers, because Navigate clears its strings and byte array right
    // after the event while the tests read these records later.
    struct Seen {
        std::string url;
        DWORD flags;
        std::string target;
        std::vector<BYTE> posted;
        std::string headers;
    };
    std::vector<Seen> seen;
    BOOL cancel = FALSE;

    void OnBeforeNavigate2(LPCSTR url, DWORD flags, LPCSTR target, CByteArray& posted, LPCSTR headers,
                           BOOL* cancelFlag) override
    {
        // Without posted data GetSize is 0, so the range is empty and no byte is read.
        std::vector<BYTE> bytes(posted.GetData(), posted.GetData() + posted.GetSize());
        seen.push_back({url, flags, target, bytes, headers});
        *cancelFlag = cancel;
    }
};

// A web view with its browse window and the control inside.
struct WebStack {
    CWebParent view;
    CQKBrowseWnd browse;
    CWnd control;

    WebStack()
    {
        EnsureGui();
        view.CreateEx(0, nullptr, "view", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr);
        // The browse window looks above itself for the navigation sink, so its parent has to be
        // the CWebParent. The control in turn sits inside the browse window, which receives its
        // events.
        browse.Create(nullptr, "browse", WS_CHILD, CRect(0, 0, 200, 100), &view, 1);
        control.Create(nullptr, "control", WS_CHILD, CRect(0, 0, 200, 100), &browse, AFX_IDW_PANE_FIRST);
    }
    // Destroying the top window takes the browse window and the control with it, while all three
    // member objects still exist.
    ~WebStack() { view.DestroyWindow(); }

    // Fires BeforeNavigate2 as the control does; answers the cancel flag.
    VARIANT_BOOL Navigate(const char* url, const std::string& posted = {}, const char* target = "_self")
    {
        VARIANT urlValue, flags, targetValue, postValue, headers;
        // Initialising all five first keeps postValue a valid empty variant when nothing is
        // posted, and lets the cleanup loop clear each of them alike.
        for (VARIANT* v : {&urlValue, &flags, &targetValue, &postValue, &headers})
            VariantInit(v);
        urlValue.vt = VT_BSTR;
        urlValue.bstrVal = tidemark::com::AllocBstr(url);
        flags.vt = VT_I4;
        // An arbitrary value that the tests look for again on the view's side.
        flags.lVal = 4;
        targetValue.vt = VT_BSTR;
        targetValue.bstrVal = tidemark::com::AllocBstr(target);
        if (!posted.empty()) {
            postValue.vt = VT_ARRAY | VT_UI1;
            postValue.parray = tidemark::com::ByteArray(posted.data(), posted.size());
        }
        headers.vt = VT_BSTR;
        headers.bstrVal = tidemark::com::AllocBstr("Content-Type: text/plain");
        VARIANT_BOOL cancelled = VARIANT_FALSE;
        VARIANT args[7];
        VARIANT* byRef[] = {&urlValue, &flags, &targetValue, &postValue, &headers};
        // rgvarg holds the last argument first: cancel, headers, post, target, flags, url, dispatch.
        for (VARIANT& a : args)
            VariantInit(&a);
        // The handler writes its decision through this pointer, and Navigate returns it. Starting
        // from VARIANT_FALSE, a handler that writes nothing means the navigation goes on.
        args[0].vt = VT_BYREF | VT_BOOL;
        args[0].pboolVal = &cancelled;
        // Fills the slots backwards: i = 0 puts the url into args[5] and i = 4 puts the headers
        // into args[1].
        for (int i = 0; i < 5; ++i) {
            args[5 - i].vt = VT_BYREF | VT_VARIANT;
            args[5 - i].pvarVal = byRef[i];
        }
        args[6].vt = VT_DISPATCH;
        DISPPARAMS params{args, nullptr, 7, 0};
        // The event has to be taken by a handler; otherwise the untouched flag would look like a
        // navigation that nobody cancelled.
        EXPECT_TRUE(tidemark::com::FireControlEvent(control.m_hWnd, 250, &params));
        // Frees the strings and the byte array allocated above. The entries in args only point at
        // these variants and own nothing.
        for (VARIANT* v : byRef)
            VariantClear(v);
        return cancelled;
    }
};

TEST(BrowseWindow, TheFirstNavigationOfARunIsNotReportedLaterOnesAreInAnyWindow)
{
    // The first-navigation flag is shared by all browse windows, so an earlier test would
    // otherwise have used it up.
    CQKBrowseWnd::ResetNavigationState();
    WebStack first;
    WebStack second;
    // The view would cancel whatever it is asked about, so the VARIANT_FALSE that follows shows it
    // was not asked.
    first.view.cancel = TRUE;
    EXPECT_EQ(first.Navigate("about:blank"), VARIANT_FALSE) << "the start page is not the view's to cancel";
    EXPECT_TRUE(first.view.seen.empty());
    EXPECT_TRUE(CQKBrowseWnd::HasSeenNavigation());
    EXPECT_EQ(std::string(CQKBrowseWnd::LastUrl()), "about:blank");

    // This is the second window's own first navigation, but the run's first one was already spent
    // in the other window, so it is reported.
    EXPECT_EQ(second.Navigate("http://127.0.0.1/news.htm"), VARIANT_FALSE);
    ASSERT_EQ(second.view.seen.size(), 1u) << "a later navigation in another browse window is reported";
    EXPECT_EQ(second.view.seen[0].url, "http://127.0.0.1/news.htm");
    EXPECT_EQ(second.view.seen[0].flags, 4u);
    EXPECT_EQ(second.view.seen[0].target, "_self");
    EXPECT_EQ(second.view.seen[0].headers, "Content-Type: text/plain");
    EXPECT_TRUE(second.view.seen[0].posted.empty()) << "no posted data gives an empty byte array";

    EXPECT_EQ(first.Navigate("http://127.0.0.1/a.htm"), VARIANT_TRUE) << "the view's cancel reaches the control";
    // The last url is kept for a cancelled navigation as well.
    EXPECT_EQ(std::string(CQKBrowseWnd::LastUrl()), "http://127.0.0.1/a.htm");
}

TEST(BrowseWindow, PostedBytesPassUnchanged)
{
    CQKBrowseWnd::ResetNavigationState();
    WebStack stack;
    // Spends the unreported first navigation, so the post below is the only one the view sees.
    stack.Navigate("about:blank");
    // Without the explicit 22 the string would end at the NUL after 20 bytes, losing the NUL and
    // the x, and the test could not show that a NUL passes.
    const std::string form("code=600000&name=\xE6\xB5\xA6\0x", 22);  // the literal's 22 bytes, a NUL among them
    stack.Navigate("http://127.0.0.1/post", form);
    ASSERT_EQ(stack.view.seen.size(), 1u);
    EXPECT_EQ(std::string(stack.view.seen[0].posted.begin(), stack.view.seen[0].posted.end()), form);
}

TEST(BrowseWindow, ANavigationWithoutAWebViewAboveGoesNowhere)
{
    CQKBrowseWnd::ResetNavigationState();
    EnsureGui();
    CWnd plain;
    plain.CreateEx(0, nullptr, "plain", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr);
    CQKBrowseWnd browse;
    browse.Create(nullptr, "browse", WS_CHILD, CRect(0, 0, 50, 50), &plain, 1);
    VARIANT_BOOL cancelled = VARIANT_FALSE;
    // Every argument is null here, the cancel flag included, so the handler must check before
    // writing through it. The next call supplies a flag and expects it unchanged.
    browse.BeforeNavigate2(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    BOOL cancel = FALSE;
    browse.BeforeNavigate2(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(cancelled, VARIANT_FALSE);
    plain.DestroyWindow();
}

// --- base view lookup ----------------------------------------------------------

TEST(SharedWindows, FindChildBaseViewTakesTheParentsFirstChildOrTheWindowBelowTheFrame)
{
    MainFrameScope main;
    // Allocated with new because a frame window deletes itself once it is destroyed; DestroyWindow
    // at the end is what frees it.
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "frame", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), main.get()));
    CWnd first;
    first.Create(nullptr, "first", WS_CHILD, CRect(0, 0, 10, 10), frame, 1);
    auto* view = new CQKBaseView;
    ASSERT_TRUE(view->Create(nullptr, "view", WS_CHILD, CRect(0, 0, 200, 100), frame, AFX_IDW_PANE_FIRST));
    CWnd inner;
    inner.Create(nullptr, "inner", WS_CHILD, CRect(0, 0, 10, 10), view, 2);

    EXPECT_EQ(FindChildBaseView(frame, view), view) << "a start window just below a frame";
    // The climb starts at inner, whose parent view is no frame, and stops at view, whose parent is
    // one. Only then is the window checked for being a base view, which is why first, also just
    // below the frame, gives null.
    EXPECT_EQ(FindChildBaseView(nullptr, &inner), view) << "walks up to the window below the frame";
    EXPECT_EQ(FindChildBaseView(frame, &first), nullptr) << "the window below the frame is no base view";
    // Without a start window the parent's first child is examined. The only child of view is
    // inner, a plain CWnd.
    EXPECT_EQ(FindChildBaseView(view, nullptr), nullptr) << "the first child is no base view, no start";
    EXPECT_EQ(FindChildBaseView(nullptr, main.get()), nullptr) << "no frame above";
    frame->DestroyWindow();
}

// --- colours -------------------------------------------------------------------

TEST(SharedWindows, LibraryColoursComeFromTheColourItems)
{
    EnsureGui();
    CPublicData* data = GetPublicData();
    // Each pair holds the background item and then the text item of one colour group: group i uses
    // items 59 + 2i and 60 + 2i, up to 73 and 74 for group 7.
    const int items[8][2] = {{59, 60}, {61, 62}, {63, 64}, {65, 66}, {67, 68}, {69, 70}, {71, 72}, {73, 74}};
    std::vector<COLORREF> saved;
    for (auto& pair : items)
        for (int id : pair) {
            ASSERT_NE(data->ColorMember(id), nullptr) << "colour item " << id;
            saved.push_back(data->ColorOf(id));
            // Gives each item a colour of its own, so a mixed-up item shows. Item 59 becomes
            // RGB(59, 196, 118), and the largest, 74, doubles to 148 and still fits a byte.
            data->ColorMember(id)->m_crColor = RGB(id, 255 - id, id * 2);
        }
    RefreshSchemeColors(0);
    CControlPaintData& paint = GetControlPaintData();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(paint.m_slots[i].background, RGB(items[i][0], 255 - items[i][0], items[i][0] * 2)) << "group " << i;
        EXPECT_EQ(paint.m_slots[i].text, RGB(items[i][1], 255 - items[i][1], items[i][1] * 2)) << "group " << i;
        LOGBRUSH brush{};
        ASSERT_TRUE(paint.m_slots[i].brush.GetSafeHandle());
        ::GetObject(paint.m_slots[i].brush.GetSafeHandle(), sizeof(brush), &brush);
        EXPECT_EQ(brush.lbColor, paint.m_slots[i].background) << "the brush is the group's background";
    }
    size_t k = 0;
    // Walks the items in the order in which they were saved, so k picks the matching old colour
    // for each.
    for (auto& pair : items)
        for (int id : pair)
            data->ColorMember(id)->m_crColor = saved[k++];
    // The paint data holds its own colours and brushes, so restoring the items is not enough; this
    // refresh brings it back in line with them.
    RefreshSchemeColors(0);
}

// --- left tree bar ----------------------------------------------------------------

class CFakeShellBars : public IShellBars {
public:
    CWnd bar;
    bool made = false;
    std::vector<int> shows;
    // The bar comes into being at the first request with create set. Until then a plain query gets
    // null, which is how the command can tell a missing bar from a hidden one.
    CWnd* GetLeftTreeBar(BOOL create) override
    {
        if (!made && create) {
            bar.CreateEx(0, nullptr, "left", WS_POPUP, 0, 0, 50, 300, nullptr, nullptr);
            made = true;
        }
        return made ? &bar : nullptr;
    }
    CWnd* ShowLeftTreeBar(int showCommand) override
    {
        shows.push_back(showCommand);
        // Creates the bar if need be, so showing works without an earlier request. Any command
        // other than SW_SHOW hides it.
        GetLeftTreeBar(TRUE)->ShowWindow(showCommand == SW_SHOW ? SW_SHOW : SW_HIDE);
        return &bar;
    }
    CWnd* GetMainWndData(int) override { return nullptr; }
    CControlBar* CreateFrameBar(CMapWordToPtr*, CFrameWnd*, CView*, UINT) override { return nullptr; }
    CControlBar* FindFrameBar(CMapWordToPtr*, UINT) override { return nullptr; }
    void RemoveAllFrameBars(CMapWordToPtr*, BOOL) override {}
    CWnd* GetBarView(CControlBar*) override { return nullptr; }
    void ShowPromptText(const CString&) override {}
    ~CFakeShellBars() override
    {
        if (made)
            bar.DestroyWindow();
    }
};

TEST(SharedWindows, TheLeftBarCommandTogglesTheBar)
{
    EnsureGui();
    EXPECT_EQ(GetLeftTreeBar(TRUE), nullptr) << "no shell, no bar";
    CFakeShellBars bars;
    SetShellBars(&bars);
    const FunctionCommandHandler* toggle = FindBuiltInFunctionCommand(30094);
    ASSERT_NE(toggle, nullptr);
    // The frame object gets no window of its own; it serves only as the argument that the
    // handler's signature asks for.
    CQKChildFrame frame;
    (*toggle)(frame, 30094);
    EXPECT_TRUE(IsLeftTreeBarVisible()) << "missing bar: made and shown";
    (*toggle)(frame, 30094);
    EXPECT_FALSE(IsLeftTreeBarVisible()) << "visible bar: hidden";
    (*toggle)(frame, 30094);
    // The third call shows the bar again, so the command goes by the current visibility and not by
    // whether the bar has been made.
    EXPECT_EQ(bars.shows, (std::vector<int>{SW_SHOW, SW_HIDE, SW_SHOW}));
    // bars is a local object, so its pointer has to be taken out before the test returns.
    SetShellBars(nullptr);
}

// --- single windows --------------------------------------------------------------

struct MadeWindows {
    int made = 0;
    std::vector<CStockInfo*> stocks;
    int refreshed = 0;
    CPymBaseDialog* window = nullptr;
};

TEST(SharedWindows, BlockMembershipWindowIsMadeOnceAndTakesEachNewStock)
{
    MainFrameScope main;
    // Drops any window remembered from an earlier test, which would otherwise be returned in place
    // of a new one.
    ForgetSharedWindows();
    EXPECT_EQ(ShowBlockIncludeWnd(nullptr, main.get()), nullptr) << "nothing installed: nothing shown";
    MadeWindows made;
    CPymBaseDialog dialog;
    // The first function makes the window, the second hands a new stock to the existing one and
    // the third refreshes it; the fourth is left empty. They capture made and dialog by reference,
    // so they must be removed before this test returns.
    SetSharedWindowMakers({
        [&](CStockInfo* stock, CWnd*) {
            ++made.made;
            made.stocks.push_back(stock);
            dialog.CreateEx(0, nullptr, "blocks", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
            return &dialog;
        },
        [&](CPymBaseDialog*, CStockInfo* stock) { made.stocks.push_back(stock); },
        [&](CPymBaseDialog*) { ++made.refreshed; },
        {},
    });
    // These addresses belong to no object. The makers above only store them for comparison and
    // never read through them.
    auto* a = reinterpret_cast<CStockInfo*>(0x1000);
    auto* b = reinterpret_cast<CStockInfo*>(0x2000);
    EXPECT_EQ(ShowBlockIncludeWnd(a, main.get()), &dialog);
    EXPECT_EQ(ShowBlockIncludeWnd(nullptr, main.get()), &dialog);
    EXPECT_EQ(ShowBlockIncludeWnd(b, main.get()), &dialog);
    EXPECT_EQ(made.made, 1);
    EXPECT_EQ(made.stocks, (std::vector<CStockInfo*>{a, b})) << "a missing stock keeps the window's own";
    // The call without a stock adds nothing to the stock list but still refreshes the window, as
    // does the call that has just made it: three calls, three refreshes.
    EXPECT_EQ(made.refreshed, 3);
    EXPECT_TRUE(dialog.IsWindowVisible());
    // Both the remembered window and the makers refer to locals of this test, so they are dropped
    // before the dialog is destroyed.
    ForgetSharedWindows();
    SetSharedWindowMakers({});
    dialog.DestroyWindow();
}

// --- placement ----------------------------------------------------------------

TEST(SharedWindows, PlacementOnTheMainWindowsClientArea)
{
    MainFrameScope main(640, 480);
    CWnd popup;
    popup.CreateEx(0, nullptr, "popup", WS_POPUP, 5, 5, 100, 60, nullptr, nullptr);
    CRect client;
    ::GetWindowRect(main->m_hWndMDIClient, &client);
    ASSERT_GT(client.Width(), 200);

    // The cases share one popup and depend on their order: modes 3 and 7 expect it where mode 2
    // left it. Mode 2 puts the popup's top left corner on the client area's bottom right corner,
    // so the popup lies beyond that area. The size must stay 100 by 60 throughout.
    struct Case {
        int mode;
        int result;
        CPoint topLeft;
    } cases[] = {
        {0, 1, client.TopLeft()},
        {2, 1, client.BottomRight()},
        {3, 1, client.BottomRight()},  // moves nothing
        {7, 5, client.BottomRight()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceWindowOnMainWindow(&popup, c.mode), c.result) << "mode " << c.mode;
        CRect rect;
        popup.GetWindowRect(&rect);
        EXPECT_EQ(rect.TopLeft(), c.topLeft) << "mode " << c.mode;
        EXPECT_EQ(rect.Size(), CSize(100, 60)) << "mode " << c.mode;
    }
    main->ShowWindow(SW_SHOW);
    // Mode 1 centres on the whole rectangle of the main window, not on the client area that the
    // cases above use.
    EXPECT_EQ(PlaceWindowOnMainWindow(&popup, 1), 1);
    CRect mainRect, rect;
    main->GetWindowRect(&mainRect);
    popup.GetWindowRect(&rect);
    // Centre points are whole pixels, so an odd width or height can shift one by a pixel; hence
    // the tolerance of 1.
    EXPECT_NEAR(rect.CenterPoint().x, mainRect.CenterPoint().x, 1);
    EXPECT_NEAR(rect.CenterPoint().y, mainRect.CenterPoint().y, 1);
    // With no window to place the answer is 0, unlike the 1 and 5 seen above.
    EXPECT_EQ(PlaceWindowOnMainWindow(nullptr, 0), 0);
    popup.DestroyWindow();
}

}  // namespace
