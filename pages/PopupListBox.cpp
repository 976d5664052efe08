/*
 * Implements two owner-drawn list boxes whose lines point to records the list itself owns.
 * CPopupListBox edits colours, fonts and options in the shared public data: a selection change in
 * a line's left box opens the matching editor, the palette answers later by message, and the pages
 * are then refreshed. In popup mode it instead sends the chosen text to the active page frame and
 * destroys itself on losing focus. CQKListBoxIndex shows captions from fixed-size byte records and
 * reports a double click to the owner of its tab strip.
 */
#include "pages/PopupListBox.h"

#include <algorithm>
#include <cstring>

#include "draw/base/PublicData.h"
#include "draw/figures/DlgSetLineStyle.h"
#include "controls/FODropColorPaletteWnd.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/gdi/DC.h"
#include "pages/PageColors.h"
#include "pages/PageFrameBase.h"
#include "pages/PymCoolTab.h"
#include "formula/engine/DragCodes.h"

namespace {

// COLORREF keeps blue in the high byte, so this is RGB(0, 125, 250), a bright blue.
constexpr COLORREF kSelectionFrame = 0xFA7D00;
constexpr int kCommandFromList = 30229;

const UINT g_popupSetColor = 1244;  // the palette's colour
const UINT g_popupNoop = 1245;      // the palette cancelled
const UINT g_popupMoreColors = 1246;
const UINT g_popupLineStyle = 1248;
// Ties the numbers used in the message map to the palette's own constants; if either side changes,
// the build stops instead of the answers going unheard.
static_assert(g_popupSetColor == WM_FO_COLORCHOSEN && g_popupMoreColors == WM_FO_MORECOLORS &&
              g_popupLineStyle == WM_FO_LINESTYLE);

// The colour box at the left of a line, by kind.
int BoxWidth(const PopupListItem& item, int aWidth)
{
    // With an 'A' 7 pixels wide, a font line gets a 70 pixel button, while an option of subKind 1
    // keeps 18 pixels whatever the font.
    switch (item.kind) {
    case PopupListItem::kFont:
    case PopupListItem::kOption:
        return item.subKind == 1 ? 18 : 10 * aWidth;
    case PopupListItem::kValue:
    case PopupListItem::kCommand:
        return 0;
    default:
        return 60;
    }
}

}  // namespace

// Windows gives the same number for the same string, so sender and receiver agree through the text
// alone. The number is known at run time only and is fetched once.
UINT PymCommDataMessage()
{
    static const UINT message = ::RegisterWindowMessageA("PYM Comm Data");
    return message;
}

UINT CompileDragDataMessage()
{
    static const UINT message = ::RegisterWindowMessageA("Compile Drag Data");
    return message;
}

IMPLEMENT_DYNAMIC(CPopupListBox, CListBox)

BEGIN_MESSAGE_MAP(CPopupListBox, CListBox)
    ON_WM_KEYDOWN()
    ON_WM_KILLFOCUS()
    ON_CONTROL_REFLECT(LBN_DBLCLK, OnDoubleClick)
    ON_CONTROL_REFLECT(LBN_SELCHANGE, OnSelChange)
    ON_MESSAGE(g_popupSetColor, OnSetColor)
    ON_MESSAGE(g_popupNoop, OnNoop)
    ON_MESSAGE(g_popupMoreColors, OnMoreColors)
    ON_MESSAGE(g_popupLineStyle, OnLineStyle)
    ON_MESSAGE(2025, OnSetAnyColor)
    ON_MESSAGE(2028, OnSetAnyColor)
    ON_MESSAGE(2029, OnSetAnyColor)
    ON_MESSAGE(2030, OnFreeAll)
END_MESSAGE_MAP()

CPopupListBox::CPopupListBox() = default;
CPopupListBox::~CPopupListBox() = default;

