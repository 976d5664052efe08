/*
 * Checks a tool bar control together with the window that owns it, and then a scroll view inside a
 * frame. The control sends its notifications to CToolOwner, which logs each code, lists the
 * buttons on offer and adds 8 bytes of its own to the saved state; the tests compare the bar's
 * command order, registry value and painted pixels with what those answers should produce. The
 * scroll view tests build a frame around CTallView, whose sizes are set during the initial update,
 * so that update has to come before any scrolling.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Registry.h"
#include "platform/controls/WinControls.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/platform/frame/FrameTestSupport.h"

using namespace frame_test;

namespace {

// The owner of a tool bar control: answers the customisation notifications
// and puts two options of its own before the saved buttons.
class CToolOwner : public CWnd {
public:
    // Codes in order of arrival, including those OnNotify leaves unhandled.
    std::vector<UINT> codes;
    std::vector<TBBUTTON> offered;  // what TBN_GETBUTTONINFO lists
    // Saved in front of the buttons; restored receives them on the way back, so the test can tell
    // a real round trip from untouched memory.
    int32_t options[2] = {1, 2};
    int32_t restored[2] = {0, 0};

protected:
    // The return value says whether the notification was handled; the answer the control acts on
    // goes through pResult.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        // Every notification structure used here begins with an NMHDR, so the code can be read
        // before the full type is known.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        codes.push_back(header->code);
        switch (header->code) {
        case TBN_GETBUTTONINFO: {
            auto* nm = reinterpret_cast<NMTOOLBARA*>(lParam);
            // The control asks for item 0, 1, 2 and so on until it is told FALSE, so running past
            // the end of offered is how the list ends.
            if (nm->iItem < 0 || nm->iItem >= static_cast<int>(offered.size())) {
                *pResult = FALSE;
                return TRUE;
            }
            nm->tbButton = offered[static_cast<size_t>(nm->iItem)];
            std::strncpy(nm->pszText, ("按钮" + std::to_string(nm->tbButton.idCommand)).c_str(),
                         static_cast<size_t>(nm->cchText));
            *pResult = TRUE;
            return TRUE;
        }
        case TBN_SAVE: {
            auto* nm = reinterpret_cast<NMTBSAVE*>(lParam);
            // Item -1 comes once, before the buttons are stored, and is the only moment to resize
            // the block. Later calls are for single buttons, to which nothing is added.
            if (nm->iItem == -1) {
                // Room for our 8 bytes in front of the buttons.
                const UINT total = nm->cbData + 8;
                auto* data = static_cast<DWORD*>(std::malloc(total));
                std::memcpy(data, options, 8);
                // The new block replaces the control's own in pData, so it has to come from the
                // same allocator.
                std::free(nm->pData);
                nm->pData = data;
                // Two DWORDs are the 8 bytes just written; the control stores its buttons from
                // here on. Three buttons of 12 bytes make 44 in all.
                nm->pCurrent = data + 2;
                nm->cbData = total;
            }
            *pResult = 0;
            return TRUE;
        }
        case TBN_RESTORE: {
            auto* nm = reinterpret_cast<NMTBRESTORE*>(lParam);
            if (nm->iItem == -1) {
                std::memcpy(restored, nm->pData, 8);
                // Steps over the owner's 8 bytes so that the first button is read from the right
                // place.
                nm->pCurrent = nm->pData + 2;
                // The count must leave out the owner's bytes: (44 - 8) / 12 = 3 buttons.
                nm->cButtons = static_cast<int>((nm->cbData - 8) / nm->cbBytesPerRecord);
            }
            *pResult = 0;
            return TRUE;
        }
        // TRUE permits the change; any other answer would keep the customise dialog from inserting
        // or removing buttons.
        case TBN_QUERYINSERT:
        case TBN_QUERYDELETE:
            *pResult = TRUE;
            return TRUE;
        // The begin, change and end notices of customising land here. They are already in codes,
        // which is what the customise test looks at.
        default:
            return FALSE;
        }
    }
};

TBBUTTON Button(int id, int image)
{
    TBBUTTON b{};
    b.iBitmap = image;
    b.idCommand = id;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = TBSTYLE_BUTTON;
    // -1 means no label; 0 would refer to the first string of the control's string list.
    b.iString = -1;
    return b;
}

class ToolBarCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr));
        // CCS_ADJUSTABLE is the style that allows the user to customise the bar.
        ASSERT_TRUE(ctrl.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_ADJUSTABLE, CRect(0, 0, 400, 30), &owner,
                                100));
        TBBUTTON buttons[] = {Button(30088, 0), Button(30223, 1), Button(30059, 2)};
        ASSERT_TRUE(ctrl.AddButtons(3, buttons));
        // Offers one button more than the bar holds, 30072, so the customise dialog has something
        // to add.
        owner.offered = {Button(30088, 0), Button(30223, 1), Button(30059, 2), Button(30072, 3)};
    }
    void TearDown() override
    {
        tidemark::testing::ClearPendingHooks();
        // Takes the tool bar's window along, as its child, while both member objects still exist.
        owner.DestroyWindow();
    }
    // Command IDs in bar order, so comparing the result checks positions as well as presence.
    // Hidden buttons are listed too.
    std::vector<int> Commands()
    {
        std::vector<int> ids;
        for (int i = 0; i < ctrl.GetButtonCount(); ++i) {
            TBBUTTON b{};
            ctrl.GetButton(i, &b);
            ids.push_back(b.idCommand);
        }
        return ids;
    }
    CToolOwner owner;
    CToolBarCtrl ctrl;
};

TEST_F(ToolBarCtrlTest, StateSavedWithOwnersBytesAndRestored)
{
    ctrl.SaveState(HKEY_CURRENT_USER, "Software\\Tidemark Test\\Toolbar Settings", "ToolBars-30859");
    // The value starts with the owner's 8 bytes, then 12 bytes per button.
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tidemark Test\\Toolbar Settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    BYTE value[260] = {};
    // Holds the buffer's capacity going in and the stored length coming out.
    DWORD size = sizeof value;
    DWORD type = 0;
    ASSERT_EQ(::RegQueryValueExA(key, "ToolBars-30859", nullptr, &type, value, &size), ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_EQ(size, 8u + 3 * 12u);
    int32_t first = 0;
    std::memcpy(&first, value, 4);
    EXPECT_EQ(first, 1);

    // Makes the bar differ from the saved state in two ways, so a restore that did nothing would
    // fail the checks below.
    ctrl.DeleteButton(0);
    ctrl.HideButton(30059, TRUE);
    ctrl.RestoreState(HKEY_CURRENT_USER, "Software\\Tidemark Test\\Toolbar Settings", "ToolBars-30859");
    EXPECT_EQ(Commands(), (std::vector<int>{30088, 30223, 30059}));
    EXPECT_FALSE(ctrl.IsButtonHidden(30059));
    EXPECT_EQ(owner.restored[0], 1);
    EXPECT_EQ(owner.restored[1], 2);
}

TEST_F(ToolBarCtrlTest, CustomiseAddsAButtonTheOwnerOffers)
{
    // Has to be set up before Customize, which is modal and returns only after the dialog has
    // closed.
    tidemark::testing::OnNextDialog([](tidemark::testing::DialogDriver& d) {
        // The available list holds the separator and the button not on the bar.
        EXPECT_EQ(::SendMessageA(d.Item(201), LB_GETCOUNT, 0, 0), 2);
        // Entry 0 is the separator, so entry 1 is 30072. Selecting entry 0 of the bar's list makes
        // it the first command afterwards.
        d.Select(201, 1);
        d.Select(203, 0);  // it goes in before the bar's first button
        d.Click(202);
        d.Click(IDOK);
    });
    ctrl.Customize();
    EXPECT_EQ(Commands(), (std::vector<int>{30072, 30088, 30223, 30059}));
    // Asks only whether a code arrived, not when or how often.
    auto seen = [&](UINT code) { return std::find(owner.codes.begin(), owner.codes.end(), code) != owner.codes.end(); };
    EXPECT_TRUE(seen(TBN_BEGINADJUST));
    EXPECT_TRUE(seen(TBN_QUERYINSERT));
    EXPECT_TRUE(seen(TBN_TOOLBARCHANGE));
    EXPECT_TRUE(seen(TBN_ENDADJUST));
}

TEST_F(ToolBarCtrlTest, LabelsWidenButtonsAndCommandsGoToTheParent)
{
    RECT plain{};
    ctrl.GetItemRect(0, &plain);
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    // The field is not const because the same structure also serves for reading text back; setting
    // a label only reads it.
    info.pszText = const_cast<char*>("分时走势图");
    // Addresses the button by command ID, while GetItemRect takes an index; 30088 is the button at
    // index 0.
    ASSERT_TRUE(ctrl.SetButtonInfo(30088, &info));
    RECT labelled{};
    ctrl.GetItemRect(0, &labelled);
    EXPECT_GT(labelled.right - labelled.left, plain.right - plain.left);
    EXPECT_GT(labelled.bottom - labelled.top, plain.bottom - plain.top) << "the label sits below the image";
    EXPECT_EQ(ctrl.GetButtonText(30088), "分时走势图");
}

TEST_F(ToolBarCtrlTest, ADisabledButtonShowsItsPictureEmbossedInShadowAndHighlight)
{
    // A black bar, 10 x 2, on the mask colour.
    const COLORREF mask = RGB(192, 192, 192);
    tidemark::testing::ScratchDC picture(16, 15, mask);
    // The right and bottom edges are excluded, so the bar covers x 3 to 12 and y 5 to 6: 20
    // pixels.
    const RECT ink{3, 5, 13, 7};
    HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FillRect(picture.dc(), &ink, black);
    ::DeleteObject(black);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 15, ILC_COLOR24 | ILC_MASK, 1, 1));
    // Pixels of the mask colour become transparent, leaving only the black bar to be drawn. The
    // result is the new image's index, 0 in an empty list.
    ASSERT_EQ(::ImageList_AddMasked(images.GetSafeHandle(), picture.bitmap(), mask), 0);
    ctrl.SetImageList(&images);
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE;
    info.iImage = 0;
    // Both buttons get the same image, so the only difference between them is that the second is
    // disabled.
    ASSERT_TRUE(ctrl.SetButtonInfo(30223, &info));
    ASSERT_TRUE(ctrl.SetButtonInfo(30059, &info));
    ASSERT_TRUE(ctrl.EnableButton(30059, FALSE));
    owner.ShowWindow(SW_SHOWNA);
    // Paints at once, so the pixels grabbed next already show the new images and the disabled
    // state.
    ctrl.UpdateWindow();
    const tidemark::testing::PixelGrid shown = tidemark::testing::GrabWindow(ctrl.m_hWnd, true);

    // The colours inside a button, and where the first of each lies.
    struct Colours {
        int black = 0, shadow = 0, highlight = 0;
        POINT firstShadow{-1, -1}, firstBlack{-1, -1};
    };
    auto colours = [&](int index) {
        RECT r{};
        ctrl.GetItemRect(index, &r);
        Colours c;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF p = shown.at(x, y);
                // Measured from the button's own corner, so positions in two different buttons can
                // be compared.
                const POINT at{x - r.left, y - r.top};
                // The counter is raised only for a matching pixel, and the old value is zero only
                // for the first, so the position is stored once.
                if (p == RGB(0, 0, 0) && !c.black++)
                    c.firstBlack = at;
                if (p == ::GetSysColor(COLOR_BTNSHADOW) && !c.shadow++)
                    c.firstShadow = at;
                c.highlight += p == ::GetSysColor(COLOR_BTNHIGHLIGHT);
            }
        return c;
    };
    const Colours enabled = colours(1);
    const Colours disabled = colours(2);
    EXPECT_EQ(enabled.black, 20) << "the enabled button shows its picture as it is";
    EXPECT_EQ(enabled.shadow + enabled.highlight, 0);
    EXPECT_EQ(disabled.black, 0) << "no black left in the disabled picture";
    EXPECT_EQ(disabled.shadow, 20) << "the dark pixels in the shadow colour";
    // The highlight copy covers x 4 to 13 and y 6 to 7, 20 pixels. The shadow hides 9 of them, x 4
    // to 12 on row 6, which leaves 11.
    EXPECT_EQ(disabled.highlight, 11) << "the highlight copy shows one pixel below and right of the shadow";
    // The shadow stands exactly where the enabled picture does; only the highlight is shifted.
    EXPECT_EQ(disabled.firstShadow.x, enabled.firstBlack.x);
    EXPECT_EQ(disabled.firstShadow.y, enabled.firstBlack.y);
}

// ---------------------------------------------------------------------------
// Scroll view

class CTallView : public CScrollView {
    DECLARE_DYNCREATE(CTallView)
public:
    void OnDraw(CDC*) override {}
    // Total size, then page step, then line step: a line down moves 20 and a page down 200.
    void OnInitialUpdate() override { SetScrollSizes(MM_TEXT, CSize(300, 2000), CSize(100, 200), CSize(10, 20)); }
};
IMPLEMENT_DYNCREATE(CTallView, CScrollView)

TEST(ScrollViewTest, ScrollsWithinTheDocument)
{
    EnsureGui();
    auto* frame = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CTallView);
    ASSERT_TRUE(frame->Create(nullptr, "滚动", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, nullptr, 0, &context));
    // Leads to OnInitialUpdate, without which the view would have no scroll sizes yet.
    frame->InitialUpdateFrame(nullptr, TRUE);
    auto* view = DYNAMIC_DOWNCAST(CTallView, frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTotalSize(), CSize(300, 2000));
    CRect client;
    view->GetClientRect(&client);

    // The low byte is the horizontal code and the high byte the vertical one; 0xFF matches no
    // scroll code, so nothing moves sideways.
    view->OnScroll(MAKEWORD(0xFF, SB_LINEDOWN), 0);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 20));
    view->OnScroll(MAKEWORD(0xFF, SB_PAGEDOWN), 0);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 220));
    view->OnScroll(MAKEWORD(0xFF, SB_BOTTOM), 0);
    EXPECT_EQ(view->GetScrollPosition().y, 2000 - client.Height()) << "the last page shows, no further";
    // Already at the end, so another page down must leave the position alone.
    view->OnScroll(MAKEWORD(0xFF, SB_PAGEDOWN), 0);
    EXPECT_EQ(view->GetScrollPosition().y, 2000 - client.Height());
    view->ScrollToPosition(CPoint(0, 50));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 50));
    // The document is narrower than the view: no sideways scrolling.
    EXPECT_FALSE(view->OnScrollBy(CSize(40, 0)));
    // The drawing origin follows the position.
    CClientDC dc(view);
    // Moves the origin up by the scroll position, so the document's y 50 is drawn at the top edge
    // of the client.
    view->OnPrepareDC(&dc);
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, -50));
    frame->DestroyWindow();
    PumpPending();
}

TEST(ScrollViewTest, ItsBarsShowTheDocumentAndScrollItWhenClicked)
{
    EnsureGui();
    auto* frame = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CTallView);
    ASSERT_TRUE(frame->Create(nullptr, "滚动", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, nullptr, 0, &context));
    frame->InitialUpdateFrame(nullptr, TRUE);
    auto* view = DYNAMIC_DOWNCAST(CTallView, frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetStyle() & WS_VSCROLL) << "2000 tall in a shorter view";
    EXPECT_FALSE(view->GetStyle() & WS_HSCROLL) << "300 wide fits";
    CRect client;
    view->GetClientRect(&client);
    SCROLLINFO si{};
    ASSERT_TRUE(view->GetScrollInfo(SB_VERT, &si));
    // The range includes both ends, so 0 to 1999 stands for 2000 units. The furthest position is
    // nMax - nPage + 1, or 2000 less the client height.
    EXPECT_EQ(si.nMax, 1999);
    EXPECT_EQ(si.nPage, static_cast<UINT>(client.Height()));

    // A click on the down arrow scrolls one line; the bar follows.
    const int arrow = ::GetSystemMetrics(SM_CXVSCROLL);
    // The scroll bar lies outside the client area, so the point is right of client.right; half an
    // arrow up from the bottom hits the middle of the down arrow.
    tidemark::testing::Click(*view, POINT{client.right + arrow / 2, client.bottom - arrow / 2});
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 20));
    EXPECT_EQ(view->GetScrollPos(SB_VERT), 20);

    // Far beyond the end, so the position is cut back to the last page and the bar has to show the
    // limited value.
    view->ScrollToPosition(CPoint(0, 5000));
    EXPECT_EQ(view->GetScrollPos(SB_VERT), 2000 - client.Height()) << "the last page";
    frame->DestroyWindow();
    PumpPending();
}

}  // namespace
