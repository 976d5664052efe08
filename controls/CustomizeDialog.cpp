/*
 * Extends the tool bar customisation dialog with a row for the text option and paints the entries
 * of its two button lists. WM_INITDIALOG is caught in WindowProc, which lets the dialog set itself
 * up before the label and combo box are added. A choice in the combo box goes straight to the tool
 * bar. For painting, each entry's item data is decoded into an image and a place in the bar's
 * button table, which supplies the label and the drop-down style; measuring and drawing both
 * depend on the tool bars' icon option and must agree.
 */
#include "controls/CustomizeDialog.h"

#include <cstdint>
#include <vector>

#include "platform/controls/WinDialogs.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/WinUserDraw.h"
#include "controls/ToolBarEx.h"

IMPLEMENT_DYNAMIC(CCustomizeDialog, CWnd)

BEGIN_MESSAGE_MAP(CCustomizeDialog, CWnd)
    ON_CBN_SELENDOK(IDC_CUSTOMIZE_TEXT_OPTION, OnTextOptionChosen)
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

namespace {

// The order is the option number: a combo box index is stored and handed to the tool bar as it
// stands.
constexpr const char* kTextOptionNames[] = {"显示文字标签", "选择性地将文字置于右侧", "无文字标签"};
constexpr COLORREF kFocusFrame = 0xFF8000;
constexpr UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;

bool IsCustomizeList(int id) { return id == IDC_CUSTOMIZE_AVAILABLE || id == IDC_CUSTOMIZE_CURRENT; }

void Raised(CDC* dc, const CRect& r) { dc->Draw3dRect(&r, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW)); }

// Text in the colour of its state: the face colour for a selected disabled
// entry, embossed grey for another disabled one, else the button text.
void StateText(CDC* dc, const CString& text, const CRect& area, bool disabled, bool selected)
{
    CRect place = area;
    if (disabled && !selected) {
        // The highlight copy, one pixel right and down, must be drawn first so that the grey text
        // lies over it and looks engraved.
        CRect lifted = place;
        lifted.OffsetRect(1, 1);
        dc->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->DrawText(text, &lifted, kTextFormat);
        dc->SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
    } else {
        dc->SetTextColor(::GetSysColor(disabled ? COLOR_BTNFACE : COLOR_BTNTEXT));
    }
    dc->DrawText(text, &place, kTextFormat);
}

}  // namespace

CCustomizeDialog::CCustomizeDialog(CToolBarEx* toolBar, int textOption, int iconOption)
    : m_toolBar(toolBar), m_textOption(textOption), m_iconOption(iconOption)
{
}

// Gives 30 pixels for the 24-pixel images and 21 for the 15-pixel ones; DrawListEntry picks its
// image size by the same test.
int CCustomizeDialog::ListItemHeight() { return (CToolBarEx::GetIconOption() == 1 ? 24 : 15) + 6; }

void CCustomizeDialog::SetTextOption(int option)
{
    // Remembered even before the combo box exists; OnInitDialog selects it then. Selecting by code
    // sends no CBN_SELENDOK, so this does not call back into the tool bar.
    m_textOption = option;
    if (m_textOptions.m_hWnd)
        m_textOptions.SetCurSel(option);
}

