// The base view's drawing tools (the line-study commands and their
// cursors) and its bars (an optional title bar and the page's tab strip).

#include <algorithm>
#include <utility>

#include "core/StockInfo.h"
#include "draw/base/PropertyRecords.h"
#include "draw/base/PublicData.h"
#include "draw/figures/LinePropertySheet.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/base/QKBase.h"
#include "frames/FrameCommandActions.h"
#include "platform/controls/MessageBox.h"
#include "frames/QKBaseView.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "pages/PymCoolTab.h"

namespace {

// The drawing tools form one closed range of command ids, and the chosen id itself is stored as
// the current tool. A new tool must lie inside the range to be accepted by OnDrawingToolCommand.
constexpr UINT kFirstLineTool = 30291;
constexpr UINT kLastLineTool = 30310;
constexpr UINT kStoreStudies = 30316;
constexpr UINT kReloadStudies = 30317;
// The current pane's style while it pans.
constexpr UINT kPanStyle = 0x8000;
// The main chart figure of a pane.
constexpr int kMainChartFigure = 0x20000;
// The figure's notification that deletes every study.
constexpr int kDeleteAllStudies = 3;

// View style bits of the bars.
constexpr UINT kTabsUnderBars = 32;
constexpr UINT kTabStripOn = 16;
constexpr UINT kTabStripAtTop = 8;
// The program's option bit that keeps a tab strip of one tab visible.
constexpr uint8_t kShowSingleTab = 2;

constexpr UINT kCursorLineTool = 28552;
constexpr UINT kCursorText = 28557;
constexpr UINT kCursorToolOff = 28558;

// A static inside the function is built on first use, so a saver can be registered even while
// other globals are still being set up.
CQKBaseView::UserLineSaver& Saver()
{
    static CQKBaseView::UserLineSaver saver;
    return saver;
}

void ShowCursor(UINT id) { ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(id))); }

// Gives 0 for a missing or destroyed window, so callers can add or subtract the height without a
// check of their own.
int WindowHeight(CWnd* window)
{
    if (!window || !::IsWindow(window->m_hWnd))
        return 0;
    CRect rect;
    window->GetWindowRect(&rect);
    return std::max(0, static_cast<int>(rect.Height()));
}

}  // namespace

// One saver serves all views. It may be empty, which is why OnDrawingToolCommand tests it before
// the call.
void CQKBaseView::SetUserLineSaver(UserLineSaver saver) { Saver() = std::move(saver); }

// Choosing a tool only records its id in m_nDrawingTool, which SetToolCursor reads later; nothing
// is drawn here. The remaining ids act at once on the pane or on the studies of its main chart
// figure.
void CQKBaseView::OnDrawingToolCommand(UINT id)
{
    if (id >= kFirstLineTool && id <= kLastLineTool) {
        CQKDrawObj* pane = GetCurrentPane();
        // A refused choice leaves the earlier tool in place. Without a current pane there is
        // nothing that could be panning, so the choice is accepted.
        if (pane && pane->TestStyle(kPanStyle)) {
            ShowFrameMessageBox(m_hWnd, "在平移状态下不能画线!", "", MB_OK | MB_ICONINFORMATION);
            return;
        }
        m_nDrawingTool = id;
        return;
    }
    switch (id) {
    case 30311: PaneAction4(); return;
    case 30312: PaneAction3(); return;
    case 30313: PaneAction0(); return;
    case 30314: PaneAction1(); return;
    case 30315: PaneAction2(); return;
    case kStoreStudies:
    case kReloadStudies: {
        CQKBase* figure = FindPaneFigure(kMainChartFigure);
        CStockInfo* stock = GetCurStockInfo(0);
        if (!figure)
            return;
        // The deletion has to come before the saver's call, or it would also remove the studies
        // just reloaded. Storing leaves the figure's studies alone and passes TRUE to the saver,
        // reloading passes FALSE.
        if (id == kReloadStudies)
            figure->OnViewNotify(this, kDeleteAllStudies, 1);
        if (Saver() && stock)
            Saver()(figure, &stock->m_code, id == kStoreStudies ? TRUE : FALSE);
        return;
    }
    default:
        return;  // 30318-30321: nothing
    }
}

// Picks the cursor from the current tool alone and ignores its arguments. TRUE is returned only
// for tools 1, 2 and 4, for which no cursor is set here; after setting one of its own cursors the
// method still returns FALSE. Ids such as 30291 or 30309 match no branch and leave the cursor as
// it is.
BOOL CQKBaseView::SetToolCursor(UINT, int, int)
{
    const uint32_t tool = m_nDrawingTool;
    if (tool == 1 || tool == 2 || tool == 4)
        return TRUE;
    if (tool == 3) {
        m_bToolCursor = FALSE;
        ShowCursor(kCursorToolOff);
    } else if (tool >= 30292 && tool <= 30307) {
        ShowCursor(kCursorLineTool);
    } else if (tool == 30308) {
        ShowCursor(kCursorText);
    }
    return FALSE;
}

// Returns 0 without touching the view when there is no record, otherwise 1. The stock is changed
// before data is requested, so the request is made with the new stock in place.
int CQKBaseView::ShowContextInPage(const PageStockRecord* block, int, BOOL redraw)
{
    if (!block)
        return 0;
    ChangeStock(block, 1, 1, 0, 0);
    if (redraw)
        RequestData();
    return 1;
}