// Creates the window as a child of parent and then turns it into a top-level popup. The flag is
// stored after creation succeeds, so a failed call leaves it untouched. It must outlive the
// window, because PostNcDestroy writes through it.
BOOL CPopupListBox::Create(int* popupFlag, DWORD style, const RECT& rect, CWnd* parent)
{
    if (!CreateEx(WS_EX_TOPMOST, "LISTBOX", "", style | WS_CHILD, rect, parent, 0))
        return FALSE;
    int tabStop = 30;
    SendMessage(LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    m_pPopupFlag = popupFlag;
    if (m_pPopupFlag)
        *m_pPopupFlag = 1;
    ModifyStyle(WS_CHILD, WS_POPUP);
    SetParent(nullptr);
    return TRUE;
}

void CPopupListBox::PostNcDestroy()
{
    // A popup list deletes itself here, so it has to be allocated with new and must not be used
    // after DestroyWindow. The flag is cleared first, while the member holding its address still
    // exists.
    if (IsPopupMode()) {
        *m_pPopupFlag = 0;
        delete this;
    }
}

// Stores a copy of the item, or a default record for null, and makes the line's item data point to
// it. A negative result is the list box's error code.
int CPopupListBox::InsertItem(int index, const PopupListItem* item)
{
    auto record = std::make_unique<PopupListItem>(item ? *item : PopupListItem{});
    PopupListItem* raw = record.get();
    // The vector moves just the smart pointers when it grows, so raw and the pointers held by
    // other lines stay valid. Its order is that of insertion, not that of the lines.
    m_records.push_back(std::move(record));
    const int at = static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(raw)));
    if (at < 0)
        return at;
    SetItemDataPtr(at, raw);
    return at;
}

// Callers pass GetCurSel() or an itemID unchecked; both can be -1 for no line, which gives nullptr
// here.
PopupListItem* CPopupListBox::Record(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    auto* record = static_cast<PopupListItem*>(GetItemDataPtr(index));
    // GetItemDataPtr reports failure as -1, which must not be taken for an address.
    return record == reinterpret_cast<PopupListItem*>(-1) ? nullptr : record;
}

void CPopupListBox::DeleteItem(int index)
{
    // The record is looked up before the line goes, since the index then belongs to the next line.
    // It is freed last, so no line points to freed memory. A bad index gives null, which matches
    // no owned record.
    PopupListItem* record = Record(index);
    DeleteString(static_cast<UINT>(index));
    std::erase_if(m_records, [record](const auto& owned) { return owned.get() == record; });
}

void CPopupListBox::FreeAllItems()
{
    // The lines themselves stay, but with null data, so Record returns nullptr for them and
    // DrawItem skips them. Clearing the pointers has to come before the records are freed.
    for (int i = 0; i < GetCount(); ++i)
        SetItemDataPtr(i, nullptr);
    m_records.clear();
}

LRESULT CPopupListBox::OnFreeAll(WPARAM, LPARAM)
{
    FreeAllItems();
    return 0;
}

// Cancelling needs no undo, because a colour is written only when one of the colour messages
// arrives.
LRESULT CPopupListBox::OnNoop(WPARAM, LPARAM) { return 1; }

// Sets the colour of the selected line in its record and in the shared colour item, then repaints
// the line and the pages. Returns 0 without a selected record. With colourItemsOnly, a line of
// another kind is left alone but still answers 1.
LRESULT CPopupListBox::SetSelectedColor(COLORREF color, bool colourItemsOnly)
{
    const int selected = GetCurSel();
    PopupListItem* record = Record(selected);
    if (!record)
        return 0;
    if (colourItemsOnly && record->kind != PopupListItem::kColor)
        return 1;
    record->state = static_cast<int32_t>(color);
    // Just the low 16 bits of the id select the colour item: 0x00020005 looks up 5. An unknown
    // number leaves the change in the record alone.
    if (CColorItem* item = GetPublicData()->GetColorItem(record->id & 0xFFFF))
        item->m_crColor = color;
    CRect line;
    GetItemRect(selected, &line);
    InvalidateRect(&line);
    RefreshPages();
    return 1;
}

LRESULT CPopupListBox::OnSetColor(WPARAM wParam, LPARAM) { return SetSelectedColor(static_cast<COLORREF>(wParam), true); }

// Unlike OnSetColor, this recolours a line of whatever kind is selected, and it answers 1 even
// when nothing is.
LRESULT CPopupListBox::OnSetAnyColor(WPARAM wParam, LPARAM)
{
    SetSelectedColor(static_cast<COLORREF>(wParam), false);
    return 1;
}

