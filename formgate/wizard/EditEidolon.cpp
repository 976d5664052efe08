/*
 * Lays out and paints a formula's parameter prompt, putting child number fields where its markers
 * stand. Layout and LayoutLines each turn their input into ParamRow rectangles. Both begin with
 * StartLayout, which matches the fields to the parameters, and end with Finish, which sets the
 * scroll bar and asks for a repaint; OnPaint then draws the stored rows. The scroll offset is
 * built into those rectangles, so scrolling and resizing go through Relayout, which lays out again
 * from the remembered text or lines. Field sizes come from MeasureMarker, which has to run before
 * the first field is made.
 */
#include "formgate/wizard/EditEidolon.h"

#include <algorithm>
#include <cstdlib>

#include "core/ControlPaintTools.h"
#include "formgate/entry/ControlColorScheme.h"
#include "formgate/wizard/ParamSpinEdit.h"
#include "formgate/wizard/PymNumEdit.h"
#include "formula/engine/FormulaText.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/TextTokens.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

namespace {

const UINT g_compileUpdateData = GetFormulaMessages().compileUpdateData;

// Only one wizard lays out for a resize at a time: moving the fields can
// size the wizard again.
bool g_resizeLayoutRunning = false;

constexpr int kMarkerLength = 6;  // "Param#"

// The width in the columns the wrap rule counts: one for printable ASCII,
// two for any other character (a double-byte character of the system's
// code page), none for control characters.
int Columns(const CString& text)
{
    // The byte length is passed on so that the loop walks bytes while counting whole characters.
    const std::string_view s(text.GetString(), static_cast<size_t>(text.GetLength()));
    int columns = 0;
    for (int pos = 0; static_cast<size_t>(pos) < s.size();) {
        const auto first = static_cast<unsigned char>(s[static_cast<size_t>(pos)]);
        if (first >= 0x80)
            columns += 2;
        else if (first >= 32 && first <= 126)
            columns += 1;
        // The step is at least one byte, so the loop ends whatever CharLengthAt returns.
        pos += std::max(1, CharLengthAt(s, pos));
    }
    return columns;
}

// The head of text of at most `columns` columns; the rest into tail.
CString SplitAt(const CString& text, int columns, CString* tail)
{
    // SplitTextAtWidth takes the width by pointer, so it gets a local copy.
    int width = columns;
    return SplitTextAtWidth(text, &width, tail);
}

CString WithoutLineBreaks(const CString& text)
{
    CString out = text;
    out.Remove('\r');
    out.Remove('\n');
    return out;
}

RECT TextRect(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

}  // namespace

// The measures one layout run works with. It holds a pointer to the caller's DC, so it must not
// outlive that DC, and Width is right only while the layout font is selected into it.
struct CEditEidolon::Geometry {
    CRect R;
    int lineHeight = 0;
    int gap = 0;
    CClientDC* dc = nullptr;

    int Y(int row) const { return R.top + row * lineHeight + (row + 1) * gap; }
    int Width(const CString& text) const { return text.IsEmpty() ? 0 : dc->GetTextExtent(text).cx; }
};

IMPLEMENT_DYNCREATE(CEditEidolon, CWnd)

// The client area less room for the scroll bars, scrolled, with the line
// metrics of the font selected into dc.
CEditEidolon::Geometry CEditEidolon::LayoutGeometry(CClientDC& dc)
{
    Geometry g;
    g.dc = &dc;
    GetClientRect(&g.R);
    g.R.right -= 2 * ::GetSystemMetrics(SM_CXHSCROLL);
    // Shifting the rectangle up by the scroll position moves each row's Y with it; the height that
    // Finish compares against stays the same.
    g.R.OffsetRect(0, -m_scrollPos);
    m_lineHeight = g.lineHeight = dc.GetTextExtent("A").cy;
    // The division comes first and drops the remainder: a line height of 14 gives 4 * 2 = 8.
    g.gap = (g.lineHeight / 3) * 2;
    return g;
}


BEGIN_MESSAGE_MAP(CEditEidolon, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_VSCROLL()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_REGISTERED_MESSAGE(g_compileUpdateData, OnCompileUpdateData)
END_MESSAGE_MAP()

CEditEidolon::CEditEidolon() = default;

CEditEidolon::~CEditEidolon()
{
    // Rows go first because they point at fields they do not own. The fields go before the window
    // because destroying a parent window destroys its child windows too.
    m_rows.clear();
    m_edits.clear();
    if (m_hWnd)
        DestroyWindow();
}

BOOL CEditEidolon::Create(CWnd* parent, const RECT& rect, UINT id)
{
    return CreateEx(WS_EX_CLIENTEDGE, nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, rect, parent, id);
}

int CEditEidolon::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The font must be in place before MeasureMarker runs, as that sizes the fields EnsureEdits
    // makes later.
    m_font.reset(CreateFontEx("GB321", 14, 0));
    if (m_font) {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font->GetSafeHandle()), FALSE);
        CClientDC dc(this);
        MeasureMarker(dc);
    }
    return 0;
}