// Gathers what the line property sheet needs from a list of record pointers that ends with a null.
// Records may come in any order, and a later one replaces an earlier one of the same kind. The
// sheet edits through the collected pointers, so the records' data must outlive the call.
int CQKBaseView::EditProperties(void** records)
{
    LinePropertyItems items;
    for (void** entry = records; entry && *entry; ++entry) {
        const auto* record = static_cast<const PropertyRecord*>(*entry);
        switch (record->kind) {
        case PropertyRecord::kRepaint:
            // A void pointer has to be cast back to the type it was stored as before dynamic_cast
            // can look for the derived class. A figure of another class gives null.
            items.figure = dynamic_cast<CQKMinuteFigure*>(static_cast<CQKDrawObj*>(record->data));
            break;
        case PropertyRecord::kPen:
            // The size is checked before the data is taken as a LineStyleRecord, so a record with
            // another layout is passed over.
            if (record->size == static_cast<int32_t>(sizeof(LineStyleRecord)))
                items.pen = static_cast<LineStyleRecord*>(record->data);
            break;
        case PropertyRecord::kSection:
            items.section = static_cast<const char*>(record->data);
            break;
        case PropertyRecord::kLevels:
            items.levels = static_cast<double*>(record->data);
            break;
        case PropertyRecord::kTarget:
            items.line = dynamic_cast<CLineToolBase*>(static_cast<CLineStudy*>(record->data));
            break;
        default:
            break;  // other kinds carry nothing for this sheet
        }
    }
    // The pen is the one item the sheet cannot do without; the others may stay unset.
    if (!items.pen)
        return PROPERTY_SHEET_NONE;
    return static_cast<int>(ShowLinePropertySheet(this, items));
}

void CQKBaseView::SetTitleBar(CWnd* bar, BOOL shown)
{
    m_pTitleBar = bar;
    m_bTitleBarShown = shown;
}

// Shrinks the rectangle by the space the bars take, without moving any window. With a rectangle
// from 0 to 600, a title of 24 and tabs of 20, it becomes 44 to 600 if the tabs lie under the
// title, or 24 to 580 if they lie at the bottom.
void CQKBaseView::ExcludeBars(RECT* rect)
{
    if (!rect)
        return;
    if (CWnd* title = GetTitleBar(); title && m_bTitleBarShown && ::IsWindow(title->m_hWnd)) {
        CRect client;
        title->GetClientRect(&client);
        rect->top += client.Height();
    }
    if (CWnd* tabs = GetTabWindow()) {
        const int height = WindowHeight(tabs);
        if (HasViewStyle(kTabsUnderBars))
            rect->top += height;
        else
            rect->bottom -= height;
    }
}

// Moves the title bar to the top and the tab window under it or to the bottom, each over the full
// width and at its present height. With a title of 24 and tabs of 20, y ends at 44 for tabs under
// the title; for tabs at the bottom of a 600 high client it ends at 580, their upper edge.
void CQKBaseView::LayoutBars(int* y, RECT* client)
{
    if (!y || !client)
        return;
    *y = 0;
    if (CWnd* title = GetTitleBar(); title && ::IsWindow(title->m_hWnd)) {
        const int height = WindowHeight(title);
        title->MoveWindow(client->left, client->top, client->right - client->left, height, TRUE);
        *y = height;
    }
    if (CWnd* tabs = GetTabWindow(); tabs && ::IsWindow(tabs->m_hWnd)) {
        const int height = WindowHeight(tabs);
        if (HasViewStyle(kTabsUnderBars)) {
            tabs->MoveWindow(client->left, client->top + *y, client->right - client->left, height, TRUE);
            *y += std::max(height, 0);
        } else {
            *y = client->bottom - height;
            tabs->MoveWindow(client->left, *y, client->right - client->left, height, TRUE);
        }
    }
}

// Places the bars first, because a strip at the top starts at the y that LayoutBars returns. The
// strip's position, visibility and enabled state are worked out anew on each call, so it can be
// repeated after a change of size or tabs.
void CQKBaseView::LayoutTabStrip()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    int y = 0;
    LayoutBars(&y, &client);
    CPymCoolTab* strip = GetTabCtrl();
    if (!strip || !::IsWindow(strip->m_hWnd)) {
        // Dropping the style bit records that there is no strip to lay out.
        RemoveViewStyle(kTabStripOn);
        return;
    }
    if (!HasViewStyle(kTabStripOn))
        return;
    const bool several = strip->GetItemCount() > 1;
    // A single tab offers no choice, so the strip is disabled and shown only if the option bit is
    // set: with one tab, an option value of 2 shows it and 0 hides it.
    const bool shown = several || (GetPublicData()->m_byShowWindowTab & kShowSingleTab);
    strip->EnableWindow(several ? TRUE : FALSE);
    strip->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    if (!shown)
        return;
    const int height = std::max(WindowHeight(strip), 1);
    // With y = 24, a client height of 600 and a strip of 20, the strip starts at 24 at the top or
    // at 580 at the bottom.
    const int top = HasViewStyle(kTabStripAtTop) ? client.top + y : client.bottom - height;
    strip->MoveWindow(client.left, top, client.Width(), height, TRUE);
}
