/*
 * Builds and feeds a small table of captioned quote values, laid out either as a one-row strip or
 * as a vertical list where each caption sits above its value. InitColumns has to run first: it
 * turns the kind bits into layout items and records their captions in m_captions, in the same
 * order. SetValues then matches its values to those captions by index, fills the cells and fits
 * the rectangle to the measured text. If a linked window exists the values go there as text;
 * otherwise the table is drawn or invalidated.
 */
#include "draw/tables/DrawRTableSimple.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

namespace {

// A function-local static is built on first use, so the getter can be installed or read during
// start-up whatever order other globals are constructed in.
std::function<HWND()>& LinkedWindowGetter()
{
    static std::function<HWND()> getter;
    return getter;
}

// Null when no getter is installed or the getter has no window; both mean the table shows its
// values itself.
HWND LinkedWindow() { return LinkedWindowGetter() ? LinkedWindowGetter()() : nullptr; }

// Holds a window's DC with the font selected, for measuring text outside painting. The
// initialisers use one another, so hwnd, hdc and dc must stay declared in this order.
struct ScreenFontDC {
    explicit ScreenFontDC(CQKView* view, CFont* font)
        : hwnd(view ? view->GetSafeHwnd() : nullptr), hdc(::GetDC(hwnd)), dc(CDC::FromHandle(hdc))
    {
        old = font ? dc->SelectObject(font) : nullptr;
    }
    ~ScreenFontDC()
    {
        // The previous font goes back before the DC is released, so the table's font is not left
        // selected in it.
        if (old)
            dc->SelectObject(old);
        ::ReleaseDC(hwnd, hdc);
    }
    // A copy would release the same DC a second time.
    ScreenFontDC(const ScreenFontDC&) = delete;
    ScreenFontDC& operator=(const ScreenFontDC&) = delete;
    HWND hwnd;
    HDC hdc;
    CDC* dc;
    CFont* old = nullptr;
};

}  // namespace

void SetLinkedWindowGetter(std::function<HWND()> getter) { LinkedWindowGetter() = std::move(getter); }

CDrawRTableSimple::CDrawRTableSimple(const RECT* rect) : CDrawRTable(rect)
{
    // 0x9F42 includes the row names, the fixed rows, the fill and all four frame sides. The table
    // starts hidden, and Draw paints nothing until m_byVisible is set.
    AddStyle(0x9F42);
    m_byVisible = 0;
}

void CDrawRTableSimple::InitColumns(CQKView* view, int kind)
{
    // The kind is stored first because both builders read it, and the captions are cleared so that
    // a second call does not append to the old list.
    m_nKind = kind;
    m_captions.clear();
    if (IsStrip())
        InitStrip(view);
    else
        InitLines(view);
}

void CDrawRTableSimple::InitStrip(CQKView* view)
{
    // Takes off the row names and the left, right and top frames, which leaves the strip a line
    // along its bottom only.
    RemoveStyle(0x8702);
    AddStyle(RT_FRAME_BOTTOM);
    int k = m_nKind;
    // Any of the bits 0x4, 0x10 and 0x20 selects the open, high, low, close set and wins over the
    // other kind bits. Kind 0x2 alone gives five columns: 日, 时, 涨跌, 新, 手.
    bool p = (k & 0x4) || (k & 0x30);
    struct Column {
        const char* caption;
        const char* placeholder;
        uint8_t flags;
        uint16_t format;
        bool dateColour;
    };
    std::vector<Column> columns = {{"日", "1234567890", 0x02, DT_LEFT, true}};
    const char* c2 = p ? "开" : (k & 0x80) ? "市" : (k & 0x42) ? "时" : "指";
    columns.push_back({c2, (k & 0x80) ? "12345678901234" : "1234567890", 0x02, DT_LEFT, false});
    columns.push_back({p ? "高" : !(k & 0x80) ? "涨跌" : "净", "1234567890", 0x02, DT_LEFT, false});
    if (p) {
        columns.push_back({"低", "1234567890", 0x02, DT_LEFT, false});
        columns.push_back({"收", "1234567890", 0x02, DT_LEFT, false});
    } else if (k & 0x80) {
        columns.push_back({"本", "1234567890", 0x02, DT_LEFT, false});
    } else if (k & 0x2) {
        columns.push_back({"新", "1234567890", 0x02, DT_LEFT, false});
    }
    const char* c5 = p ? "成" : (k & 0x80) ? "率" : (k & 0x2) ? "手" : (k & 0x40) ? "跳动量" : (k & 0x1) ? "手" : nullptr;
    // 0x03 is RTI_STRETCH with RTI_VALUES; kinds outside 0xC3 get a fixed-width column here.
    if (c5)
        columns.push_back({c5, "1234567890", static_cast<uint8_t>((k & 0xC3) ? 0x03 : 0x02), DT_LEFT, true});
    if (p) {
        columns.push_back({"涨跌", "12345678000", 0x03, DT_LEFT, false});
        columns.push_back({"金额", "12345678000", 0x03, DT_LEFT, false});
        if (k & 0x10)
            columns.push_back({"净", "12345678", 0x0A, DT_RIGHT, false});
        if (k & 0x20)
            columns.push_back({"利", "12345678", 0x0A, DT_RIGHT, false});
    }
    RTableLayout layout;
    layout.colCount = static_cast<int>(columns.size());
    layout.rowsPerGroup = 1;
    layout.groupCount = 1;
    layout.font = GetPublicData()->FontMember(2011);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    ScreenFontDC measure(view, layout.font ? layout.font->GetFont() : nullptr);
    for (const Column& c : columns) {
        // Widths come from the placeholder, not from live values, so columns keep their place as
        // values change.
        int width = measure.dc->GetTextExtent(c.placeholder, static_cast<int>(std::strlen(c.placeholder))).cx;
        layout.columns.push_back(
            MakeItem(c.caption, c.flags, c.format, TableColor(7), c.dateColour ? TableColor(7) : nullptr, width));
        m_captions.emplace_back(c.caption);
    }
    RTableItem row;
    // Init takes the flags in the high byte; without the shift the 4 would be read as a percent.
    row.Init(0, "", static_cast<uint16_t>(0x04 << 8), DT_RIGHT, nullptr, nullptr);
    row.SetLine(6, 1, TableColor(17), TableColor(18));
    layout.rows.push_back(row);
    m_nRowCount = 1;
    CalcLayout(layout);
    m_nRowCount = 1;
}

