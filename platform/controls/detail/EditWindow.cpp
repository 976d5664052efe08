// The edit control: single- and multi-line text entry with selection,
// one-level undo, the clipboard, limits, password, number and case styles.
//
// Positions (EM_GETSEL, EM_SETSEL, EM_LINEINDEX ...) count characters, not
// bytes; a line break is the two characters CR LF, as the system's edits
// keep it. Multi-line text wraps at the right edge (after the blanks that
// end a word, or between two Chinese characters; a word wider than the edit
// is cut) unless the edit has ES_AUTOHSCROLL or a horizontal scroll bar:
// then long lines scroll sideways. Lines are the lines shown, wrapped ones
// included, for the line messages as for the keys.

#include <algorithm>
#include <cwctype>
#include <unordered_map>

#include "platform/base/TextEncoding.h"
#include "platform/window/Clipboard.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/ScrollBars.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Applies until EM_LIMITTEXT sets another limit. It is compared with GBK byte lengths in
// ReplaceSelection(), not with character counts.
constexpr size_t kDefaultLimit = 30000;
constexpr int kMargin = 2;

// Chinese text and everything else from 0x2E80 up counts as word characters, so a run such as
// "ab_1中文" is one word for double-click and Ctrl+arrow. Where wint_t has 16 bits the cast cuts
// characters above 0xFFFF, but the last test accepts those anyway.
bool IsWordChar(char32_t c) { return c == '_' || (c >= '0' && c <= '9') || std::iswalnum(static_cast<wint_t>(c)) || c >= 0x2E80; }