void CPopupListBox::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const int selected = GetCurSel();
    PopupListItem* record = Record(selected);
    if (!record) {
        CListBox::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    // In popup mode Enter picks the line and other keys are swallowed, the arrows included.
    if (IsPopupMode()) {
        if (nChar == VK_RETURN)
            OnDoubleClick();
        return;
    }
    if (record->kind != PopupListItem::kValue && record->kind != PopupListItem::kCommand) {
        CListBox::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    // Enter on a command line sends the command to the active page's view; on a value line it
    // hands the record's id to the parent. A value line with id 0 does nothing.
    if (nChar == VK_RETURN) {
        if (record->kind == PopupListItem::kCommand) {
            if (CPageFrameBase* frame = GetActivePageFrame(); frame && frame->GetActiveView())
                frame->GetActiveView()->SendMessage(WM_COMMAND, kCommandFromList, 0);
        } else if (record->id != 0 && GetParent()) {
            GetParent()->SendMessage(PymCommDataMessage(), reinterpret_cast<WPARAM>(this), record->id);
        }
        return;
    }
    if (nChar == VK_UP || nChar == VK_DOWN) {
        CListBox::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    // Remaining keys on value and command lines go to the active page's view, so typing there
    // works while the list has the focus. The view gets a fixed lParam, not the original repeat
    // count and flags.
    if (CPageFrameBase* frame = GetActivePageFrame(); frame && frame->GetActiveView())
        frame->GetActiveView()->SendMessage(WM_KEYDOWN, nChar, static_cast<LPARAM>(0xFFFF0000u));
}

void CPopupListBox::OnKillFocus(CWnd* pNewWnd)
{
    // The base class runs first, because in popup mode DestroyWindow ends in PostNcDestroy, which
    // deletes this object. Nothing may touch members after it.
    CListBox::OnKillFocus(pNewWnd);
    if (IsPopupMode())
        DestroyWindow();
}

void CPopupListBox::OnDoubleClick()
{
    if (!IsPopupMode()) {
        // Outside popup mode a double click is treated as Enter. OnKeyDown calls back here in
        // popup mode alone, so the two cannot call each other endlessly.
        SendMessage(WM_KEYDOWN, VK_RETURN, 0);
        return;
    }
    const int selected = GetCurSel();
    PopupListItem* record = Record(selected);
    CPageFrameBase* frame = GetActivePageFrame();
    if (record && frame) {
        // The text is copied because the receiver may take the focus, which destroys a popup list
        // together with its records while the message is still being handled.
        const CString text = record->text;
        tidemark::window::SendPayload<drag::FavoritesName>(frame->m_hWnd, CompileDragDataMessage(), &text);
    }
}

void CPopupListBox::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    CClientDC dc(this);
    // One control id is measured with a public font, the others with their own font; if there is
    // none, the DC's default font counts.
    CFont* font = GetDlgCtrlID() == 10136 ? PublicFont(2009) : GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    TEXTMETRICA metrics{};
    dc.GetTextMetrics(&metrics);
    if (old)
        dc.SelectObject(old);
    item->itemHeight = static_cast<UINT>(metrics.tmHeight + metrics.tmExternalLeading);
}

// Orders lines by the signed state value, not by their text. Comparing instead of subtracting
// avoids overflow for values far apart, and a missing record counts as equal.
int CPopupListBox::CompareItem(LPCOMPAREITEMSTRUCT item)
{
    const auto* a = reinterpret_cast<const PopupListItem*>(item->itemData1);
    const auto* b = reinterpret_cast<const PopupListItem*>(item->itemData2);
    if (!a || !b)
        return 0;
    return a->state > b->state ? 1 : (a->state < b->state ? -1 : 0);
}

void CPopupListBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    // An empty list box that has the focus asks for item -1, which Record turns into nullptr.
    const PopupListItem* record = Record(static_cast<int>(item->itemID));
    if (!record || GetCount() < 1)
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect line(item->rcItem);
    const int aWidth = std::max(1, static_cast<int>(dc->GetTextExtent("A", 1).cx));
    CRect box = line;
    box.right = box.left + BoxWidth(*record, aWidth);
    box.DeflateRect(1, 1);
    dc->SetBkMode(TRANSPARENT);
    if (record->kind != PopupListItem::kValue && record->kind != PopupListItem::kCommand) {
        if (record->kind == PopupListItem::kFont || (record->kind == PopupListItem::kOption && record->subKind != 1)) {
            dc->DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT);
            dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
            dc->DrawText(record->kind == PopupListItem::kFont ? "字体设置" : "设置", &box,
                         DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else if (record->kind != PopupListItem::kOption) {
            dc->FillSolidRect(&box, static_cast<COLORREF>(record->state));
            dc->DrawEdge(&box, EDGE_RAISED, BF_RECT);
        }
    }
    const bool informative = record->kind == PopupListItem::kCommand || (record->kind == PopupListItem::kValue && record->id);
    dc->SetTextColor(informative ? PublicColor(PageColorIds::kInfoText, RGB(0, 0, 0)) : RGB(0, 0, 0));
    // Text starts one pixel past the box width, as the box was deflated by 1 and 2 is added. A 60
    // pixel colour box ends at left + 59 and its text starts at left + 61; a line without a box
    // starts at left + 1.
    CRect text(box.right + 2, line.top, line.right, line.bottom);
    dc->DrawText(record->text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // The background is not filled here, so the selection is just a frame. When a line loses the
    // selection, the same frame is drawn again in the background colour to wipe it out.
    if (selected && (item->itemAction & (ODA_SELECT | ODA_DRAWENTIRE))) {
        dc->Draw3dRect(&line, kSelectionFrame, kSelectionFrame);
    } else if (!selected && (item->itemAction & ODA_SELECT)) {
        const COLORREF erase = (record->kind == PopupListItem::kValue || record->kind == PopupListItem::kCommand)
                                   ? PublicColor(PageColorIds::kInfoBackground, RGB(255, 255, 255))
                                   : RGB(255, 255, 255);
        dc->Draw3dRect(&line, erase, erase);
    }
}

IMPLEMENT_DYNAMIC(CQKListBoxIndex, CListBox)

BEGIN_MESSAGE_MAP(CQKListBoxIndex, CListBox)
    ON_WM_KEYDOWN()
    ON_CONTROL_REFLECT(LBN_DBLCLK, OnDoubleClick)
END_MESSAGE_MAP()

int CQKListBoxIndex::AddItem(const uint8_t* record)
{
    // The record must hold kRecordSize bytes. Without one the copy stays all zero, which gives an
    // empty caption.
    auto copy = std::make_unique<std::array<uint8_t, kRecordSize>>();
    if (record)
        std::memcpy(copy->data(), record, kRecordSize);
    const int index = static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(copy->data())));
    // The copy is kept only once the list has taken the line; on failure it is freed on return and
    // the error code goes to the caller.
    if (index >= 0) {
        SetItemDataPtr(index, copy->data());
        m_records.push_back(std::move(copy));
    }
    return index;
}