// Sizes the fields from the marker text in the current font: one and a half markers wide and one
// text line high. A marker of 42 by 14 pixels gives a width of 63 and a height of 14. The DC gets
// its old font back.
void CEditEidolon::MeasureMarker(CDC& dc)
{
    CFont* old = dc.SelectObject(CurrentFont());
    const CSize marker = dc.GetTextExtent(kParamWizardLabel);
    dc.SelectObject(old);
    m_editWidth = marker.cx + marker.cx / 2;
    m_editHeight = marker.cy;
}

CFont* CEditEidolon::CurrentFont() { return m_font ? m_font.get() : GetFont(); }

void CEditEidolon::SetFont(CFont* font, BOOL redraw)
{
    if (!font) {
        SendMessage(WM_SETFONT, 0, redraw);
        return;
    }
    // The wizard keeps a font of its own made from the same description; CurrentFont returns that
    // copy for measuring and painting, while the window is sent the caller's handle. If the copy
    // cannot be made, the former font stays in use. Fields that already exist are not given the
    // new font here, and the rows stay as they are until the next layout.
    LOGFONT logFont{};
    font->GetLogFont(&logFont);
    auto own = std::make_unique<CFont>();
    if (own->CreateFontIndirect(&logFont))
        m_font = std::move(own);
    if (m_hWnd) {
        CClientDC dc(this);
        MeasureMarker(dc);
    }
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), redraw);
}

// With m_params null, OnSize does no layout until Layout or LayoutLines sets it again. m_lines is
// left as it is.
void CEditEidolon::ClearText()
{
    m_params = nullptr;
    m_text.Empty();
}

void CEditEidolon::MoveWindow(int x, int y, int w, int h)
{
    CWnd::MoveWindow(x, y, w, h, TRUE);
    Invalidate();
    if (CWnd* parent = GetParent())
        parent->Invalidate();
}

// The size is taken as absolute differences, but left and top are used as the origin even when the
// edges are swapped.
void CEditEidolon::MoveWindow(LPCRECT rect)
{
    MoveWindow(rect->left, rect->top, std::abs(rect->right - rect->left), std::abs(rect->bottom - rect->top));
}

// Brings the number of fields to n, keeping those that exist. Rows hold plain pointers to the
// fields, so a caller has to clear the rows afterwards, as removing a field leaves its row
// pointing at nothing valid.
void CEditEidolon::EnsureEdits(int n)
{
    while (static_cast<int>(m_edits.size()) < n) {
        auto edit = std::make_unique<CParamSpinEdit>();
        // A field that cannot be created ends the loop, so there may be fewer than n; PlaceEdit
        // checks its index against the real count.
        if (!edit->Create(this, m_editWidth, m_editHeight + 4, static_cast<UINT>(m_edits.size())))
            break;
        edit->CPymNumSpinEdit::SetFont(CurrentFont(), TRUE);
        m_edits.push_back(std::move(edit));
    }
    while (static_cast<int>(m_edits.size()) > n)
        m_edits.pop_back();
    // All fields are hidden before being placed again, so one that no marker names any more does
    // not stay visible at its old position.
    for (auto& edit : m_edits)
        if (edit->m_hWnd)
            edit->ShowWindow(SW_HIDE);
}

void CEditEidolon::ClearRows() { m_rows.clear(); }

// Leaves m_layoutReady alone. It is 1 whenever no layout is under way, and OnPaint needs that to
// draw the message.
void CEditEidolon::NoParams()
{
    ClearRows();
    m_noParams = 1;
    Invalidate();
}

ParamRow& CEditEidolon::AppendRow()
{
    m_rows.push_back(std::make_unique<ParamRow>());
    return *m_rows.back();
}