void CDrawRTableSimple::InitLines(CQKView* view)
{
    int k = m_nKind;
    bool p = (k & 0x4) || (k & 0x30);
    std::vector<const char*> lines = {"日期"};
    if (k & 0x2)
        lines.push_back("时间");
    lines.push_back(p ? "开盘" : (k & 0x80) ? "市值" : (k & 0x42) ? "最新" : "指数");
    // Taken before the push, so it is the index of the line added next. For kind 0x2 that is 3,
    // and its value lands in row 7.
    size_t changeLine = lines.size();
    lines.push_back(p ? "最高" : (k & 0x80) ? "净值" : (k & 0x40) ? "涨跌    " : "涨跌");
    if (p) {
        lines.push_back("最低");
        lines.push_back("收盘");
    } else if (!(k & 0x80) && (k & 0x2)) {
        lines.push_back("均价");
    } else if (k & 0x80) {
        lines.push_back("成本");
    }
    if (!((k & 0x4) && (k & 0x40)))
        lines.push_back(p ? "成交" : (k & 0x80) ? "利率" : (k & 0x40) ? "跳动量" : (k & 0x1) ? "成交" : "手数");
    size_t openInterestLine = lines.size();
    if ((k & 0x2) && (k & 0x100))
        lines.push_back("总持");
    else
        openInterestLine = static_cast<size_t>(-1);
    if (p) {
        if (k & 0x100)
            lines.push_back("总持");
        else if (!(k & 0x40))
            lines.push_back("金额");
        lines.push_back("涨跌");
        if (!(k & 0x340))
            lines.push_back("换手");
        if (k & 0x10)
            lines.push_back("净值");
        if (k & 0x20)
            lines.push_back("利率");
        lines.push_back("振幅");
        lines.push_back("数值");
    }
    RTableLayout layout;
    layout.colCount = 1;
    layout.groupCount = 1;
    layout.font = GetPublicData()->FontMember(2011);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem("", 0x01, DT_CENTER, nullptr, nullptr));
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line adds two rows, the caption at 2*i and the value at 2*i+1. SetValues relies on
        // this pairing.
        layout.rows.push_back(MakeItem(lines[i], 0x08, DT_LEFT, TableColor(7), nullptr));
        uint8_t flags = i == changeLine && k != 4 ? 0x2A : 0x0A;
        int colour = i == openInterestLine ? 35 : 7;
        layout.rows.push_back(MakeItem("", flags, DT_RIGHT, nullptr, TableColor(colour)));
        m_captions.emplace_back(lines[i]);
    }
    m_nRowCount = static_cast<int>(layout.rows.size());
    layout.rowsPerGroup = m_nRowCount;
    CalcLayout(layout);
    m_nRowCount = static_cast<int>(layout.rows.size());
}