void CQKListBoxIndex::ResetContent()
{
    // The lines go before the records they point to.
    CListBox::ResetContent();
    m_records.clear();
}

CString CQKListBoxIndex::Caption(int index) const
{
    const auto* record = static_cast<const uint8_t*>(GetItemDataPtr(index));
    if (!record || record == reinterpret_cast<const uint8_t*>(-1))
        return CString();
    const char* text = reinterpret_cast<const char*>(record + kCaptionOffset);
    // The caption may fill the record to its last byte without a terminator, so the search for its
    // end is limited to the bytes left after kCaptionOffset.
    return CString(std::string(text, strnlen(text, kRecordSize - kCaptionOffset)).c_str());
}

void CQKListBoxIndex::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    CClientDC dc(this);
    CFont* font = PublicFont(2009);
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    TEXTMETRICA metrics{};
    dc.GetTextMetrics(&metrics);
    if (old)
        dc.SelectObject(old);
    // Counting the external leading four times spaces these lines wider than in CPopupListBox:
    // height 16 with leading 1 gives 20 instead of 17.
    item->itemHeight = static_cast<UINT>(metrics.tmHeight + 4 * metrics.tmExternalLeading);
}

void CQKListBoxIndex::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (GetCount() < 1 || static_cast<int>(item->itemID) < 0)
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect line(item->rcItem);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // The whole line is filled on each draw, so a lost selection needs no separate erasing.
    dc->FillSolidRect(&line, selected ? PublicColor(PageColorIds::kHighlightBackground, RGB(0, 0, 128))
                                      : PublicColor(PageColorIds::kInfoBackground, RGB(255, 255, 255)));
    CFont* font = PublicFont(2009);
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(selected ? RGB(255, 255, 255) : PublicColor(PageColorIds::kInfoText, RGB(0, 0, 0)));
    CRect text = line;
    text.left += 2;
    dc->DrawText(Caption(static_cast<int>(item->itemID)), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (selected)
        dc->DrawFocusRect(&line);
    // The public font must be out of the DC before the DC goes back to the list box.
    if (old)
        dc->SelectObject(old);
}