// Markers count from 1 and fields from 0, so "3" picks field 2. Text that is no number gives 0
// from atoi, hence index -1, and the row gets no field although the layout still leaves its space
// free. If two markers name the same parameter, they share one field and the later marker decides
// where it stands.
void CEditEidolon::PlaceEdit(ParamRow& row, const CString& digit)
{
    const int index = std::atoi(digit.GetString()) - 1;
    if (index < 0 || index >= static_cast<int>(m_edits.size()))
        return;
    CParamSpinEdit* edit = m_edits[static_cast<size_t>(index)].get();
    CValue* value = m_params && index < m_params->GetOrderSize() ? m_params->GetOrderAt(index) : nullptr;
    edit->AttachParam(value);
    // The field is made 4 pixels taller than the text and is raised by a quarter of the text
    // height to sit around the line: with a height of 14, it starts 3 pixels above the label.
    edit->MoveTo(row.label.right, row.label.top - m_editHeight / 4);
    row.edit = edit;
}

// What both layouts do first: one field per parameter, and the rows of the
// other layout's content gone (repainted where it was shown). False when the
// formula has no parameters, which leaves the "no parameters" state.
bool CEditEidolon::StartLayout(CSymbolMap* parameters, bool repaint)
{
    m_params = parameters;
    const int n = parameters ? parameters->GetOrderSize() : 0;
    EnsureEdits(n);
    if (n == 0) {
        NoParams();
        return false;
    }
    if (repaint)
        Invalidate();
    m_noParams = 0;
    ClearRows();
    // Until Finish sets this back to 1, a paint fills just the background and does not touch
    // half-built rows.
    m_layoutReady = 0;
    return true;
}

