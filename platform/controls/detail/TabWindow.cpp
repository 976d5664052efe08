// The tab control: a row of tabs (or buttons) over a display area, with
// selection notices, owner-drawn tabs, highlighting and hit testing. Tabs
// that do not fit scroll sideways with two arrow buttons; with
// TCS_MULTILINE they wrap into rows instead, each row stretched to the full
// width unless TCS_RAGGEDRIGHT, and the row of the selected tab moves next
// to the display area (tabs, not buttons).

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Default space on each side of a tab's label, so a tab is 12 pixels wider than its text.
constexpr int kPadding = 6;
// Width of one arrow button; the pair covers the last 32 pixels of the client area.
constexpr int kArrowWidth = 16;

// One tab as the TCM item messages see it. An image of -1 means no picture, and state holds TCIS_
// bits.
struct Tab {
    std::string text;
    int image = -1;
    LPARAM lParam = 0;
    DWORD state = 0;
};

// Tabs are kept as a plain list and no geometry is stored: painting, hit testing and the item
// messages all derive rectangles afresh through TabRect, from the font, image list, styles and
// client width. A change to any of these therefore needs only a redraw. Selection by mouse or
// keyboard goes through UserSelect, which asks and informs the owner, while TCM_SETCURSEL changes
// it silently.
class TabWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case TCM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(m_images);
        case TCM_SETIMAGELIST: {
            // The previous list goes back to the caller; the control keeps just the handle and
            // never destroys a list.
            HIMAGELIST old = std::exchange(m_images, reinterpret_cast<HIMAGELIST>(lParam));
            Redraw();
            return reinterpret_cast<LRESULT>(old);
        }
        case TCM_GETITEMCOUNT:
            return Count();
        case TCM_GETITEMA: {
            auto* item = reinterpret_cast<TCITEMA*>(lParam);
            const int index = static_cast<int>(wParam);
            if (!item || !Valid(index))
                return FALSE;
            const Tab& tab = m_tabs[static_cast<size_t>(index)];
            if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
                // cchTextMax counts the terminator: with room for 4, "General" is returned as
                // "Gen".
                const size_t count = std::min(tab.text.size(), static_cast<size_t>(item->cchTextMax - 1));
                std::copy_n(tab.text.data(), count, item->pszText);
                item->pszText[count] = '\0';
            }
            if (item->mask & TCIF_IMAGE)
                item->iImage = tab.image;
            if (item->mask & TCIF_PARAM)
                item->lParam = tab.lParam;
            if (item->mask & TCIF_STATE)
                item->dwState = tab.state & item->dwStateMask;
            return TRUE;
        }
        case TCM_SETITEMA: {
            const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            const int index = static_cast<int>(wParam);
            if (!item || !Valid(index))
                return FALSE;
            Apply(m_tabs[static_cast<size_t>(index)], *item);
            Redraw();
            return TRUE;
        }
        case TCM_INSERTITEMA: {
            const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            if (!item || static_cast<int>(wParam) < 0)
                return -1;
            // An index past the end appends the tab; a negative one was refused above.
            const int index = std::min(static_cast<int>(wParam), Count());
            Tab tab;
            Apply(tab, *item);
            m_tabs.insert(m_tabs.begin() + index, tab);
            // Keeps the same tab selected when one is inserted at or before it: with tab 2
            // current, inserting at 1 makes it tab 3.
            if (m_cur >= index)
                ++m_cur;
            // The first tab put into an empty control becomes the current one, without a notice to
            // the owner.
            if (m_cur < 0)
                m_cur = 0;
            Redraw();
            return index;
        }
        case TCM_DELETEITEM: {
            const int index = static_cast<int>(wParam);
            if (!Valid(index))
                return FALSE;
            m_tabs.erase(m_tabs.begin() + index);
            // The tab that moves into the gap is selected, or the new last one: deleting current
            // tab 2 of three selects tab 1. An emptied control goes back to -1. The owner gets no
            // selection notice.
            if (m_cur == index)
                m_cur = Count() ? std::min(index, Count() - 1) : -1;
            else if (m_cur > index)
                --m_cur;
            m_first = std::clamp(m_first, 0, std::max(0, Count() - 1));
            Redraw();
            return TRUE;
        }
        case TCM_DELETEALLITEMS:
            m_tabs.clear();
            m_cur = -1;
            m_first = 0;
            Redraw();
            return TRUE;
        case TCM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect || !Valid(static_cast<int>(wParam)))
                return FALSE;
            *rect = TabRect(static_cast<int>(wParam));
            return TRUE;
        }
        case TCM_GETCURSEL:
            return m_cur;
        // Sends no TCN_ notices, so an owner can call it from its own handlers without being
        // called back. An index that is not valid, -1 included, leaves the selection alone.
        case TCM_SETCURSEL: {
            const int index = static_cast<int>(wParam);
            if (!Valid(index))
                return -1;
            const int old = m_cur;
            m_cur = index;
            EnsureVisible(index);
            Redraw();
            return old;
        }
        case TCM_GETCURFOCUS:
            // Until a focus index has been set, the selected tab stands in for it.
            return m_focus >= 0 ? m_focus : m_cur;
        case TCM_SETCURFOCUS:
            m_focus = static_cast<int>(wParam);
            Redraw();
            return 0;
        case TCM_HITTEST: {
            auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
            return info ? HitTest(info->pt, &info->flags) : -1;
        }
        case TCM_ADJUSTRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect)
                return 0;
            // The band comes from the rows at the control's present width, not from the rectangle
            // passed in, so a multi-line control has to be sized before it is asked.
            const int band = TabsHeight() + 2;
            const bool bottom = Style() & TCS_BOTTOM;
            // The two directions undo each other. With one row and a band of 26, the window
            // rectangle (0, 0, 200, 100) gives the display area (2, 28, 198, 98), and that leads
            // back again.
            if (wParam) {
                // Display area to window rectangle.
                ::InflateRect(rect, 2, 2);
                (bottom ? rect->bottom : rect->top) += bottom ? band : -band;
            } else {
                ::InflateRect(rect, -2, -2);
                (bottom ? rect->bottom : rect->top) += bottom ? -band : band;
            }
            return 0;
        }
        case TCM_SETITEMSIZE: {
            // Zero in either half returns that measure to automatic; the width counts only with
            // TCS_FIXEDWIDTH.
            const LRESULT old = MAKELRESULT(m_fixedWidth, m_fixedHeight);
            m_fixedWidth = LOWORD(lParam);
            m_fixedHeight = HIWORD(lParam);
            Redraw();
            return old;
        }
        case TCM_SETPADDING:
            // Only the horizontal padding in the low word is used.
            m_padding = std::max(0, static_cast<int>(LOWORD(lParam)));
            Redraw();
            return 0;
        case TCM_SETMINTABWIDTH: {
            const int old = m_minWidth;
            m_minWidth = static_cast<int>(lParam);
            return old;
        }
        case TCM_GETROWCOUNT:
            // Gives 1 even without tabs, because RowsOfTabs starts with one empty row.
            return static_cast<LRESULT>(RowsOfTabs().size());
        case TCM_DESELECTALL:
            for (Tab& tab : m_tabs)
                tab.state &= ~TCIS_BUTTONPRESSED;
            Redraw();
            return 0;
        case TCM_HIGHLIGHTITEM: {
            const int index = static_cast<int>(wParam);
            if (!Valid(index))
                return FALSE;
            Tab& tab = m_tabs[static_cast<size_t>(index)];
            tab.state = LOWORD(lParam) ? (tab.state | TCIS_HIGHLIGHTED) : (tab.state & ~TCIS_HIGHLIGHTED);
            Redraw();
            return TRUE;
        }
        case TCM_REMOVEIMAGE: {
            const int image = static_cast<int>(wParam);
            for (Tab& tab : m_tabs) {
                // Follows the renumbering in the image list: after image 1 is gone, tabs that used
                // it have none and those that used 2 now use 1.
                if (tab.image == image)
                    tab.image = -1;
                else if (tab.image > image)
                    --tab.image;
            }
            Redraw();
            return 0;
        }
        case TCM_SETEXTENDEDSTYLE: {
            const DWORD old = m_exStyle;
            // A mask of 0 means all bits. With 0x1 stored, the value 0x2 gives 0x3 under mask 0x2
            // but plain 0x2 under mask 0.
            const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
            m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
            return old;
        }
        case TCM_GETEXTENDEDSTYLE:
            return m_exStyle;
        case TCM_SETTOOLTIPS:
        case TCM_GETTOOLTIPS:
            return 0;
        case WM_GETDLGCODE:
            // Without this a dialog would take the arrow keys to move between controls, and
            // WM_KEYDOWN would not see them.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Checked before the tabs, since tabs that do not fit continue beneath the arrows.
            if (ArrowsShown() && pt.x >= ArrowsLeft()) {
                ScrollTabs(pt.x < ArrowsLeft() + kArrowWidth ? -1 : 1);
                return 0;
            }
            if (!(Style() & TCS_FOCUSNEVER))
                ::SetFocus(hwnd);
            UINT flags = 0;
            const int index = HitTest(pt, &flags);
            if (index >= 0)
                UserSelect(index);
            return 0;
        }
        case WM_LBUTTONUP: {
            NMHDR header{};
            Notify(header, NM_CLICK);
            return 0;
        }
        case WM_RBUTTONUP: {
            NMHDR header{};
            Notify(header, NM_RCLICK);
            return 0;
        }
        case WM_KEYDOWN: {
            NMTCKEYDOWN nm{};
            nm.wVKey = static_cast<WORD>(wParam);
            // The owner hears of the key before the selection moves. At either end the arrow keys
            // stop and do not wrap round.
            Notify(nm.hdr, TCN_KEYDOWN);
            if (wParam == VK_LEFT && m_cur > 0)
                UserSelect(m_cur - 1);
            else if (wParam == VK_RIGHT && m_cur + 1 < Count())
                UserSelect(m_cur + 1);
            return 0;
        }
        case WM_HSCROLL:
            // The thumb position is the index of the first tab to show, not a pixel offset; other
            // scroll codes only redraw.
            if (LOWORD(wParam) == SB_THUMBPOSITION)
                m_first = std::clamp(static_cast<int>(HIWORD(wParam)), 0, std::max(0, Count() - 1));
            Redraw();
            return 0;
        case WM_ERASEBKGND: {
            auto hdc = reinterpret_cast<HDC>(wParam);
            const RECT client = Client();
            ::FillRect(hdc, &client, ParentBrush(hdc, WM_CTLCOLORDLG, COLOR_BTNFACE));
            return 1;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            Redraw();
            return 0;
        case WM_SIZE:
            // A new width can make the arrows appear or vanish; when everything fits, this also
            // scrolls back to the first tab.
            EnsureVisible(m_cur);
            Redraw();
            return 0;
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        const RECT client = Client();
        const bool buttons = Style() & (TCS_BUTTONS | TCS_FLATBUTTONS);
        const bool bottom = Style() & TCS_BOTTOM;
        const int band = TabsHeight();
        // The panel edge is drawn before the tabs so that the selected tab can cover it where the
        // two meet.
        if (!buttons) {
            RECT panel = client;
            if (bottom)
                panel.bottom -= band;
            else
                panel.top += band;
            ::DrawEdge(hdc, &panel, EDGE_RAISED, BF_RECT | BF_SOFT);
        }
        // The clip keeps tabs out of the arrow strip, and it has to be undone before the arrows
        // themselves are drawn.
        const int saved = ::SaveDC(hdc);
        if (ArrowsShown())
            ::IntersectClipRect(hdc, client.left, client.top, ArrowsLeft(), client.bottom);
        // The selected tab comes last because it is drawn larger and overlaps its neighbours.
        for (int i = 0; i < Count(); ++i)
            if (i != m_cur)
                PaintTab(hdc, i, false);
        if (Valid(m_cur))
            PaintTab(hdc, m_cur, true);
        ::RestoreDC(hdc, saved);
        if (ArrowsShown()) {
            RECT left{ArrowsLeft(), bottom ? client.bottom - band : client.top, ArrowsLeft() + kArrowWidth,
                      bottom ? client.bottom : client.top + band};
            RECT right = left;
            ::OffsetRect(&right, kArrowWidth, 0);
            ::DrawFrameControl(hdc, &left, DFC_SCROLL, DFCS_SCROLLLEFT | (m_first == 0 ? DFCS_INACTIVE : 0));
            ::DrawFrameControl(hdc, &right, DFC_SCROLL, DFCS_SCROLLRIGHT | (LastFits() ? DFCS_INACTIVE : 0));
        }
    }