LRESULT CCustomizeDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // OnInitDialog passes the message to the base itself, so it must not also fall through here,
    // or the dialog would be set up twice.
    if (message == WM_INITDIALOG)
        return OnInitDialog(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CCustomizeDialog::OnInitDialog(WPARAM wParam, LPARAM lParam)
{
    // The dialog's own set-up first (it fills the lists and answers focus).
    const LRESULT result = CWnd::WindowProc(WM_INITDIALOG, wParam, lParam);
    CRect client;
    GetClientRect(&client);
    CRect window;
    GetWindowRect(&window);
    CFont* font = GetFont();
    // Converts dialog units to pixels with the dialog's own font, so the new row scales like the
    // controls of the template.
    auto units = [this](int x, int y, int cx, int cy) {
        CRect rect(x, y, x + cx, y + cy);
        ::MapDialogRect(m_hWnd, &rect);
        return rect;
    };
    CRect label = units(4, 2, 49, 8);
    // The row starts at the old client bottom, outside the visible area until the window is
    // enlarged below; the client size must therefore be read before that.
    label.OffsetRect(client.left, client.bottom);
    m_label.Create("文字选项:", WS_CHILD | WS_VISIBLE, label, this, 0xFFFF);
    CRect combo = units(52, 0, 123, 50);
    combo.OffsetRect(client.left, client.bottom);
    m_textOptions.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, combo, this,
                         IDC_CUSTOMIZE_TEXT_OPTION);
    if (font) {
        m_label.SetFont(font, TRUE);
        m_textOptions.SetFont(font, TRUE);
    }
    for (const char* name : kTextOptionNames)
        m_textOptions.AddString(name);
    m_textOptions.SetCurSel(m_textOption);
    // The room for the new row: 24 dialog units and 3 pixels more.
    const CRect grow = units(0, 0, 0, 24);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + grow.Height() + 3, SWP_NOMOVE | SWP_NOZORDER);
    if (m_toolBar && m_toolBar->m_hWnd) {
        CString barText;
        m_toolBar->GetWindowText(barText);
        if (!barText.IsEmpty()) {
            CString title;
            GetWindowText(title);
            SetWindowText((title + " - " + barText).GetString());
        }
    }
    return result;
}

void CCustomizeDialog::OnTextOptionChosen()
{
    m_textOption = m_textOptions.GetCurSel();
    // GetCurSel gives -1 when nothing is selected; that is not passed on to the tool bar.
    if (m_toolBar && m_textOption >= 0)
        m_toolBar->SetTextOption(m_textOption, TRUE);
}

// Reads the high half first as a plain table index, then as flag bits. With a table of 10,
// 0x00050003 is image 3 at place 5. 0x2000FFFF has no image and a place beyond the table, so its
// bits make it an enabled separator. The entry is filled in even when the result is FALSE.
BOOL CCustomizeDialog::DecodeEntry(DWORD_PTR data, int tableSize, ListEntry* entry)
{
    const auto image = static_cast<int16_t>(LOWORD(data));
    const auto place = static_cast<int16_t>(HIWORD(data));
    const auto bits = static_cast<uint16_t>(place);
    *entry = ListEntry{};
    entry->image = image;
    if (place >= 0 && place < tableSize) {
        entry->tableIndex = place;
        return TRUE;
    }
    // Bit 0x4000 disables by itself, while 0x8000 does so only together with the separator bit:
    // 0xA000 is a disabled separator, but 0x8000 alone is refused.
    entry->disabled = (bits & 0x4000) || ((bits & 0x8000) && (bits & 0x2000));
    entry->separator = (bits & 0x2000) != 0;
    // Only the low byte is left for the index, and it is not checked against the table here;
    // DrawListEntry does that before using it.
    entry->tableIndex = bits & 0xFF;
    return entry->separator || entry->disabled;
}

void CCustomizeDialog::OnDrawItem(int controlId, LPDRAWITEMSTRUCT item)
{
    if (item && item->CtlType == ODT_LISTBOX && IsCustomizeList(controlId)) {
        DrawListEntry(*item);
        return;
    }
    CWnd::OnDrawItem(controlId, item);
}