void CEditEidolon::Layout(const CString& text, CSymbolMap* parameters, BOOL focusFirst)
{
    const bool hadLines = m_lines != nullptr;
    m_lines = nullptr;
    // The cleaned copy is complete before it is assigned, which matters because Relayout passes
    // m_text itself as the text.
    m_text = WithoutLineBreaks(text);
    CString W = m_text;
    if (W.IsEmpty()) {
        EnsureEdits(0);
        NoParams();
        return;
    }
    if (!StartLayout(parameters, hadLines))
        return;

    CClientDC dc(this);
    CFont* oldFont = dc.SelectObject(CurrentFont());
    const Geometry g = LayoutGeometry(dc);
    // In this mode m_rowCount is the index of the line being filled, not the number of ParamRows:
    // several rows can share a line, told apart by cursor.
    m_rowCount = 0;
    int cursor = 0;

    // Each round handles one marker. P is the text before it, and W is cut so that it begins with
    // the marker; whatever does not fit is put back in front of W for the next round.
    for (int m; (m = W.Find(kParamWizardLabel)) >= 0;) {
        if (cursor >= g.R.right) {
            ++m_rowCount;
            cursor = 0;
        }
        const CString P = W.Left(m);
        W = W.Mid(m);
        ParamRow& row = AppendRow();
        const int w = g.Width(P);
        const int L = Columns(P);
        int y = g.Y(m_rowCount);
        int overflow = cursor + w + m_editWidth - g.R.right;
        // An empty label has nothing to split and would make w / L divide by zero; it goes on to
        // the next test, which moves the field to a new line.
        if (overflow > 0 && L > 0) {
            // The label and its field do not fit: the part that does ends
            // this line, the rest and the marker start the next.
            const int avg = std::max(1, w / L);
            // Estimates the columns that fit from the average column width. With 200 pixels
            // available, a 40-column label of 280 pixels and a 63-pixel field, the overflow is
            // 143, or 20 columns of 7, so k is 19. Six columns are given back because the field
            // moves to the next line, which makes 25 columns, or 175 pixels. The other 15 columns
            // go down with the marker and fit there with the field.
            int k = L - overflow / avg - 1;
            if (L > kMarkerLength)
                k += kMarkerLength;
            // The columns given back must not ask for more than the label has.
            k = std::min(k, L);
            // Two columns hold one double-byte character, so a very narrow window still takes
            // something off the label in each round.
            if (k <= 0)
                k = 2;
            CString tail;
            const CString head = SplitAt(P, k, &tail);
            W = tail + W;
            row.labelText = head;
            row.label = TextRect(cursor, y, g.Width(head), g.lineHeight);
            ++m_rowCount;
            cursor = 0;
            continue;
        }
        if (overflow > 0) {
            ++m_rowCount;
            cursor = 0;
            y = g.Y(m_rowCount);
        }
        row.labelText = P;
        row.label = TextRect(cursor, y, w, g.lineHeight);
        // A single character after the marker is read as the number here: in "Param#12" the field
        // belongs to parameter 1 and "2" starts the text that follows.
        const std::string_view rest(W.GetString(), static_cast<size_t>(W.GetLength()));
        const int digitLength = CharLengthAt(rest, kMarkerLength);
        PlaceEdit(row, W.Mid(kMarkerLength, digitLength));
        W = W.Mid(kMarkerLength + digitLength);

        // With no further marker, the rest of W is left to the loop below, which starts right
        // after this field or on a new line if the field reached the edge.
        const int d = W.Find(kParamWizardLabel);
        if (d < 0) {
            cursor = row.label.right + m_editWidth;
            if (cursor >= g.R.right) {
                ++m_rowCount;
                cursor = 0;
            }
            break;
        }
        // S is the text between this field and the next marker. It is stored as this row's suffix,
        // and W begins with the next marker again.
        const CString S = W.Left(d);
        W = W.Mid(d);
        const int w2 = g.Width(S);
        const int L2 = Columns(S);
        overflow = row.label.right + m_editWidth + w2 - g.R.right;
        if (overflow > 0 && L2 > 0) {
            const int avg = std::max(1, w2 / L2);
            const int q = overflow / avg;
            int k = L2 - q - 1;
            if (q < kMarkerLength)
                k += kMarkerLength;
            k = std::min(k, L2);
            if (k > 2) {
                CString tail;
                const CString head = SplitAt(S, k, &tail);
                row.suffixText = head;
                row.suffix = TextRect(row.label.right + m_editWidth, y, g.Width(head), g.lineHeight);
                W = tail + W;
            } else {
                // Too little of S would fit to be worth splitting, so the row gets no suffix and
                // the whole of S becomes the label of the next marker on a new line.
                W = S + W;
            }
            ++m_rowCount;
            cursor = 0;
            continue;
        }
        if (overflow > 0) {
            ++m_rowCount;
            cursor = 0;
            y = g.Y(m_rowCount);
        }
        row.suffixText = S;
        row.suffix = TextRect(row.label.right + m_editWidth, y, w2, g.lineHeight);
        // W now begins with the marker, so the next round finds an empty label and puts its field
        // straight after this suffix.
        cursor = row.suffix.right;
    }

    // The text after the last field flows on, split where a line is full.
    while (!W.IsEmpty()) {
        ParamRow& row = AppendRow();
        const int w = g.Width(W);
        const int L = Columns(W);
        const int y = g.Y(m_rowCount);
        const int overflow = cursor + w - g.R.right;
        // Text of no columns, such as lone control characters, must stop here because the average
        // below divides by L.
        if (overflow <= 0 || L == 0) {
            row.suffixText = W;
            row.suffix = TextRect(cursor, y, w, g.lineHeight);
            break;
        }
        const int avg = std::max(1, w / L);
        // With 50 columns of 7 pixels, the cursor at 120 and the edge at 300, the overflow is 170,
        // or 24 columns, so 25 stay: they end at 295.
        int k = L - overflow / avg - 1;
        // A minimum of 4 columns keeps the text moving on when the line has almost no room left.
        if (k <= 2)
            k = 4;
        CString tail;
        const CString head = SplitAt(W, k, &tail);
        row.suffixText = head;
        row.suffix = TextRect(cursor, y, g.Width(head), g.lineHeight);
        // If the split took nothing off, another round would do the same, so the loop ends here.
        if (tail == W)
            break;
        W = tail;
        ++m_rowCount;
        cursor = 0;
    }
    dc.SelectObject(oldFont);
    Finish(g, focusFirst);
}