void CQKListBoxIndex::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // With a line selected, Enter and Escape stop here and do not reach the list box's default
    // handling.
    if ((nChar == VK_RETURN || nChar == VK_ESCAPE) && GetCurSel() >= 0)
        return;
    CListBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CQKListBoxIndex::OnDoubleClick()
{
    CWnd* strip = GetParent();
    CWnd* owner = strip ? strip->GetParent() : nullptr;
    if (!owner)
        return;
    // The list sits in the tab strip, and the strip's parent gets the same message as for a tab
    // change, with the selected line as wParam. The strip pointer is null if the parent is not a
    // CPymCoolTab. SendMessage returns after handling, so the local struct lives long enough.
    CoolTabNotify notify{-1, DYNAMIC_DOWNCAST(CPymCoolTab, strip)};
    owner->SendMessage(CoolTabChangeMessage(), static_cast<WPARAM>(GetCurSel()), reinterpret_cast<LPARAM>(&notify));
}

// Gives the width of the clickable zone at the left of a line. Value and command lines draw no box
// but still get six 'A' widths, 42 pixels for an 'A' of 7, so that a command can be started by a
// click there.
int CPopupListBox::LeftBoxWidth(const PopupListItem& item)
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetFont());
    const int aWidth = dc.GetTextExtent("A", 1).cx;
    dc.SelectObject(old);
    if (item.kind == PopupListItem::kValue || item.kind == PopupListItem::kCommand)
        return 6 * aWidth;
    return BoxWidth(item, aWidth);
}

void CPopupListBox::RefreshPages() { RefreshAllPages(); }

void CPopupListBox::OpenPalette(const PopupListItem& record, const CRect& box)
{
    // The previous palette is closed first, so one at most is open per list.
    m_palette.reset();
    CColorItem* colour = GetPublicData()->GetColorItem(record.id & 0xFFFF);
    auto palette = std::make_unique<CFODropColorPaletteWnd>();
    constexpr DWORD kPopupBelow = 0x90000001;  // WS_POPUP | WS_VISIBLE, below the box
    if (!palette->Create(kPopupBelow, box, this, colour ? colour->m_crColor : static_cast<COLORREF>(record.state), 300,
                         200, 0))
        return;
    // The line style row appears just for colour items with a pen style of 0 or more. The palette
    // then moves into the member, since it has to live on after this call until the user answers.
    palette->ShowLineStyleRow(colour && colour->m_nPenStyle >= 0, TRUE);
    m_palette = std::move(palette);
}

// Opens the full colour dialog for a colour line, starting from the shared colour or, without a
// colour item, from the record's own.
LRESULT CPopupListBox::OnMoreColors(WPARAM, LPARAM)
{
    PopupListItem* record = Record(GetCurSel());
    if (!record || record->kind != PopupListItem::kColor)
        return 0;
    CColorItem* colour = GetPublicData()->GetColorItem(record->id & 0xFFFF);
    CColorDialog dialog(colour ? colour->m_crColor : static_cast<COLORREF>(record->state), CC_FULLOPEN, this);
    if (dialog.DoModal() == IDOK) {
        SetSelectedColor(dialog.GetColor(), false);
        RefreshPages();
    }
    return 1;
}