// Sends the non-empty values as "|caption=value" pairs, such as "|开盘=+12.5|最高=+13". Returns true
// whenever a linked window exists, even if there was nothing to send, and the caller then skips
// its own drawing.
bool CDrawRTableSimple::SendToLinkedWindow(const std::vector<CString>& values)
{
    HWND linked = LinkedWindow();
    if (!linked)
        return false;
    std::string text;
    for (size_t i = 0; i < values.size() && i < m_captions.size(); ++i) {
        if (!values[i].IsEmpty())
            text += std::string("|") + m_captions[i].GetString() + "=" + values[i].GetString();
    }
    if (!text.empty()) {
        // The window belongs to another program: the texts travel as a copy
        // of the data, never as an address in this program's memory.
        static const UINT compileData = ::RegisterWindowMessageA("Compile Data");
        // The size leaves out the closing zero, so the receiver must go by the count. SendMessage
        // returns only after the receiver has handled it, so the local string lives long enough.
        COPYDATASTRUCT copy{compileData, static_cast<DWORD>(text.size()), text.data()};
        ::SendMessage(linked, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    }
    return true;
}

void CDrawRTableSimple::SetValues(const std::vector<CString>& values, CQKView* view, CDC* dc)
{
    if (!view)
        return;
    CFont* font = m_pFont ? m_pFont->GetFont() : nullptr;
    bool linked = LinkedWindow() != nullptr;
    {
        // The inner block releases the measuring DC before anything is sent or drawn.
        ScreenFontDC measure(view, font);
        if (IsStrip()) {
            for (size_t i = 0; i < m_captions.size(); ++i) {
                if (values.empty()) {
                    SetCellText(static_cast<int>(i), 0, (" " + std::string(m_captions[i].GetString())).c_str());
                } else if (i < values.size()) {
                    // The sign marker must stay the first character, so the caption goes in behind
                    // it: "+12.5" under 开 becomes "+ 开12.5".
                    std::string v = values[i].GetString();
                    std::string text = v.empty() ? std::string(" ") : v.substr(0, 1);
                    text += " " + std::string(m_captions[i].GetString()) + (v.size() > 1 ? v.substr(1) : "");
                    SetCellText(static_cast<int>(i), 0, text.c_str());
                }
            }
            int h = measure.dc->GetTextExtent("A", 1).cy;
            // The strip is one and a half text lines high. With h = 16 the rectangle runs from 1
            // to 25, a height of 24, so the next call finds nothing to change.
            if (m_rect.bottom - m_rect.top != h + h / 2) {
                m_oldRect = m_rect;
                RECT r{2, 1, m_rect.right, h + h / 2 + 1};
                SetRect(&r, view);
                RepaintAll(view);
            }
        } else {
            int widest = 0;
            for (size_t i = 0; i < values.size(); ++i) {
                SetCellText(0, static_cast<int>(2 * i + 1), values[i].GetString());
                widest = std::max<int>(widest, measure.dc->GetTextExtent(values[i]).cx);
            }
            int width = widest + 8;
            if (width != m_rect.right - m_rect.left) {
                RECT r = m_rect;
                // A window kept on the right grows leftwards from its fixed right edge; otherwise
                // the left edge stays put.
                if ((m_nKind & VALUE_WINDOW_RIGHT) && GetPublicData()->TestOption(0x100000))
                    r.left = r.right - width;
                else
                    r.right = r.left + width;
                // With a linked window the table keeps its own size, as the values are not shown
                // here.
                if (!linked)
                    SetRect(&r, view);
            }
        }
    }
    m_oldRect = m_rect;
    if (SendToLinkedWindow(values))
        return;
    if (dc)
        Draw(dc, &m_oldRect);
    else
        view->InvalidateObject(this);
}

void CDrawRTableSimple::Draw(CDC* dc, const RECT* clip)
{
    if (m_byVisible)
        CDrawRTable::Draw(dc, clip);
}

// In a strip, the text before the first blank is drawn in the given rectangle and the rest follows
// directly after it, one pixel higher and vertically centred. "AB CD" draws "AB", moves left by
// its width, then draws "CD"; the blank itself is dropped. List cells, or a null DC, go to the
// base.
int CDrawRTableSimple::DrawCellText(CDC* dc, const char* text, int length, RECT* rect, UINT format)
{
    if (!dc || !IsStrip())
        return CDrawRTable::DrawCellText(dc, text, length, rect, format);
    std::string s(text, static_cast<size_t>(std::max(0, length)));
    size_t blank = s.find(' ');
    RECT r = *rect;
    if (blank != std::string::npos) {
        std::string head = s.substr(0, blank);
        dc->DrawText(head.c_str(), static_cast<int>(head.size()), &r, format);
        r.left += dc->GetTextExtent(head.c_str(), static_cast<int>(head.size())).cx;
        r.top -= 1;
        r.bottom -= 2;
        s = s.substr(blank + 1);
    }
    return dc->DrawText(s.c_str(), static_cast<int>(s.size()), &r, format | DT_VCENTER);
}