// Keeps the text as UTF-32, so that one index is one character, and converts to and from UTF-8 at
// the message boundary. Inserting and deleting run through ReplaceSelection(), which applies the
// limit, saves the undo state, scrolls and notifies the parent; WM_SETTEXT and Undo() set the text
// themselves. Lines() derives the shown lines from text, width, font and tab stops when one of
// them has changed. Painting, hit testing and scrolling share Shown(), Positions() and LineLeft(),
// so a click lands on the character drawn there.
class EditWindow final : public ScrolledControlWindow {
public:
    using ScrolledControlWindow::ScrolledControlWindow;
    // Releases just the measuring DC, which exists only once something has been measured.
    // m_measureFont is a handle obtained from Font(), not created here, so it is not deleted.
    ~EditWindow() override
    {
        if (m_measureDC)
            ::DeleteDC(m_measureDC);
    }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE:
            // A single-line edit does not hand over its bars; SyncScrollBars() leaves it alone
            // too.
            if (IsMultiLine())
                EmbeddedScrollBars::TakeOverStyleBars(hwnd, m_styleV, m_styleH);
            return Default(message, wParam, lParam);
        case WM_VSCROLL:
        case WM_HSCROLL:
            if (m_bars.ScrollFrom(wParam, lParam, m_vAxis, m_hAxis, 1, AverageCharWidth(), m_firstLine, m_scrollX)) {
                Redraw();
                return 0;
            }
            // A vertical message that the embedded bars did not take is run as EM_SCROLL, whose
            // line and page codes are the same SB_ values. A horizontal one is dropped.
            if (message == WM_VSCROLL && IsMultiLine())
                return HandleMessage(EM_SCROLL, LOWORD(wParam), 0);
            return 0;
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // A name below 0x10000 is a resource ordinal, not a string pointer, and reading it as
            // text would crash.
            if (cs && cs->lpszName && (reinterpret_cast<uintptr_t>(cs->lpszName) >> 16))
                m_text = ToUtf32(cs->lpszName);
            if (cs && (cs->style & ES_PASSWORD))
                m_passwordChar = '*';
            return Default(message, wParam, lParam);
        }
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // Null text empties the edit. The limit is not checked here, so the text may be longer
            // than m_limit afterwards; ReplaceSelection() allows for that.
            m_text = ToUtf32(text ? text : "");
            m_anchor = m_caret = 0;
            m_firstLine = 0;
            m_scrollX = 0;
            m_modified = false;
            // The saved undo state belongs to the replaced text, so it is given up together with
            // it.
            m_canUndo = false;
            Redraw();
            NotifyCommand(EN_UPDATE);
            NotifyCommand(EN_CHANGE);
            return TRUE;
        }
        case WM_GETTEXT: {
            const std::string text = ToUtf8(m_text);
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (!buffer || wParam == 0)
                return 0;
            // wParam includes room for the NUL. A cut inside a UTF-8 sequence is moved back to its
            // start: "a中" is four bytes, a buffer of 4 leaves room for 3, byte 3 and then byte 2
            // are continuation bytes, so count drops to 1 and "a" is returned.
            size_t count = std::min(text.size(), static_cast<size_t>(wParam) - 1);
            while (count > 0 && count < text.size() && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
                --count;
            std::copy_n(text.data(), count, buffer);
            buffer[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case WM_GETTEXTLENGTH:
            // Counts UTF-8 bytes without the NUL, matching what WM_GETTEXT copies, so it differs
            // from the character positions used by the EM_ messages.
            return static_cast<LRESULT>(ToUtf8(m_text).size());
        case EM_GETSEL: {
            const size_t start = std::min(m_anchor, m_caret);
            const size_t end = std::max(m_anchor, m_caret);
            // The smaller position comes first, whichever end the caret is on. The pointers
            // receive full 32-bit positions, while each half of the packed result stops at 0xFFFF.
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            return MAKELRESULT(std::min<size_t>(start, 0xFFFF), std::min<size_t>(end, 0xFFFF));
        }
        case EM_SETSEL:
            // Going through int restores the sign of a -1 that a caller passed as a 32-bit value
            // in a 64-bit parameter.
            SetSelection(static_cast<long>(static_cast<int>(wParam)), static_cast<long>(static_cast<int>(lParam)));
            return 0;
        case EM_REPLACESEL: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // wParam tells whether the change can be undone. Read-only state and the number and
            // case styles are not applied here, so a program can write into an edit the user can't
            // change; the text limit does apply.
            ReplaceSelection(ToUtf32(text ? text : ""), wParam != 0, false);
            return 0;
        }
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(LineStarts().size());
        case EM_LINEINDEX: {
            const auto starts = LineStarts();
            // -1 asks for the line that holds the caret. A line outside the shown ones gives -1.
            const long line = static_cast<long>(static_cast<int>(wParam)) == -1 ? static_cast<long>(LineOf(m_caret))
                                                                                 : static_cast<long>(static_cast<int>(wParam));
            if (line < 0 || static_cast<size_t>(line) >= starts.size())
                return -1;
            return static_cast<LRESULT>(starts[static_cast<size_t>(line)]);
        }
        case EM_LINELENGTH: {
            const long index = static_cast<long>(static_cast<int>(wParam));
            // wParam is a character position, not a line number. A negative one means the line
            // where the selection starts.
            const size_t line = index < 0 ? LineOf(std::min(m_anchor, m_caret)) : LineOf(static_cast<size_t>(index));
            return static_cast<LRESULT>(LineText(line).size());
        }
        case EM_LINEFROMCHAR: {
            const long index = static_cast<long>(static_cast<int>(wParam));
            return static_cast<LRESULT>(LineOf(index < 0 ? std::min(m_anchor, m_caret) : static_cast<size_t>(index)));
        }
        case EM_GETLINE: {
            // A single-line edit has one line and ignores the line number.
            const size_t line = IsMultiLine() ? static_cast<size_t>(wParam) : 0;
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (!buffer || line >= LineStarts().size())
                return 0;
            // The caller puts the buffer's capacity in its first WORD, so it has to be read before
            // the text overwrites it. Copying it bytewise makes no demand on the buffer's
            // alignment.
            WORD size = 0;
            std::copy_n(buffer, sizeof size, reinterpret_cast<char*>(&size));
            const std::string text = ToUtf8(LineText(line));
            // As for WM_GETTEXT, the cut is moved back so that no UTF-8 sequence is split.
            size_t count = std::min<size_t>(text.size(), size);
            while (count > 0 && count < text.size() && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
                --count;
            std::copy_n(text.data(), count, buffer);  // no terminating NUL, as the system's edit
            return static_cast<LRESULT>(count);
        }
        case EM_GETFIRSTVISIBLELINE:
            return IsMultiLine() ? m_firstLine : static_cast<LRESULT>(CharAtX(0, m_scrollX));
        case EM_LINESCROLL:
            if (IsMultiLine()) {
                // lParam counts lines and wParam counts average character widths. The vertical
                // move is clamped to the text; the horizontal one just stops at 0 on the left.
                ScrollLines(static_cast<int>(static_cast<long>(lParam)));
                m_scrollX = std::max(0, m_scrollX + static_cast<int>(static_cast<long>(wParam)) * AverageCharWidth());
                Redraw();
                return TRUE;
            }
            return FALSE;
        case EM_SCROLL: {
            if (!IsMultiLine())
                return FALSE;
            const int before = m_firstLine;
            switch (LOWORD(wParam)) {
            case SB_LINEUP: ScrollLines(-1); break;
            case SB_LINEDOWN: ScrollLines(1); break;
            case SB_PAGEUP: ScrollLines(-VisibleLines()); break;
            case SB_PAGEDOWN: ScrollLines(VisibleLines()); break;
            default: return FALSE;
            }
            Redraw();
            return MAKELRESULT(m_firstLine - before, TRUE);
        }
        case EM_SCROLLCARET:
            ScrollToCaret();
            Redraw();
            return TRUE;
        case EM_GETMODIFY:
            return m_modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            m_modified = wParam != 0;
            return 0;
        case EM_LIMITTEXT:
            // 0 lifts the limit to a value no ordinary text reaches. Text already in the edit is
            // not shortened; the limit is tested at the next insertion.
            m_limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFEu;
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(m_limit);
        case EM_CANUNDO:
            return m_canUndo ? TRUE : FALSE;
        case EM_UNDO:
        case WM_UNDO:
            return Undo() ? TRUE : FALSE;
        case EM_EMPTYUNDOBUFFER:
            m_canUndo = false;
            return 0;
        case EM_SETREADONLY: {
            // The read-only state lives in the window style alone, and ReadOnly() looks it up at
            // each use, so no member has to be kept in step.
            const DWORD style = Style();
            ::SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
            Redraw();
            return TRUE;
        }
        case EM_SETPASSWORDCHAR:
            // The character and ES_PASSWORD change together, because Shown() masks by the style
            // and takes only the character from m_passwordChar. 0 clears both and shows the text.
            m_passwordChar = static_cast<char32_t>(wParam);
            ::SetWindowLongA(hwnd, GWL_STYLE,
                             static_cast<LONG>(wParam ? (Style() | ES_PASSWORD) : (Style() & ~ES_PASSWORD)));
            Redraw();
            return 0;
        case EM_GETPASSWORDCHAR:
            return static_cast<LRESULT>(m_passwordChar);
        case EM_SETMARGINS:
            // The low word of lParam is the left margin and the high word the right one, each
            // taken only if its flag is set. Lines() sees the changed wrap width by itself.
            if (wParam & EC_LEFTMARGIN)
                m_leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? kMargin : static_cast<int>(LOWORD(lParam));
            if (wParam & EC_RIGHTMARGIN)
                m_rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? kMargin : static_cast<int>(HIWORD(lParam));
            Redraw();
            return 0;
        case EM_GETMARGINS:
            return MAKELRESULT(m_leftMargin, m_rightMargin);
        case EM_SETTABSTOPS: {
            // The values are kept as given and converted to pixels in TabWidthAt(). Lines()
            // compares the list with the one it used, so the next call lays the text out again.
            m_tabStops.clear();
            const auto* stops = reinterpret_cast<const int*>(lParam);
            for (WPARAM i = 0; stops && i < wParam; ++i)
                m_tabStops.push_back(stops[i]);
            return TRUE;
        }
        case EM_GETRECT:
            if (lParam)
                *reinterpret_cast<RECT*>(lParam) = TextRect();
            return 0;
        case EM_SETRECT:
        case EM_SETRECTNP:
            // A given rectangle replaces the margins and the view as the text area, see
            // TextRect(). Null goes back to those.
            if (lParam) {
                m_formatRect = *reinterpret_cast<const RECT*>(lParam);
                m_hasFormatRect = true;
            } else {
                m_hasFormatRect = false;
            }
            Redraw();
            return 0;
        case EM_POSFROMCHAR: {
            // The text length itself is a valid position, the one after the last character. Larger
            // values are pulled back to it.
            const POINT pt = PointOfChar(std::min(static_cast<size_t>(wParam), m_text.size()));
            return MAKELRESULT(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
        }
        case EM_CHARFROMPOS: {
            // The GET_ macros keep the sign, which matters for points left of or above the client
            // area.
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const size_t index = CharAtPoint(pt);
            // The low word is the character position, held at 0xFFFF when larger, and the high
            // word is the line that holds it.
            return MAKELRESULT(static_cast<WORD>(std::min<size_t>(index, 0xFFFF)), static_cast<WORD>(LineOf(index)));
        }
        case WM_CUT:
            if (!ReadOnly() && HasSelection()) {
                window::SetClipboardText(ToUtf8(SelectedText()));
                ReplaceSelection({}, true, false);
            }
            return 0;
        case WM_COPY:
            if (HasSelection() && !(Style() & ES_PASSWORD))
                window::SetClipboardText(ToUtf8(SelectedText()));
            return 0;
        case WM_PASTE:
            if (!ReadOnly()) {
                std::u32string text = ToUtf32(window::GetClipboardText());
                // A single-line edit takes the clipboard text up to the first CR or LF: "ab\r\ncd"
                // pastes "ab".
                if (!IsMultiLine()) {
                    const size_t stop = text.find_first_of(U"\r\n");
                    if (stop != std::u32string::npos)
                        text.resize(stop);
                }
                // Pasted text passes the same filter as typed text, so "12a3" goes into a number
                // edit as "123".
                ReplaceSelection(FilterTyped(text), true, true);
            }
            return 0;
        case WM_CLEAR:
            if (!ReadOnly() && HasSelection())
                ReplaceSelection({}, true, false);
            return 0;
        case WM_CHAR:
            OnChar(static_cast<char32_t>(wParam));
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam));
            return 0;
        case WM_LBUTTONDOWN: {
            ::SetFocus(hwnd);
            // Hit tested after SetFocus(), whose focus messages run at once and may lead the
            // parent to change the text or the layout.
            const size_t index = CharAtPoint({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            MoveCaret(index, (wParam & MK_SHIFT) != 0);
            ::SetCapture(hwnd);
            // Set after SetCapture(), since a WM_CAPTURECHANGED arriving during that call clears
            // the flag.
            m_dragging = true;
            return 0;
        }
        case WM_MOUSEMOVE:
            if (m_dragging)
                MoveCaret(CharAtPoint({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), true);
            return 0;
        case WM_LBUTTONUP:
            if (m_dragging) {
                // ReleaseCapture() sends WM_CAPTURECHANGED back to this window before it returns;
                // the drag is already over by then.
                m_dragging = false;
                ::ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Another window can take the capture in mid-drag. Without this, later mouse moves
            // would go on selecting with no button held.
            m_dragging = false;
            return 0;
        case WM_LBUTTONDBLCLK: {
            // Grows the selection from the hit in both directions over word characters. In "ab
            // cd", position 4 selects 3 to 5, and position 2, just after the "b", selects 0 to 2.
            // Between two blanks the selection stays empty. Unlike WordRight(), the blanks after
            // the word are left out.
            size_t index = CharAtPoint({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            size_t start = index;
            size_t end = index;
            while (start > 0 && IsWordChar(m_text[start - 1]))
                --start;
            while (end < m_text.size() && IsWordChar(m_text[end]))
                ++end;
            m_anchor = start;
            m_caret = end;
            Redraw();
            return 0;
        }
        case WM_SETFOCUS:
            // The caret, and the selection unless ES_NOHIDESEL is set, are painted only with the
            // focus, so both focus changes need a repaint.
            Redraw();
            NotifyCommand(EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            Redraw();
            NotifyCommand(EN_KILLFOCUS);
            return 0;
        case WM_GETDLGCODE:
            return EditDialogCode(IsMultiLine(), Style(), lParam);
        case WM_SETFONT:
            // The cached widths were measured in the old font.
            m_widths.clear();
            return Default(message, wParam, lParam);
        case WM_SIZE:
            // Nothing is laid out here: Lines() finds the new wrap width when it is next called.
            Redraw();
            return 0;
        default:
            return Default(message, wParam, lParam);
        }
    }

    // Draws each visible line in layers: selection band, whole line in the normal colour, then the
    // selected part again in the highlight colour. Both passes take their x from the same
    // positions, so the characters don't shift as the selection changes. The caret comes last, as
    // a filled rectangle.
    void Paint(HDC hdc) override
    {
        RECT client = Client();
        // As with the system's edits, a read-only or disabled edit asks its parent for colours as
        // a static control does.
        const bool grey = ReadOnly() || !Enabled();
        HBRUSH brush = ParentBrush(hdc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, grey ? COLOR_BTNFACE : COLOR_WINDOW);
        // Read after ParentBrush(), because a parent answering a colour message may set the text
        // colour on hdc. A disabled edit shows grey whatever was set.
        const COLORREF textColor = Enabled() ? ::GetTextColor(hdc) : ::GetSysColor(COLOR_GRAYTEXT);
        ::FillRect(hdc, &client, brush);
        const RECT area = TextRect();
        const int saved = ::SaveDC(hdc);
        ::IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
        ::SetBkMode(hdc, TRANSPARENT);
        const auto starts = LineStarts();
        const int height = LineHeight();
        const size_t selStart = std::min(m_anchor, m_caret);
        const size_t selEnd = std::max(m_anchor, m_caret);
        // A caret without a selection has equal ends and draws no band.
        const bool showSelection = selStart != selEnd && (Focused() || (Style() & ES_NOHIDESEL));
        const size_t firstLine = IsMultiLine() ? static_cast<size_t>(m_firstLine) : 0;
        for (size_t line = firstLine; line < starts.size(); ++line) {
            const int y = LineTop(line);
            if (y > area.bottom)
                break;
            const std::u32string shown = Shown(LineText(line));
            const std::vector<int> xs = Positions(shown);
            const int x0 = LineLeft(line, xs.back());
            const size_t begin = starts[line];
            // Selection band of this line.
            if (showSelection) {
                // Clamping cuts the selection down to this line. For a line that begins at 10 and
                // shows 5 characters, a selection from 12 to 20 gives a = 12 and b = 15.
                const size_t a = std::clamp(selStart, begin, begin + shown.size());
                const size_t b = std::clamp(selEnd, begin, begin + shown.size());
                // The second half of the test keeps an empty line inside a selection visible:
                // there a equals b, and the 4 extra pixels are the whole band. They also mark a
                // selection that runs on past the line's end.
                if (a < b || (selEnd > begin + shown.size() && selStart <= begin + shown.size() && IsMultiLine())) {
                    RECT band{x0 + xs[a - begin], y, x0 + xs[b - begin] + (selEnd > begin + shown.size() ? 4 : 0),
                              y + height};
                    ::FillRect(hdc, &band, ::GetSysColorBrush(COLOR_HIGHLIGHT));
                }
            }
            DrawRun(hdc, shown, xs, x0, y, 0, shown.size(), textColor);
            if (showSelection) {
                const size_t a = std::clamp(selStart, begin, begin + shown.size()) - begin;
                const size_t b = std::clamp(selEnd, begin, begin + shown.size()) - begin;
                if (a < b)
                    DrawRun(hdc, shown, xs, x0, y, a, b, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
        }
        if (Focused() && Enabled()) {
            const POINT at = PointOfChar(m_caret);
            RECT caret{at.x, at.y, at.x + 1, at.y + height};
            ::FillRect(hdc, &caret, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        }
        ::RestoreDC(hdc, saved);
    }

private:
    // UTF-32, so an index is a character position. Line breaks are kept in it as CR LF.
    std::u32string m_text;
    // The end of the selection that stays put while Shift or a drag extends it; m_caret is the end
    // that moves. Either may be the larger one, equal values mean no selection, and neither
    // exceeds the text length.
    size_t m_anchor = 0;
    size_t m_caret = 0;
    size_t m_limit = kDefaultLimit;
    bool m_modified = false;
    char32_t m_passwordChar = 0;
    bool m_canUndo = false;
    // The state on the other side of the undo step, usable only while m_canUndo is set. Undo()
    // swaps it with the current one.
    std::u32string m_undoText;
    size_t m_undoAnchor = 0;
    size_t m_undoCaret = 0;
    // Index of the shown line at the top of a multi-line edit, with wrapped lines counted.
    int m_firstLine = 0;
    // This and the next two record what the scroll bars were last laid out for, so that
    // SyncScrollBars() can skip unchanged states. -1 matches no line count.
    int m_syncedLines = -1;
    RECT m_syncedClient{};
    size_t m_syncedLength = 0;
    // Pixels by which the text is shifted left.
    int m_scrollX = 0;
    int m_leftMargin = kMargin;
    int m_rightMargin = kMargin;
    // As passed to EM_SETTABSTOPS, in dialog units rather than pixels.
    std::vector<int> m_tabStops;
    // Means something only while m_hasFormatRect is set.
    RECT m_formatRect{};
    bool m_hasFormatRect = false;
    bool m_dragging = false;
    int m_preferredX = -1;  // column kept while moving up and down
    HDC m_measureDC = nullptr;
    // The font now selected into m_measureDC. The widths in m_widths were measured with it.
    HFONT m_measureFont = nullptr;
    std::unordered_map<char32_t, int> m_widths;
    // The lines shown, kept for the text, wrap width, font and tab stops they were made for.
    struct Line {
        size_t start = 0;
        size_t length = 0;  // without the CR LF that ends a paragraph
    };
    std::vector<Line> m_lines;
    std::u32string m_linesText;
    // Neither a wrap width, which is at least 1, nor the -1 of an edit that doesn't wrap, so it
    // matches no real width.
    int m_linesWidth = -2;
    HFONT m_linesFont = nullptr;
    std::vector<int> m_linesTabs;
    bool m_linesMulti = false;

    bool IsMultiLine() const { return (Style() & ES_MULTILINE) != 0; }
    bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
    bool HasSelection() const { return m_anchor != m_caret; }
    std::u32string SelectedText() const
    {
        const size_t a = std::min(m_anchor, m_caret);
        return m_text.substr(a, std::max(m_anchor, m_caret) - a);
    }

    // --- Lines

    // Whether long lines wrap at the right edge.
    bool Wraps() const { return IsMultiLine() && !(Style() & ES_AUTOHSCROLL) && !m_styleH; }

    // The lines shown: paragraphs (ended by CR LF), each cut into lines at
    // the wrap width when the edit wraps.
    const std::vector<Line>& Lines()
    {
        // Margins, scroll bars and the format rectangle are all contained in this width, so a
        // change in one of them that matters for wrapping shows up in the comparison below. An
        // area narrower than one pixel is taken as 1.
        const int width = Wraps() ? std::max<int>(1, TextRect().right - TextRect().left) : -1;
        // Comparing the whole text means that code changing m_text need not report it. m_lines is
        // empty only before the first layout, as MakeLines() gives at least one line even for no
        // text.
        if (m_lines.empty() || m_linesText != m_text || m_linesWidth != width || m_linesFont != Font() ||
            m_linesTabs != m_tabStops || m_linesMulti != IsMultiLine()) {
            m_lines = MakeLines(width);
            m_linesText = m_text;
            m_linesWidth = width;
            m_linesFont = Font();
            m_linesTabs = m_tabStops;
            m_linesMulti = IsMultiLine();
        }
        // The reference is good until a later call finds a change and rebuilds the list, so don't
        // hold it across an edit.
        return m_lines;
    }

    // The lines at a wrap width (-1: no wrapping).
    std::vector<Line> MakeLines(int width)
    {
        std::vector<Line> lines;
        // The whole text is one line here, with any line breaks that WM_SETTEXT put into it.
        if (!IsMultiLine()) {
            lines.push_back({0, m_text.size()});
            return lines;
        }
        size_t begin = 0;
        // Each round takes one paragraph. A break at the very end leaves an empty last line for
        // the caret: "a\r\n" gives the lines {0, 1} and {3, 0}.
        for (;;) {
            const size_t lf = m_text.find(U'\n', begin);
            size_t end = lf == std::u32string::npos ? m_text.size() : lf;
            // The CR is dropped only directly before its LF. An LF alone ends a paragraph as well.
            if (lf != std::u32string::npos && end > begin && m_text[end - 1] == '\r')
                --end;
            if (width < 0)
                lines.push_back({begin, end - begin});
            else
                WrapParagraph(begin, end, width, lines);
            if (lf == std::u32string::npos)
                break;
            begin = lf + 1;
        }
        return lines;
    }

    // Cuts text[begin, end) into lines no wider than `width`: after the
    // blanks that end the last word that fits, else between two Chinese
    // characters, else (a word wider than the edit) at the edge. The blanks
    // at a cut stay on the line they end.
    void WrapParagraph(size_t begin, size_t end, int width, std::vector<Line>& lines)
    {
        auto wide = [](char32_t c) { return c >= 0x2E80; };
        size_t pos = begin;
        // Runs at least once, so an empty paragraph still yields its empty line.
        do {
            int x = 0;
            size_t fit = pos;
            while (fit < end) {
                // Tabs are measured from the start of the line by the same rule as in Positions();
                // otherwise the cut would not match the drawn width.
                const int w = m_text[fit] == '\t' ? TabWidthAt(x) : CharWidth(m_text[fit]);
                // The first character is taken even if it is wider than the edit. Without that,
                // pos would not advance and the loop would not end.
                if (x + w > width && fit > pos)
                    break;
                x += w;
                ++fit;
            }
            size_t cut = fit;
            if (fit < end) {
                // Walks back from the overflow to a place where a cut is allowed. With room for 6
                // equal characters, "ab cdefg" overflows at 6 and goes back to 3, giving "ab " and
                // "cdefg". If it gets back to pos, there is no such place and the cut stays at the
                // edge.
                size_t blank = fit;
                while (blank > pos && m_text[blank - 1] != ' ' && m_text[blank - 1] != '\t' &&
                       !(wide(m_text[blank - 1]) || wide(m_text[blank])))
                    --blank;
                if (blank > pos)
                    cut = blank;
                // These blanks may reach past the width, but the next line then starts with a
                // visible character. With room for 4, "ab   cd" gives "ab   " and "cd".
                while (cut < end && (m_text[cut] == ' ' || m_text[cut] == '\t'))
                    ++cut;  // the blanks at the cut end this line
            }
            lines.push_back({pos, cut - pos});
            pos = cut;
        } while (pos < end);
    }

    // Returns a copy, which stays valid when Lines() rebuilds its list, at the cost of a new
    // vector for each call.
    std::vector<size_t> LineStarts()
    {
        std::vector<size_t> starts;
        for (const Line& line : Lines())
            starts.push_back(line.start);
        return starts;
    }

    size_t LineOf(size_t index)
    {
        const auto& lines = Lines();
        auto it = std::upper_bound(lines.begin(), lines.end(), index, [](size_t i, const Line& line) { return i < line.start; });
        return static_cast<size_t>(it - lines.begin()) - 1;
    }

    // The line's characters without its CR LF.
    std::u32string LineText(size_t line)
    {
        const auto& lines = Lines();
        if (line >= lines.size())
            return {};
        return m_text.substr(lines[line].start, lines[line].length);
    }

    // The position before the line's CR LF. A line number past the last gives the end of the text.
    size_t LineEnd(size_t line)
    {
        const auto& lines = Lines();
        return line < lines.size() ? lines[line].start + lines[line].length : m_text.size();
    }

    // --- Measuring

    HDC MeasureDC()
    {
        HFONT font = Font();
        if (!m_measureDC)
            m_measureDC = ::CreateCompatibleDC(nullptr);
        // The DC is made once and kept, and the font is selected again only when Font() returns
        // another handle. The cached widths go with the old font.
        if (m_measureFont != font) {
            ::SelectObject(m_measureDC, font);
            m_measureFont = font;
            m_widths.clear();
        }
        return m_measureDC;
    }

    // At least 1, since CharAtPoint() and VisibleLines() divide by it.
    int LineHeight()
    {
        TEXTMETRICA tm{};
        ::GetTextMetricsA(MeasureDC(), &tm);
        return std::max<int>(1, tm.tmHeight);
    }

    // At least 1, so that tab distances and scroll steps don't collapse to zero.
    int AverageCharWidth()
    {
        TEXTMETRICA tm{};
        ::GetTextMetricsA(MeasureDC(), &tm);
        return std::max<int>(1, tm.tmAveCharWidth);
    }

    int CharWidth(char32_t c)
    {
        // Called before the lookup on purpose: MeasureDC() clears m_widths when the font has
        // changed, and the lookup must not find a width of the old font.
        HDC hdc = MeasureDC();
        // Looked up for every character each time the lines are laid out.
        if (const auto known = m_widths.find(c); known != m_widths.end())
            return known->second;
        const std::string utf8 = ToUtf8(c);
        SIZE size{};
        ::GetTextExtentPoint32A(hdc, utf8.data(), static_cast<int>(utf8.size()), &size);
        // Bounds the memory: past 4096 entries the table starts afresh and refills as characters
        // are needed.
        if (m_widths.size() > 4096)
            m_widths.clear();
        m_widths.emplace(c, size.cx);
        return size.cx;
    }

    // Tab stops are in dialog units (a quarter of the average width): one
    // value sets the distance between stops, several set each stop.
    int TabWidthAt(int x)
    {
        // Gives the distance from x to the next stop. With an average width of 8 and no stops set,
        // they lie 64 pixels apart, so a tab at 70 is 58 wide.
        const int average = AverageCharWidth();
        int every = 8 * average;
        if (m_tabStops.size() == 1) {
            every = m_tabStops[0] * average / 4;
        } else {
            // With stops 16 and 40 and an average width of 8, the stops lie at 32 and 80 pixels. A
            // tab at x = 32 needs a stop beyond it and gets 48. Past the last one, the default
            // distance applies.
            for (int stop : m_tabStops)
                if (stop * average / 4 > x)
                    return stop * average / 4 - x;
        }
        // A stop of 0 would otherwise make the next line divide by zero.
        every = std::max(1, every);
        return (x / every + 1) * every - x;
    }

    // x of each character boundary of a shown line, from 0.
    std::vector<int> Positions(const std::u32string& line)
    {
        // Holds one entry more than the line has characters: xs[i] is the left edge of character i
        // and xs.back() the line's width. The leading 0 makes back() valid for an empty line.
        std::vector<int> xs{0};
        xs.reserve(line.size() + 1);
        int x = 0;
        for (char32_t c : line) {
            // Tabs go to stops only in a multi-line edit; elsewhere a tab is measured like any
            // character.
            x += c == '\t' && IsMultiLine() ? TabWidthAt(x) : CharWidth(c);
            xs.push_back(x);
        }
        return xs;
    }

    // The line as drawn (password characters).
    std::u32string Shown(const std::u32string& line) const
    {
        // The mask has as many characters as the line, so columns in the shown text are also
        // columns in m_text.
        if ((Style() & ES_PASSWORD) && !IsMultiLine())
            return std::u32string(line.size(), m_passwordChar ? m_passwordChar : U'*');
        return line;
    }

    // The client area less the scroll bars.
    RECT ViewRect() const
    {
        RECT rect = Client();
        // m_view is set by the first scroll bar layout. Taking the smaller edge covers a client
        // area that has shrunk since then.
        if (m_hasView) {
            rect.right = std::min(rect.right, m_view.right);
            rect.bottom = std::min(rect.bottom, m_view.bottom);
        }
        return rect;
    }

    // Shows the scroll bars the text needs (WS_VSCROLL / WS_HSCROLL of a
    // multi-line edit) and moves their thumbs.
    void SyncScrollBars() override
    {
        if (!IsMultiLine() || !(m_styleV || m_styleH))
            return;
        const RECT client = Client();
        const int lines = static_cast<int>(Lines().size());
        // Nothing that the bars depend on has changed. The text length is compared only with a
        // horizontal bar, because its range follows the widest line, while a vertical bar needs
        // just the line count.
        if (m_hasView && lines == m_syncedLines && m_firstLine == m_vAxis.pos && m_scrollX == m_hAxis.pos &&
            client.right == m_syncedClient.right && client.bottom == m_syncedClient.bottom &&
            (!m_styleH || m_text.size() == m_syncedLength))
            return;
        m_syncedLines = lines;
        m_syncedClient = client;
        m_syncedLength = m_text.size();
        // Measures at most the first 2000 lines, which bounds the work on long texts.
        int widest = 0;
        if (m_styleH)
            for (int line = 0; line < lines && line < 2000; ++line)
                widest = std::max(widest, Positions(Shown(LineText(static_cast<size_t>(line)))).back());
        const int height = std::max(1, LineHeight());
        m_vAxis.pos = m_firstLine;
        m_hAxis.pos = m_scrollX;
        m_view = m_bars.Layout(hwnd, m_vAxis, m_hAxis, m_styleV, m_styleH,
                               [&](const RECT& area, EmbeddedScrollBars::Axis& v, EmbeddedScrollBars::Axis& h) {
                                   // Wrapped, the line count depends on the width the bar leaves.
                                   const int wrapWidth = std::max<int>(1, area.right - area.left - m_leftMargin - m_rightMargin);
                                   // MakeLines() is called directly because Lines() would still
                                   // use the width of the old m_view while the layout is being
                                   // tried. A format rectangle fixes the wrap width whatever the
                                   // bars take, so the known count holds.
                                   v.total = Wraps() && !m_hasFormatRect ? static_cast<int>(MakeLines(wrapWidth).size()) : lines;
                                   v.page = std::max(1, static_cast<int>((area.bottom - area.top) / height));
                                   h.total = widest + m_leftMargin + m_rightMargin + 2;
                                   h.page = std::max(1, static_cast<int>(area.right - area.left));
                               });
        m_hasView = true;
        // The positions stay the edit's own (the caret may be beyond the bar's range).
        m_vAxis.pos = m_firstLine;
        m_hAxis.pos = m_scrollX;
        m_bars.Sync(m_vAxis, m_hAxis);
    }

    // A rectangle from EM_SETRECT is used as it is, without margins or scroll bars taken off.
    RECT TextRect() const
    {
        if (m_hasFormatRect)
            return m_formatRect;
        // Borders are the window's frame (non-client area).
        RECT rect = ViewRect();
        rect.left += m_leftMargin;
        rect.right -= m_rightMargin;
        return rect;
    }

    // A single line is centred vertically: 16 pixels in an area of 20 start 2 below its top, and a
    // line taller than the area starts at the top. In a multi-line edit, lines above m_firstLine
    // get a y above the area.
    int LineTop(size_t line)
    {
        const RECT area = TextRect();
        const int height = LineHeight();
        if (!IsMultiLine())
            return area.top + std::max(0, static_cast<int>((area.bottom - area.top - height) / 2));
        return area.top + (static_cast<int>(line) - m_firstLine) * height;
    }

    // Centring and right alignment apply to a single line narrower than the area. For an area from
    // 2 to 98 and a text 40 wide, centred text starts at 30 and right-aligned text at 58.
    // Otherwise the line starts at the left edge, less the scroll offset.
    int LineLeft(size_t, int lineWidth) const
    {
        const RECT area = TextRect();
        const DWORD align = Style() & (ES_CENTER | ES_RIGHT);
        const int width = area.right - area.left;
        if (!IsMultiLine() && lineWidth < width) {
            if (align == ES_CENTER)
                return area.left + (width - lineWidth) / 2;
            if (align == ES_RIGHT)
                return area.right - lineWidth;
        }
        return area.left - m_scrollX;
    }

    // Client coordinates, which lie outside the text area when the character is scrolled away. A
    // position inside a CR LF is shown at the end of its line.
    POINT PointOfChar(size_t index)
    {
        const size_t line = LineOf(index);
        const std::u32string shown = Shown(LineText(line));
        const std::vector<int> xs = Positions(shown);
        const size_t column = std::min(index - LineStarts()[line], shown.size());
        return POINT{LineLeft(line, xs.back()) + xs[column], LineTop(line)};
    }

    // Picks the boundary nearest to the client coordinate x by comparing it with the middle of
    // each character. With boundaries at 0, 10 and 20 and the line starting at 0, x = 12 gives
    // column 1 and x = 16 gives column 2. Points beyond either end give the line's first or last
    // boundary.
    size_t CharAtX(size_t line, int x)
    {
        const std::u32string shown = Shown(LineText(line));
        const std::vector<int> xs = Positions(shown);
        const int left = LineLeft(line, xs.back());
        size_t column = 0;
        while (column < shown.size() && left + (xs[column] + xs[column + 1]) / 2 < x)
            ++column;
        return LineStarts()[line] + column;
    }

    size_t CharAtPoint(POINT pt)
    {
        size_t line = 0;
        if (IsMultiLine()) {
            const RECT area = TextRect();
            // Points above or below the area give rows outside the view, so dragging there scrolls
            // through MoveCaret(). The clamp keeps the row among the existing lines.
            const int row = (pt.y - area.top) / LineHeight() + m_firstLine;
            const size_t count = LineStarts().size();
            line = static_cast<size_t>(std::clamp(row, 0, static_cast<int>(count) - 1));
        }
        return CharAtX(line, pt.x);
    }

    // At least 1, so that paging moves even in an edit lower than one line.
    int VisibleLines()
    {
        const RECT area = TextRect();
        return std::max(1, static_cast<int>((area.bottom - area.top) / LineHeight()));
    }

    // Allows scrolling until the last line is at the top. Repainting is left to the caller.
    void ScrollLines(int delta)
    {
        const int count = static_cast<int>(LineStarts().size());
        m_firstLine = std::clamp(m_firstLine + delta, 0, std::max(0, count - 1));
    }

    // Changes the scroll offsets just enough to show the caret and leaves the repaint to the
    // caller. m_caret must already fit the current text and lines.
    void ScrollToCaret()
    {
        const RECT area = TextRect();
        if (IsMultiLine()) {
            const int line = static_cast<int>(LineOf(m_caret));
            if (line < m_firstLine)
                m_firstLine = line;
            else if (line >= m_firstLine + VisibleLines())
                m_firstLine = line - VisibleLines() + 1;
        }
        const size_t line = LineOf(m_caret);
        const std::u32string shown = Shown(LineText(line));
        const std::vector<int> xs = Positions(shown);
        // Measured from the start of the line, without the scroll offset, so it compares directly
        // with m_scrollX.
        const int caretX = xs[std::min(m_caret - LineStarts()[line], shown.size())];
        const int width = area.right - area.left;
        const DWORD align = Style() & (ES_CENTER | ES_RIGHT);
        // LineLeft() places aligned text that fits without using the offset, so an old offset must
        // not linger.
        if (!IsMultiLine() && align && xs.back() < width) {
            m_scrollX = 0;
            return;
        }
        if (Wraps()) {
            m_scrollX = 0;  // wrapped lines fit
            return;
        }
        // Jumps a quarter of the width further than needed, so that typing doesn't scroll at each
        // character. With a width of 100 and offset 0, a caret at 130 gives offset 55 and appears
        // at 75.
        if (caretX < m_scrollX)
            m_scrollX = std::max(0, caretX - width / 4);
        else if (caretX > m_scrollX + width - 1)
            m_scrollX = caretX - width + width / 4;
        if (!IsMultiLine() && xs.back() - m_scrollX < width)
            m_scrollX = std::max(0, xs.back() - width + 1);
    }

    // --- Editing

    void SetSelection(long start, long end)
    {
        const long length = static_cast<long>(m_text.size());
        // A start of -1 collapses the selection onto the caret. Otherwise a negative or too large
        // value means the end of the text, so (0, -1) selects everything. A start after the end is
        // kept as it is, with the caret in front of the anchor.
        if (start == -1) {
            m_anchor = m_caret;  // removes the selection
        } else {
            if (start < 0 || start > length)
                start = length;
            if (end < 0 || end > length)
                end = length;
            m_anchor = static_cast<size_t>(start);
            m_caret = static_cast<size_t>(end);
        }
        // Never inside a CR LF pair.
        for (size_t* p : {&m_anchor, &m_caret})
            if (*p > 0 && *p < m_text.size() && m_text[*p - 1] == '\r' && m_text[*p] == '\n')
                --*p;
        m_preferredX = -1;
        ScrollToCaret();
        Redraw();
    }

    // Moves the caret and, unless extending, the anchor with it. An index between CR and LF steps
    // back before the CR. m_preferredX is left alone, which lets vertical moves hold their column.
    void MoveCaret(size_t index, bool extend)
    {
        index = std::min(index, m_text.size());
        if (index > 0 && index < m_text.size() && m_text[index - 1] == '\r' && m_text[index] == '\n')
            --index;
        m_caret = index;
        if (!extend)
            m_anchor = index;
        ScrollToCaret();
        Redraw();
    }

    // Must run before the text changes. It copies the whole text and overwrites the state saved
    // before, so each typed character is an undo step of its own.
    void SaveUndo()
    {
        m_undoText = m_text;
        m_undoAnchor = m_anchor;
        m_undoCaret = m_caret;
        m_canUndo = true;
    }

    bool Undo()
    {
        if (!m_canUndo || ReadOnly())
            return false;
        // Swapping makes a second undo bring the change back: "abc" becomes "ab", then "abc"
        // again. Text and both positions have to change together before ScrollToCaret() uses them.
        std::swap(m_text, m_undoText);
        std::swap(m_anchor, m_undoAnchor);
        std::swap(m_caret, m_undoCaret);
        m_modified = true;
        ScrollToCaret();
        Redraw();
        NotifyCommand(EN_UPDATE);
        NotifyCommand(EN_CHANGE);
        return true;
    }

    // The text limit counts GBK bytes, as an ANSI edit of the Chinese system
    // does: a Chinese character takes two, so a limit of 8 admits 4 of them
    // and text bound for a fixed GBK field never outgrows it.
    static size_t GbkWidth(const std::u32string& text) { return GbkByteLength(ToUtf8(text)); }

    // Replaces the selection; typed text is cut at the limit (EN_MAXTEXT).
    void ReplaceSelection(std::u32string text, bool canUndo, bool typed)
    {
        const size_t start = std::min(m_anchor, m_caret);
        const size_t end = std::max(m_anchor, m_caret);
        // The selected part doesn't count, as it is about to be replaced.
        const size_t remaining = GbkWidth(m_text.substr(0, start)) + GbkWidth(m_text.substr(end));
        if (remaining + GbkWidth(text) > m_limit) {
            // Only whole characters that fit go in.
            const size_t room = m_limit > remaining ? m_limit - remaining : 0;
            size_t width = 0;
            size_t keep = 0;
            for (; keep < text.size(); ++keep) {
                const size_t w = GbkWidth(text.substr(keep, 1));
                if (width + w > room)
                    break;
                width += w;
            }
            text.resize(keep);
            NotifyCommand(EN_MAXTEXT);
            // With nothing left to insert, an existing selection is still deleted; without one
            // nothing changes, and neither the undo state nor the modified flag is touched.
            if (text.empty() && start == end)
                return;
        }
        (void)typed;
        // Taken before the replacement. A change that can't be undone also drops the older state,
        // because going back to it would take this change away too.
        if (canUndo)
            SaveUndo();
        else
            m_canUndo = false;
        m_text.replace(start, end - start, text);
        // The caret goes behind the new text before ScrollToCaret(), which would otherwise work
        // with positions of the old text.
        m_anchor = m_caret = start + text.size();
        m_modified = true;
        m_preferredX = -1;
        ScrollToCaret();
        Redraw();
        NotifyCommand(EN_UPDATE);
        NotifyCommand(EN_CHANGE);
    }

    std::u32string FilterTyped(const std::u32string& text) const
    {
        std::u32string out;
        const DWORD style = Style();
        for (char32_t c : text) {
            // Accepts the ASCII digits only; full-width digits and line breaks are dropped as
            // well.
            if ((style & ES_NUMBER) && !(c >= '0' && c <= '9'))
                continue;
            // Case is changed for ASCII only, which also keeps the argument within the range
            // std::toupper and std::tolower accept. Other letters pass unchanged.
            if ((style & ES_UPPERCASE) && c < 0x80)
                c = static_cast<char32_t>(std::toupper(static_cast<int>(c)));
            else if ((style & ES_LOWERCASE) && c < 0x80)
                c = static_cast<char32_t>(std::tolower(static_cast<int>(c)));
            out.push_back(c);
        }
        return out;
    }

    void OnChar(char32_t c)
    {
        // These codes come before the read-only test so that selecting and copying work in a
        // read-only edit. Paste, cut and undo test for it themselves.
        switch (c) {
        case 1:  // Ctrl+A
            SetSelection(0, -1);
            return;
        case 3:  // Ctrl+C
            Handle(WM_COPY, 0, 0);
            return;
        case 22:  // Ctrl+V
            Handle(WM_PASTE, 0, 0);
            return;
        case 24:  // Ctrl+X
            Handle(WM_CUT, 0, 0);
            return;
        case 26:  // Ctrl+Z
            Undo();
            return;
        default:
            break;
        }
        if (ReadOnly()) {
            ::MessageBeep(0);
            return;
        }
        if (c == 8) {
            if (HasSelection()) {
                ReplaceSelection({}, true, false);
            } else if (m_caret > 0) {
                // Backspace selects what it removes and replaces that with nothing. A CR LF goes
                // as a pair: with the caret at 5 just behind one, from becomes 3. As the anchor
                // moves before the undo state is saved, undo brings the character back selected.
                size_t from = m_caret - 1;
                if (from > 0 && m_text[from] == '\n' && m_text[from - 1] == '\r')
                    --from;
                m_anchor = from;
                ReplaceSelection({}, true, false);
            }
            return;
        }
        // Either code inserts the full pair, so that typed breaks keep the CR LF form the rest of
        // the class expects. They bypass FilterTyped(), which would drop them in a number edit.
        if (c == '\r' || c == '\n') {
            if (IsMultiLine())
                ReplaceSelection(U"\r\n", true, true);
            else
                ::MessageBeep(0);
            return;
        }
        if (c == '\t') {
            if (IsMultiLine())
                ReplaceSelection(U"\t", true, true);
            return;
        }
        if (c < 0x20 || c == 0x7F)
            return;
        // A character the style rejects only beeps; the selection stays as it is.
        const std::u32string typed = FilterTyped(std::u32string(1, c));
        if (typed.empty()) {
            ::MessageBeep(0);
            return;
        }
        ReplaceSelection(typed, true, true);
    }

    void OnKeyDown(UINT key)
    {
        // GetKeyState() reports a key held down in the sign bit.
        const bool shift = ::GetKeyState(VK_SHIFT) < 0;
        const bool control = ::GetKeyState(VK_CONTROL) < 0;
        switch (key) {
        case VK_LEFT:
            // Without Shift, an arrow first collapses the selection to its edge on that side and
            // moves no further.
            if (HasSelection() && !shift)
                MoveCaret(std::min(m_anchor, m_caret), false);
            else if (control)
                MoveCaret(WordLeft(m_caret), shift);
            else if (m_caret > 0)
                MoveCaret(m_caret >= 2 && m_text[m_caret - 1] == '\n' && m_text[m_caret - 2] == '\r' ? m_caret - 2
                                                                                                       : m_caret - 1,
                          shift);
            m_preferredX = -1;
            return;
        case VK_RIGHT:
            if (HasSelection() && !shift)
                MoveCaret(std::max(m_anchor, m_caret), false);
            else if (control)
                MoveCaret(WordRight(m_caret), shift);
            else if (m_caret < m_text.size())
                MoveCaret(m_text[m_caret] == '\r' && m_caret + 1 < m_text.size() && m_text[m_caret + 1] == '\n'
                              ? m_caret + 2
                              : m_caret + 1,
                          shift);
            m_preferredX = -1;
            return;
        case VK_HOME:
            // Home goes to the start of the shown line, which for wrapped text need not be the
            // start of the paragraph. With Ctrl it goes to the start of the text.
            MoveCaret(control ? 0 : LineStarts()[LineOf(m_caret)], shift);
            m_preferredX = -1;
            return;
        case VK_END:
            MoveCaret(control ? m_text.size() : LineEnd(LineOf(m_caret)), shift);
            m_preferredX = -1;
            return;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            // With a single line, up and page up go to its start, down and page down to its end.
            if (!IsMultiLine()) {
                if (key == VK_UP || key == VK_PRIOR)
                    MoveCaret(0, shift);
                else
                    MoveCaret(m_text.size(), shift);
                return;
            }
            const int step = (key == VK_UP || key == VK_DOWN) ? 1 : VisibleLines();
            const int direction = (key == VK_UP || key == VK_PRIOR) ? -1 : 1;
            const int lines = static_cast<int>(LineStarts().size());
            // Paging past either end stops at the first or last line.
            const int line = std::clamp(static_cast<int>(LineOf(m_caret)) + direction * step, 0, lines - 1);
            // The x is taken at the first of a series of vertical moves and then kept, so passing
            // a short line doesn't lose the column. Horizontal moves and edits set it back to -1.
            if (m_preferredX < 0)
                m_preferredX = PointOfChar(m_caret).x;
            const int keep = m_preferredX;
            MoveCaret(CharAtX(static_cast<size_t>(line), keep), shift);
            m_preferredX = keep;
            return;
        }
        case VK_DELETE:
            if (ReadOnly())
                return;
            if (shift) {
                Handle(WM_CUT, 0, 0);
                return;
            }
            if (HasSelection()) {
                ReplaceSelection({}, true, false);
            } else if (m_caret < m_text.size()) {
                // Without a selection, Delete selects the following character, or a whole CR LF,
                // and removes it like any selection.
                m_anchor = m_caret;
                m_caret = m_text[m_caret] == '\r' && m_caret + 1 < m_text.size() && m_text[m_caret + 1] == '\n'
                              ? m_caret + 2
                              : m_caret + 1;
                ReplaceSelection({}, true, false);
            }
            return;
        case VK_INSERT:
            // Ctrl+Insert copies and Shift+Insert pastes; with both held, Ctrl wins.
            if (control)
                Handle(WM_COPY, 0, 0);
            else if (shift)
                Handle(WM_PASTE, 0, 0);
            return;
        default:
            return;
        }
    }

    // Skips the non-word characters before the index, then the word itself, and so stops at a
    // word's start. In "ab cd" it goes from 5 to 3 and from there to 0. Line breaks are skipped
    // like blanks.
    size_t WordLeft(size_t index) const
    {
        while (index > 0 && !IsWordChar(m_text[index - 1]))
            --index;
        while (index > 0 && IsWordChar(m_text[index - 1]))
            --index;
        return index;
    }

    // Goes past the rest of the word and what separates it from the next one: in "ab cd" from 0 to
    // 3, then to 5 at the end of the text.
    size_t WordRight(size_t index) const
    {
        while (index < m_text.size() && IsWordChar(m_text[index]))
            ++index;
        while (index < m_text.size() && !IsWordChar(m_text[index]))
            ++index;
        return index;
    }

    // Draws the columns from `from` up to but not including `to`. xs covers the whole line, so a
    // part starting in the middle lands exactly where Paint() drew it as part of the line.
    void DrawRun(HDC hdc, const std::u32string& shown, const std::vector<int>& xs, int x0, int y, size_t from,
                 size_t to, COLORREF color)
    {
        ::SetTextColor(hdc, color);
        // Draw runs between tabs (tabs are blank space).
        size_t i = from;
        while (i < to) {
            if (shown[i] == '\t') {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < to && shown[j] != '\t')
                ++j;
            const std::string utf8 = ToUtf8(shown.substr(i, j - i));
            ::TextOutA(hdc, x0 + xs[i], y, utf8.data(), static_cast<int>(utf8.size()));
            i = j;
        }
    }
};

}  // namespace

// Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and selecting a word by
// double-click would not work.
void RegisterEditClass() { RegisterControlClass(WC_EDIT, &ControlProc<EditWindow>, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace tidemark::controls::detail