private:
    std::vector<Tab> m_tabs;
    // Index of the selected tab, -1 while there are none. Insertion and deletion adjust it so that
    // it stays on the same tab where possible.
    int m_cur = -1;
    // Kept for TCM_GETCURFOCUS; the focus rectangle follows m_cur instead.
    int m_focus = -1;
    int m_first = 0;  // first tab shown when they do not all fit
    HIMAGELIST m_images = nullptr;
    int m_fixedWidth = 0;
    int m_fixedHeight = 0;
    int m_padding = kPadding;
    // Zero or less means no minimum.
    int m_minWidth = -1;
    DWORD m_exStyle = 0;

    int Count() const { return static_cast<int>(m_tabs.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }

    // Changes only what the mask names, so TCM_SETITEMA can alter one property and keep the rest.
    // A null or callback text is stored as an empty string, and of the state only the bits in
    // dwStateMask change.
    void Apply(Tab& tab, const TCITEMA& item)
    {
        if (item.mask & TCIF_TEXT)
            tab.text = item.pszText && item.pszText != LPSTR_TEXTCALLBACKA ? item.pszText : "";
        if (item.mask & TCIF_IMAGE)
            tab.image = item.iImage;
        if (item.mask & TCIF_PARAM)
            tab.lParam = item.lParam;
        if (item.mask & TCIF_STATE)
            tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
    }

    // Height of a single-row band, including the 2 pixels RowHeight takes off again. A font 16
    // high gives 24; with icons 32 high it becomes 38. A fixed height overrides both.
    int BandHeight() const
    {
        if (m_fixedHeight > 0)
            return m_fixedHeight;
        int height = FontHeight(Font()) + 8;
        int cx = 0;
        int cy = 0;
        if (m_images && ::ImageList_GetIconSize(m_images, &cx, &cy))
            height = std::max(height, cy + 6);
        return height;
    }

    // Expects a valid index. A text 40 wide with padding 6 gives 52, a 16-pixel icon makes it 71,
    // and a minimum of 80 would raise it to 80. A fixed width skips all of this, the minimum
    // included.
    int TabWidth(int index) const
    {
        if ((Style() & TCS_FIXEDWIDTH) && m_fixedWidth > 0)
            return m_fixedWidth;
        // A memory DC is enough for measuring; the old font is selected back before the DC is
        // deleted.
        HDC hdc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(hdc, Font());
        int width = MeasureText(hdc, m_tabs[static_cast<size_t>(index)].text).cx + 2 * m_padding;
        ::SelectObject(hdc, old);
        ::DeleteDC(hdc);
        int cx = 0;
        int cy = 0;
        if (m_images && m_tabs[static_cast<size_t>(index)].image >= 0 && ::ImageList_GetIconSize(m_images, &cx, &cy))
            width += cx + 3;
        if (m_minWidth > 0)
            width = std::max(width, m_minWidth);
        return width;
    }

    int TotalWidth() const
    {
        int width = 0;
        for (int i = 0; i < Count(); ++i)
            width += TabWidth(i);
        return width;
    }

    bool MultiLine() const { return (Style() & TCS_MULTILINE) != 0; }
    // The 4 is the 2-pixel margin at each end. This measures all tabs on every call, which counts
    // when it is used inside loops.
    bool ArrowsShown() const { return !MultiLine() && TotalWidth() + 4 > Client().right; }

    // The tabs of each row in order, first row first: as many as fit the
    // width, at least one.
    std::vector<std::vector<int>> RowsOfTabs() const
    {
        std::vector<std::vector<int>> rows(1);
        if (!MultiLine()) {
            for (int i = 0; i < Count(); ++i)
                rows.back().push_back(i);
            return rows;
        }
        // Never below 1, so a very narrow control still gets a usable width.
        const int room = std::max<int>(1, Client().right - 4);
        int x = 0;
        for (int i = 0; i < Count(); ++i) {
            const int width = TabWidth(i);
            // The check for an empty row gives a tab wider than the room a row of its own and
            // avoids blank rows. Three tabs of 60 in a room of 130 become rows {0, 1} and {2}.
            if (!rows.back().empty() && x + width > room) {
                rows.emplace_back();
                x = 0;
            }
            rows.back().push_back(i);
            x += width;
        }
        return rows;
    }

    // Distance from one row to the next: a band of 24 gives rows of 22, and three rows take 3 * 22
    // + 2 = 68 in TabsHeight.
    int RowHeight() const { return BandHeight() - 2; }

    // The height the tabs take over the display area.
    int TabsHeight() const { return static_cast<int>(RowsOfTabs().size()) * RowHeight() + 2; }

    // Where a row of tabs is drawn, 0 being the row next to the display
    // area: the selected tab's row comes there, the others follow in turn.
    int PlaceOfRow(int row, int rowCount) const
    {
        const bool buttons = Style() & (TCS_BUTTONS | TCS_FLATBUTTONS);
        int selectedRow = 0;
        if (!buttons && Valid(m_cur)) {
            const auto rows = RowsOfTabs();
            for (size_t r = 0; r < rows.size(); ++r)
                if (std::find(rows[r].begin(), rows[r].end(), m_cur) != rows[r].end())
                    selectedRow = static_cast<int>(r);
        } else {
            selectedRow = rowCount - 1;  // buttons keep their order: the last row is next to the area
        }
        // The second addition is there because % can be negative in C++. With three rows and row 1
        // selected, row 1 gets place 0, row 0 place 1, and row 2 gives -1, which becomes place 2.
        return ((selectedRow - row) % rowCount + rowCount) % rowCount;
    }

    // The rectangle of a tab of a multi-line control.
    RECT MultiLineTabRect(int index) const
    {
        const RECT client = Client();
        const bool bottom = Style() & TCS_BOTTOM;
        const auto rows = RowsOfTabs();
        const int rowCount = static_cast<int>(rows.size());
        for (int r = 0; r < rowCount; ++r) {
            const auto& row = rows[static_cast<size_t>(r)];
            auto at = std::find(row.begin(), row.end(), index);
            if (at == row.end())
                continue;
            // Widths of the row, stretched to the full width when there are
            // several rows (the last gap goes to the last tab).
            std::vector<int> widths;
            int total = 0;
            for (int tab : row) {
                widths.push_back(TabWidth(tab));
                total += widths.back();
            }
            const int room = client.right - 4;
            // A single row keeps its natural widths, as does any row already as wide as the room.
            if (rowCount > 1 && !(Style() & TCS_RAGGEDRIGHT) && total < room) {
                const int extra = room - total;
                int given = 0;
                for (size_t k = 0; k < widths.size(); ++k) {
                    // Integer division loses pixels, and the last tab takes them so that the row
                    // ends flush: 65 spare pixels over three tabs are given as 21, 21 and 23.
                    const int share = k + 1 == widths.size() ? extra - given : extra / static_cast<int>(widths.size());
                    widths[k] += share;
                    given += share;
                }
            }
            int x = client.left + 2;
            for (auto it = row.begin(); it != at; ++it)
                x += widths[static_cast<size_t>(it - row.begin())];
            const int place = PlaceOfRow(r, rowCount);
            // On top, place 0 is the lowest row: with three rows of 22 it starts at 2 + 44 = 46
            // and ends at 68, exactly TabsHeight. With TCS_BOTTOM the places run downwards from
            // the display area.
            const int height = RowHeight();
            // Place 0 is next to the display area.
            const int top = bottom ? client.bottom - TabsHeight() + place * height
                                   : client.top + 2 + (rowCount - 1 - place) * height;
            return RECT{x, top, x + widths[static_cast<size_t>(at - row.begin())], top + height};
        }
        // Reached only for an index in no row; callers pass valid ones.
        return RECT{};
    }
    int ArrowsLeft() const { return Client().right - 2 * kArrowWidth; }

    RECT TabRect(int index) const
    {
        if (MultiLine())
            return MultiLineTabRect(index);
        const RECT client = Client();
        const bool bottom = Style() & TCS_BOTTOM;
        const int band = BandHeight();
        int x = client.left + 2;
        // Positions count from the first tab shown, so scrolling means nothing more than changing
        // m_first.
        for (int i = ArrowsShown() ? m_first : 0; i < index; ++i)
            x += TabWidth(i);
        // Tabs scrolled off the left get their true place outside the client area. With m_first 2
        // and widths 50 and 60, tab 1 starts at -58 and tab 0 at -108, so they neither show nor
        // catch clicks.
        if (ArrowsShown() && index < m_first) {
            x = client.left + 2;
            for (int i = index; i < m_first; ++i)
                x -= TabWidth(i);
        }
        const int top = bottom ? client.bottom - band : client.top + 2;
        return RECT{x, top, x + TabWidth(index), top + band - 2};
    }

    bool LastFits() const
    {
        // An empty control counts as fitting, which leaves the right arrow inactive.
        return !Valid(Count() - 1) || TabRect(Count() - 1).right <= ArrowsLeft();
    }

    int HitTest(POINT pt, UINT* flags) const
    {
        if (flags)
            *flags = TCHT_NOWHERE;
        for (int i = 0; i < Count(); ++i) {
            RECT rect = TabRect(i);
            // The selected tab is drawn larger, so its hit area grows as well. Where it overlaps a
            // neighbour, the lower index wins because the search runs from the left.
            if (i == m_cur)
                ::InflateRect(&rect, 2, 2);
            if (::PtInRect(&rect, pt) && (!ArrowsShown() || pt.x < ArrowsLeft())) {
                if (flags)
                    *flags = TCHT_ONITEMLABEL;
                return i;
            }
        }
        return -1;
    }

    void EnsureVisible(int index)
    {
        if (!Valid(index) || !ArrowsShown()) {
            m_first = 0;
            return;
        }
        if (index < m_first)
            m_first = index;
        // Scrolls one tab at a time until the right edge is clear of the arrows. Stopping at index
        // matters for a tab wider than the view, which then starts at the left margin.
        while (m_first < index && TabRect(index).right > ArrowsLeft())
            ++m_first;
    }

    // Moves the view by one tab and leaves the selection alone, so the current tab may scroll out
    // of sight.
    void ScrollTabs(int step)
    {
        const int before = m_first;
        if (step < 0)
            m_first = std::max(0, m_first - 1);
        else if (!LastFits())
            m_first = std::min(Count() - 1, m_first + 1);
        if (m_first != before)
            Redraw();
    }

    void UserSelect(int index)
    {
        // Choosing the current tab again sends no notices.
        if (!Valid(index) || index == m_cur)
            return;
        NMHDR header{};
        // At this point TCM_GETCURSEL still gives the old tab, which lets the owner check or save
        // that page first.
        if (Notify(header, TCN_SELCHANGING))
            return;  // the owner keeps the current tab
        m_cur = index;
        m_focus = index;
        EnsureVisible(index);
        Redraw();
        NMHDR changed{};
        // Sent after the state is updated, so an owner that asks for TCM_GETCURSEL in its handler
        // gets the new tab.
        Notify(changed, TCN_SELCHANGE);
    }

    void PaintTab(HDC hdc, int index, bool selected)
    {
        const Tab& tab = m_tabs[static_cast<size_t>(index)];
        RECT rect = TabRect(index);
        const bool buttons = Style() & (TCS_BUTTONS | TCS_FLATBUTTONS);
        const bool bottom = Style() & TCS_BOTTOM;
        // Grows the selected tab outwards and also 2 pixels into the display area, where it hides
        // the panel edge. With tabs on top, (50, 2, 110, 24) becomes (48, 0, 112, 26).
        if (selected && !buttons) {
            ::InflateRect(&rect, 2, 0);
            if (bottom)
                rect.bottom += 2;
            else
                rect.top -= 2;
            (bottom ? rect.top : rect.bottom) += bottom ? -2 : 2;
        }
        // The owner receives the enlarged rectangle and the tab's lParam as itemData, and it draws
        // everything, label and focus rectangle included.
        if (Style() & TCS_OWNERDRAWFIXED) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_TAB;
            dis.CtlID = static_cast<UINT>(Id());
            dis.itemID = static_cast<UINT>(index);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = selected ? ODS_SELECTED : 0;
            dis.hwndItem = hwnd;
            dis.hDC = hdc;
            dis.rcItem = rect;
            dis.itemData = static_cast<ULONG_PTR>(tab.lParam);
            HWND parent = NotifyTarget();
            ::SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        const bool highlighted = tab.state & TCIS_HIGHLIGHTED;
        HBRUSH face = ::GetSysColorBrush(highlighted ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        ::FillRect(hdc, &rect, face);
        if (buttons) {
            // In button style the selected tab looks pressed, as do others carrying
            // TCIS_BUTTONPRESSED.
            const bool pressed = selected || (tab.state & TCIS_BUTTONPRESSED);
            RECT edge = rect;
            ::DrawEdge(hdc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | ((Style() & TCS_FLATBUTTONS) ? BF_FLAT : 0));
        } else {
            // The side towards the display area is left out, so the tab and its page look like one
            // surface.
            RECT edge = rect;
            ::DrawEdge(hdc, &edge, EDGE_RAISED, bottom ? (BF_LEFT | BF_BOTTOM | BF_RIGHT | BF_SOFT) : (BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT));
        }
        RECT label = rect;
        ::InflateRect(&label, -m_padding / 2, 0);
        int cx = 0;
        int cy = 0;
        if (m_images && tab.image >= 0 && ::ImageList_GetIconSize(m_images, &cx, &cy)) {
            ::ImageList_Draw(m_images, tab.image, hdc, label.left + m_padding / 2, (rect.top + rect.bottom - cy) / 2, ILD_TRANSPARENT);
            // Matches the cx + 3 that TabWidth adds for an icon; the two have to change together
            // or labels get cut off.
            label.left += cx + 3;
        }
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, ::GetSysColor(!Enabled() ? COLOR_GRAYTEXT : highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
        ::DrawTextA(hdc, tab.text.c_str(), static_cast<int>(tab.text.size()), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // Only the selected tab can show the focus rectangle, and only while the control has the
        // keyboard focus.
        if (selected && Focused()) {
            RECT focus = rect;
            ::InflateRect(&focus, -3, -3);
            ::DrawFocusRect(hdc, &focus);
        }
    }
};

}  // namespace

// Has to run before the first WC_TABCONTROL window is created, since the class ties that name to
// TabWindow.
void RegisterTabClass() { RegisterControlClass(WC_TABCONTROL, &ControlProc<TabWindow>, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace tidemark::controls::detail