// Keeps the pointer to lines and reads the array again on every scroll or resize, so the array
// must live as long as the wizard may lay out from it. Lines are not wrapped, and just the first
// marker in a line becomes a field; later ones stay in the suffix as text.
void CEditEidolon::LayoutLines(CStringArray* lines, CSymbolMap* parameters, BOOL focusFirst)
{
    const bool hadText = !m_text.IsEmpty();
    m_text.Empty();
    m_lines = lines;
    if (!lines) {
        EnsureEdits(0);
        NoParams();
        return;
    }
    if (!StartLayout(parameters, hadText))
        return;

    CClientDC dc(this);
    CFont* oldFont = dc.SelectObject(CurrentFont());
    const Geometry g = LayoutGeometry(dc);

    // Every label is right-aligned to the longest prefix and five more
    // columns, so the fields stand in one column.
    int longest = 0;
    for (INT_PTR i = 0; i < lines->GetSize(); ++i) {
        const int m = lines->GetAt(i).Find(kParamWizardLabel);
        if (m >= 0)
            longest = std::max(longest, Columns(lines->GetAt(i).Left(m)));
    }
    // With prefixes of 8 and 12 columns the labels become 17 columns wide, padded with 9 and 5
    // spaces. They line up in pixels when the font gives every column the same width.
    const int labelColumns = longest + 5;
    for (INT_PTR i = 0; i < lines->GetSize(); ++i) {
        const CString& line = lines->GetAt(i);
        ParamRow& row = AppendRow();
        const int y = g.Y(static_cast<int>(i));
        const int m = line.Find(kParamWizardLabel);
        // A line without a marker is shown from the left edge, neither padded nor counted in the
        // longest prefix.
        if (m < 0) {
            row.labelText = line;
            row.label = TextRect(0, y, g.Width(line), g.lineHeight);
            continue;
        }
        const CString prefix = line.Left(m);
        row.labelText = CString(' ', std::max(0, labelColumns - Columns(prefix))) + prefix;
        row.label = TextRect(0, y, g.Width(row.labelText), g.lineHeight);
        // The lines the program makes number every parameter, ten and
        // above too: the whole number is read, or line 10 would edit
        // parameter 1.
        const CString marked = line.Mid(m);
        int digits = 0;
        while (kMarkerLength + digits < marked.GetLength() && marked[kMarkerLength + digits] >= '0' &&
               marked[kMarkerLength + digits] <= '9')
            ++digits;
        const std::string_view rest(marked.GetString(), static_cast<size_t>(marked.GetLength()));
        // With no digit after the marker, one character is taken as the number instead; PlaceEdit
        // finds no parameter for it, and it is not shown.
        const int numberLength = digits > 0 ? digits : CharLengthAt(rest, kMarkerLength);
        PlaceEdit(row, marked.Mid(kMarkerLength, numberLength));
        row.suffixText = marked.Mid(kMarkerLength + numberLength);
        row.suffix = TextRect(row.label.right + m_editWidth, y, g.Width(row.suffixText), g.lineHeight);
    }
    // Here m_rowCount is the number of lines, whereas Layout leaves the index of the last one in
    // it.
    m_rowCount = static_cast<int>(lines->GetSize());
    dc.SelectObject(oldFont);
    Finish(g, focusFirst);
}

void CEditEidolon::Finish(const Geometry& g, BOOL focusFirst)
{
    m_layoutReady = 1;
    // After Layout this is the top of the last line, so adding one line height below gives its
    // bottom. Three lines of 14 with gaps of 8 make 2 * 14 + 3 * 8 = 52, and the scroll bar
    // appears when the window is lower than 66. After LayoutLines the height already includes the
    // last line and the gap under it.
    m_contentHeight = m_rowCount * g.lineHeight + (m_rowCount + 1) * g.gap;
    if (m_contentHeight + g.lineHeight > g.R.Height()) {
        SetScrollRange(SB_VERT, 0, m_contentHeight, FALSE);
        SetScrollPos(SB_VERT, m_scrollPos, TRUE);
        ShowScrollBar(SB_VERT, TRUE);
    } else {
        ShowScrollBar(SB_VERT, FALSE);
        m_scrollPos = 0;
    }
    Invalidate();
    if (focusFirst && !m_edits.empty() && m_edits.front()->m_hWnd)
        m_edits.front()->SetFocus();
}

// Repeats the last layout in the mode it was made in; a non-null m_lines means line mode. Passing
// TRUE puts the focus on the first field each time, after scrolling and resizing too.
void CEditEidolon::Relayout()
{
    if (m_lines)
        LayoutLines(m_lines, m_params, TRUE);
    else
        Layout(m_text, m_params, TRUE);
}