LRESULT CPopupListBox::OnLineStyle(WPARAM, LPARAM)
{
    const int selected = GetCurSel();
    PopupListItem* record = Record(selected);
    if (!record || record->kind != PopupListItem::kColor)
        return 0;
    // The dialog receives the shared colour item itself; this method writes nothing and merely
    // repaints after OK.
    CDlgSetLineStyle dialog(GetPublicData()->GetColorItem(record->id & 0xFFFF), this);
    if (dialog.DoModal() == IDOK) {
        CRect line;
        GetItemRect(selected, &line);
        InvalidateRect(&line);
        RefreshPages();
    }
    return 1;
}

void CPopupListBox::OnSelChange()
{
    const int selected = GetCurSel();
    PopupListItem* record = Record(selected);
    if (!record)
        return;
    // The parent hears of each selected record, wherever the click fell. Here 2025 carries a
    // record pointer, whereas this list's own handler for 2025 takes a colour.
    if (CWnd* parent = GetParent())
        parent->SendMessage(2025, reinterpret_cast<WPARAM>(record), 0);
    // What the click edits depends on whether it fell in the line's left box.
    CRect line;
    GetItemRect(selected, &line);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // GetItemRect works in client coordinates, the cursor position in screen coordinates.
    ScreenToClient(&cursor);
    // On a colour line starting at 0, a click at x = 59 edits and one at 60 merely selects. A
    // selection moved by keys also ends here, unless the cursor happens to rest on the line's left
    // box.
    if (!line.PtInRect(cursor) || cursor.x >= line.left + LeftBoxWidth(*record))
        return;
    CPublicData* data = GetPublicData();
    bool confirmed = false;
    switch (record->kind) {
    case PopupListItem::kFont:
        if (CFontItem* font = data->GetFontItem(record->id & 0xFFFF)) {
            LOGFONT initial{};
            if (font->GetFont())
                font->GetFont()->GetLogFont(&initial);
            CFontDialog dialog(&initial, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
            if (dialog.DoModal() == IDOK) {
                LOGFONT chosen{};
                dialog.GetCurrentFont(&chosen);
                // The new font is handed to the font item only if it could be created; otherwise
                // the smart pointer frees it and the item keeps its old font.
                auto replacement = std::make_unique<CFont>();
                if (replacement->CreateFontIndirect(&chosen))
                    font->SetFont(replacement.release());
                record->text.Format(" %s ( %s,%i. ) ", font->m_strName.GetString(), chosen.lfFaceName,
                                    static_cast<int>(chosen.lfHeight));
                confirmed = true;
            }
        }
        break;
    case PopupListItem::kOption:
        if (record->subKind == 1) {
            // The option's bit of the display word; the line shows it checked
            // while it is set.
            uint32_t bit = 0;
            // The id's low 16 bits are compared as a signed number, so 0xFFFF matches an option
            // with id -1. If no option matches, bit stays 0 and nothing is switched.
            for (const auto& option : data->GetOptionList())
                if (option && option->m_nId == static_cast<int16_t>(record->id & 0xFFFF))
                    bit = option->m_dwKey;
            if (!bit)
                break;
            if (data->TestOption(bit))
                data->ClearStyleFlags(bit, 0);
            else
                data->SetStyleFlags(bit, 0);
            // The state is read back after the switch, so the record holds what the shared data
            // says: the option's bit while set, else 0.
            record->state = data->TestOption(bit) ? static_cast<int32_t>(bit) : 0;
            confirmed = true;
        }
        break;
    case PopupListItem::kCommand:
        if (CPageFrameBase* frame = GetActivePageFrame(); frame && frame->GetActiveView())
            frame->GetActiveView()->SendMessage(WM_COMMAND, kCommandFromList, 0);
        return;
    case PopupListItem::kValue:
    case PopupListItem::kInert:
        return;
    default: {
        // A colour: the drop palette at the line's box; its answer comes
        // back as a posted message.
        CRect box = line;
        box.right = box.left + LeftBoxWidth(*record);
        // The palette is a popup window and is placed in screen coordinates.
        ClientToScreen(&box);
        OpenPalette(*record, box);
        break;
    }
    }
    InvalidateRect(&line);
    // A colour line does not count as confirmed, because its palette has only just opened;
    // SetSelectedColor refreshes the pages once the answer comes.
    if (confirmed)
        RefreshPages();
}