void CCustomizeDialog::DrawListEntry(const DRAWITEMSTRUCT& item)
{
    // An empty list box that gets the focus asks for drawing with item -1, which has no data to
    // decode.
    if (item.itemID == static_cast<UINT>(-1) || !m_toolBar)
        return;
    const std::vector<CToolBarEx::ToolButtonInfo>& table = m_toolBar->ButtonTable();
    ListEntry entry;
    if (!DecodeEntry(item.itemData, static_cast<int>(table.size()), &entry))
        return;  // an entry naming no button of the table is not drawn
    const bool known = entry.tableIndex >= 0 && entry.tableIndex < static_cast<int>(table.size());
    CDC* dc = CDC::FromHandle(item.hDC);
    // Every way out below must restore this state, since the font, colours and background mode are
    // changed on the list's own device context.
    const int saved = dc->SaveDC();
    if (HFONT font = reinterpret_cast<HFONT>(m_toolBar->SendMessage(WM_GETFONT)))
        dc->SelectObject(CFont::FromHandle(font));
    const CSize image = CToolBarEx::GetIconOption() == 1 ? CSize(24, 24) : CSize(16, 15);
    const CRect r = item.rcItem;
    // With 16-pixel images the cell is 22 pixels wide and the text starts 27 pixels from the left
    // edge, leaving a 3-pixel margin around the image.
    CRect cell(r.left, r.top, r.left + image.cx + 6, r.bottom);
    CRect frame = cell;
    frame.DeflateRect(1, 1);
    CRect textArea(r.left + image.cx + 7, r.top, r.right, r.bottom);
    CRect text(r.left + image.cx + 11, r.top, r.right - 2, r.bottom);
    dc->FillSolidRect(&cell, RGB(255, 255, 255));
    dc->FillSolidRect(&frame, ::GetSysColor(COLOR_BTNFACE));
    Raised(dc, frame);
    // The text background stays white for a selected entry too; selection shows in the raised
    // image cell and focus in the coloured frame.
    dc->FillSolidRect(&textArea, RGB(255, 255, 255));
    if (item.itemState & ODS_FOCUS) {
        CRect focus = textArea;
        focus.DeflateRect(2, 2);
        dc->Draw3dRect(&focus, kFocusFrame, kFocusFrame);
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    // Separators end here, as they have neither an image nor a table label; a disabled one shows
    // its text without the etched line.
    if (entry.separator) {
        if (!entry.disabled) {
            // A short etched line across the middle of the image cell.
            CRect line = cell;
            line.DeflateRect(3, 3);
            const int middle = line.top + line.Height() / 2;
            line.top = middle - 1;
            line.bottom = middle + 1;
            dc->Draw3dRect(&line, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        }
        StateText(dc, "分割符", text, entry.disabled, selected);
        dc->RestoreDC(saved);
        return;
    }
    if (entry.image >= 0) {
        if (selected)
            Raised(dc, cell);
        if (CImageList* images = m_toolBar->GetToolBarCtrl().GetImageList())
            images->Draw(dc, entry.image,
                         CPoint(cell.left + (cell.Width() - image.cx) / 2, cell.top + (cell.Height() - image.cy) / 2),
                         ILD_TRANSPARENT);
    }
    if (known && (table[static_cast<size_t>(entry.tableIndex)].button.fsStyle & TBSTYLE_DROPDOWN)) {
        const int arrow = ::GetSystemMetrics(SM_CXMENUCHECK);
        const CRect whole = text;
        // Narrowed before the label is drawn, so a long text gets its ellipsis short of the arrow.
        text.right -= arrow;
        CRect arrowBox(whole.right - arrow, whole.top, whole.right, whole.bottom);
        CRect glyph(0, 0, arrow, arrowBox.Height());
        CDC memory;
        CBitmap mono;
        if (memory.CreateCompatibleDC(dc) && mono.CreateBitmap(glyph.Width(), glyph.Height(), 1, 1, nullptr)) {
            CBitmap* old = memory.SelectObject(&mono);
            memory.DrawFrameControl(&glyph, DFC_MENU, DFCS_MENUARROW);
            CBrush ink(::GetSysColor(COLOR_BTNTEXT));
            CBrush* oldBrush = dc->SelectObject(&ink);
            dc->BitBlt(arrowBox.left, arrowBox.top, glyph.Width(), glyph.Height(), &memory, 0, 0, 0xB8074A);
            // Both old objects go back before the brush and bitmap are destroyed, because GDI
            // cannot delete an object that is still selected.
            dc->SelectObject(oldBrush);
            memory.SelectObject(old);
        }
    }
    // A disabled entry whose index lies beyond the table is still drawn, with an empty label.
    const CString label = known ? table[static_cast<size_t>(entry.tableIndex)].text : CString();
    StateText(dc, label, text, entry.disabled, selected);
    dc->RestoreDC(saved);
}

void CCustomizeDialog::OnMeasureItem(int controlId, LPMEASUREITEMSTRUCT measure)
{
    if (measure && measure->CtlType == ODT_LISTBOX &&
        (controlId == IDC_CUSTOMIZE_AVAILABLE || controlId == IDC_CUSTOMIZE_CURRENT)) {
        measure->itemHeight = static_cast<UINT>(ListItemHeight());
        return;
    }
    CWnd::OnMeasureItem(controlId, measure);
}