void CEditEidolon::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The edit-box colours of the host's scheme; the system's before the
    // host has given one.
    const ControlColorScheme& scheme = GetLibraryColorScheme();
    const bool schemed = scheme.brushes[2] != nullptr;
    // The whole client area is filled here because OnEraseBkgnd paints nothing.
    dc.FillSolidRect(&client, schemed ? scheme.groups[1][0] : ::GetSysColor(COLOR_WINDOW));
    dc.SetTextColor(schemed ? scheme.groups[1][1] : ::GetSysColor(COLOR_WINDOWTEXT));
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(CurrentFont());
    if (m_layoutReady == 1) {
        for (const auto& row : m_rows) {
            // DrawText takes a writable rectangle, so it gets copies and the stored layout stays
            // unchanged.
            RECT label = row->label;
            RECT suffix = row->suffix;
            if (!row->labelText.IsEmpty())
                dc.DrawText(row->labelText, &label, DT_SINGLELINE | DT_WORDBREAK);
            if (!row->suffixText.IsEmpty())
                dc.DrawText(row->suffixText, &suffix, DT_SINGLELINE | DT_WORDBREAK);
        }
        if (m_noParams == 1) {
            const CString text = "无参数配置！";
            const CSize size = dc.GetTextExtent(text);
            dc.TextOut((client.Width() - size.cx) / 2, (client.Height() - size.cy) / 2, text);
        }
    }
    dc.SelectObject(oldFont);
}

void CEditEidolon::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // A non-null pointer means a scroll bar control sent the message, not the window's own bar.
    if (pScrollBar) {
        CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    CRect client;
    GetClientRect(&client);
    int pos = m_scrollPos;
    switch (nSBCode) {
    case SB_LINEUP:
        if (pos != 0) {
            pos -= m_lineHeight;
            // Snaps to the top when less than a line would remain: with a line height of 14, 16
            // goes to 2 and so to 0.
            if (pos < m_lineHeight)
                pos = 0;
        }
        break;
    case SB_LINEDOWN:
        if (pos != m_contentHeight) {
            pos += m_lineHeight;
            // Snaps to the end in the same way: with a content height of 100, 80 goes to 94, which
            // is past 86, and so to 100.
            if (pos > m_contentHeight - m_lineHeight)
                pos = m_contentHeight;
        }
        break;
    case SB_PAGEUP: pos = std::max(0, pos - client.Height()); break;
    case SB_PAGEDOWN: pos = std::min(m_contentHeight, pos + client.Height()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<int>(nPos); break;
    default: break;
    }
    // Nothing moved, so the layout is spared and just the thumb is put back in place.
    if (pos == m_scrollPos) {
        SetScrollPos(SB_VERT, m_scrollPos, TRUE);
        return;
    }
    // The new position must be stored before Relayout, because LayoutGeometry reads it to shift
    // the rows. Finish may set it to 0 again.
    m_scrollPos = pos;
    SetScrollPos(SB_VERT, m_scrollPos, TRUE);
    Relayout();
    Invalidate();
    CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CEditEidolon::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // Without parameters there is nothing to lay out. The flag also stops the nested WM_SIZE that
    // comes when Finish shows or hides the scroll bar and so changes the client area.
    if (!m_params || g_resizeLayoutRunning)
        return;
    g_resizeLayoutRunning = true;
    Relayout();
    g_resizeLayoutRunning = false;
}

void CEditEidolon::OnSetFocus(CWnd*)
{
    if (!m_edits.empty() && m_edits.front()->m_hWnd && m_edits.front()->IsWindowVisible())
        m_edits.front()->SetFocus();
}

// Takes Tab and Enter before the dialog sees them, so Enter does not press a default button while
// fields exist. Shift is not looked at, so Shift+Tab goes forward too.
BOOL CEditEidolon::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_TAB || pMsg->wParam == VK_RETURN) && !m_edits.empty()) {
        const int n = static_cast<int>(m_edits.size());
        const CWnd* focus = CWnd::GetFocus();
        int i = 0;
        for (; i < n; ++i) {
            const CParamSpinEdit& edit = *m_edits[static_cast<size_t>(i)];
            if (edit.m_hWnd && edit.IsWindowVisible() && edit.GetEdit() && focus &&
                focus->m_hWnd == edit.GetEdit()->m_hWnd)
                break;
        }
        // If no field has the focus, i ends as n and the first field is next. The last one wraps
        // round as well: with 3 fields, i = 2 gives 3 >= 3 and so 0.
        const int next = i + 1 >= n ? 0 : i + 1;
        if (CPymNumRangeEdit* target = m_edits[static_cast<size_t>(next)]->GetEdit(); target && target->m_hWnd)
            target->SetFocus();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// SendMessage waits for the parent, so the field gets the parent's own answer, or 0 when there is
// no parent.
LRESULT CEditEidolon::OnCompileUpdateData(WPARAM wParam, LPARAM lParam)
{
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(g_compileUpdateData, wParam, lParam) : 0;
}
