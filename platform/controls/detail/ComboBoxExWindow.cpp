// The extended combo box ("ComboBoxEx32"): a combo box whose items carry an
// image (from an image list), a selected image, an indent and a value. It
// holds an owner-drawn combo box child (id 1001 inside it) and draws the
// items itself; the child's notices reach the owner under the extended
// box's own id, and the CB_ messages pass to the child.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/ScrollBars.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Wraps an ordinary owner-drawn combo box and keeps, beside its strings, a parallel list of
// images, indents and values. The child holds the texts, the selection and the drop-down list;
// m_items holds the rest, and an index must mean the same item in both. The insert, delete, reset
// and item data messages are therefore handled here, while other CB_ messages go straight to
// m_combo. When the child asks for a row to be drawn, DrawItem joins the two halves.
constexpr int kChildId = 1001;
constexpr int kIndentWidth = 10;

// What the child combo box does not store for an item. -1 in an image field means none; a
// selectedImage of -1 falls back to image when drawn.
struct ExItem {
    int image = -1;
    int selectedImage = -1;
    int overlay = -1;
    int indent = 0;
    LPARAM lParam = 0;
    // The owner supplies the text when the row is drawn; the child then holds an empty string only
    // to keep the indexes in step.
    bool callbackText = false;
};

class ComboBoxExWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // The list's scroll bar belongs to the inner combo box.
            bool vertical = false;
            bool horizontal = false;
            EmbeddedScrollBars::TakeOverStyleBars(hwnd, vertical, horizontal);
            const DWORD kind = Style() & (CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST);
            // CBS_OWNERDRAWFIXED brings WM_DRAWITEM to this window, and CBS_HASSTRINGS makes the
            // child keep the texts that ItemText and GetItem read back. A box created without a
            // kind becomes CBS_DROPDOWN.
            const DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                                     CBS_AUTOHSCROLL | (kind ? kind : CBS_DROPDOWN) | (Style() & CBS_NOINTEGRALHEIGHT);
            m_combo = ::CreateWindowExA(0, WC_COMBOBOX, "", childStyle, 0, 0, cs ? cs->cx : 100, cs ? cs->cy : 200, hwnd,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChildId)), nullptr, nullptr);
            // Returning -1 from WM_CREATE makes the creation of the whole window fail.
            if (!m_combo)
                return -1;
            FitToCombo();
            return Default(message, wParam, lParam);
        }
        case WM_SETFONT:
            // The child gets the font first, since its field may change height and FitToCombo then
            // copies that height.
            if (m_combo)
                ::SendMessageA(m_combo, WM_SETFONT, wParam, lParam);
            Default(message, wParam, lParam);
            FitToCombo();
            return 0;
        case WM_SIZE:
            // Only the width is passed down; the child keeps its height. m_fitting shuts out the
            // WM_SIZE that FitToCombo causes itself.
            if (m_combo && !m_fitting) {
                RECT combo{};
                ::GetWindowRect(m_combo, &combo);
                ::SetWindowPos(m_combo, nullptr, 0, 0, LOWORD(lParam), combo.bottom - combo.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        case WM_SETFOCUS:
            // A drop-down list has no edit field, so there the combo box takes the focus.
            if (m_combo)
                ::SetFocus(Edit() ? Edit() : m_combo);
            return 0;
        case WM_ENABLE:
            if (m_combo)
                ::EnableWindow(m_combo, wParam != 0);
            return Default(message, wParam, lParam);
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            return m_combo ? ::SendMessageA(m_combo, message, wParam, lParam) : 0;
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (mis) {
                // A 13-pixel font gives 15 and a 16-pixel icon 18, so the row is 18 high.
                int height = FontHeight(Font()) + 2;
                int cx = 0;
                int cy = 0;
                if (m_images && ImageList_GetIconSize(m_images, &cx, &cy))
                    height = std::max(height, cy + 2);
                mis->itemHeight = static_cast<UINT>(height);
            }
            return TRUE;
        }
        case WM_DRAWITEM:
            DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND:
            // The owner knows this window, not the child, so the notice is sent anew with this
            // window's id; a command from elsewhere takes the default path.
            if (reinterpret_cast<HWND>(lParam) == m_combo) {
                const UINT code = HIWORD(wParam);
                if (code == CBN_EDITCHANGE)
                    m_editChanged = true;
                NotifyCommand(static_cast<int>(code));
                return 0;
            }
            return Default(message, wParam, lParam);
        case WM_NOTIFY: {
            // Notices of the inner controls go on to the owner.
            HWND parent = NotifyTarget();
            return parent ? ::SendMessageA(parent, WM_NOTIFY, wParam, lParam) : 0;
        }
        case CBEM_INSERTITEMA:
            return InsertItem(reinterpret_cast<const COMBOBOXEXITEMA*>(lParam));
        case CBEM_SETITEMA:
            return SetItem(reinterpret_cast<const COMBOBOXEXITEMA*>(lParam));
        case CBEM_GETITEMA:
            return GetItem(reinterpret_cast<COMBOBOXEXITEMA*>(lParam));
        case CB_DELETESTRING: {
            const int index = static_cast<int>(wParam);
            if (index < 0 || index >= static_cast<int>(m_items.size()))
                return CB_ERR;
            NMCOMBOBOXEXA nm{};
            nm.ceItem.mask = CBEIF_LPARAM;
            nm.ceItem.iItem = index;
            // Copied before the erase, because the owner is told only after the item is gone and
            // may need the value to free its data.
            nm.ceItem.lParam = m_items[static_cast<size_t>(index)].lParam;
            m_items.erase(m_items.begin() + index);
            const LRESULT result = ::SendMessageA(m_combo, CB_DELETESTRING, wParam, 0);
            Notify(nm.hdr, CBEN_DELETEITEM);
            return result;
        }
        case CB_RESETCONTENT:
            m_items.clear();
            return ::SendMessageA(m_combo, CB_RESETCONTENT, 0, 0);
        case CB_GETITEMDATA: {
            const int index = static_cast<int>(wParam);
            if (index < 0 || index >= static_cast<int>(m_items.size()))
                return CB_ERR;
            // The value lives in m_items; the child's own item data is not used.
            return m_items[static_cast<size_t>(index)].lParam;
        }
        case CB_SETITEMDATA: {
            const int index = static_cast<int>(wParam);
            if (index < 0 || index >= static_cast<int>(m_items.size()))
                return CB_ERR;
            m_items[static_cast<size_t>(index)].lParam = lParam;
            return TRUE;
        }
        case CB_ADDSTRING:
        case CB_INSERTSTRING: {
            COMBOBOXEXITEMA item{};
            item.mask = CBEIF_TEXT;
            // Adding is inserting at -1, which InsertItem turns into the end. Going through it
            // keeps m_items as long as the child's list.
            item.iItem = message == CB_ADDSTRING ? -1 : static_cast<INT_PTR>(static_cast<int>(wParam));
            item.pszText = reinterpret_cast<LPSTR>(lParam);
            return InsertItem(&item);
        }
        case CBEM_SETIMAGELIST: {
            HIMAGELIST old = m_images;
            m_images = reinterpret_cast<HIMAGELIST>(lParam);
            if (m_combo) {
                int cx = 0;
                int cy = 0;
                if (m_images && ImageList_GetIconSize(m_images, &cx, &cy)) {
                    // Index 0 sets the height of the list rows and -1 that of the field, so the
                    // field height may change and the window must be fitted again.
                    const int height = std::max(FontHeight(Font()) + 2, cy + 2);
                    ::SendMessageA(m_combo, CB_SETITEMHEIGHT, 0, height);
                    ::SendMessageA(m_combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
                    FitToCombo();
                }
                ::InvalidateRect(m_combo, nullptr, TRUE);
            }
            return reinterpret_cast<LRESULT>(old);
        }
        case CBEM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(m_images);
        case CBEM_GETCOMBOCONTROL:
            return reinterpret_cast<LRESULT>(m_combo);
        case CBEM_GETEDITCONTROL:
            return reinterpret_cast<LRESULT>(Edit());
        case CBEM_SETEXTENDEDSTYLE: {
            const DWORD old = m_exStyle;
            // A zero mask means all bits. With old style 0x5, mask 0x4 and value 0, only bit 0x4
            // is cleared, leaving 0x1.
            const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
            m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
            return old;
        }
        case CBEM_GETEXTENDEDSTYLE:
            return m_exStyle;
        case CBEM_HASEDITCHANGED: {
            const bool changed = m_editChanged;
            return changed ? TRUE : FALSE;
        }
        default:
            // The insert, delete, reset and item data messages were caught above; passing them on
            // here would let m_items and the child's list drift apart.
            if (message >= CB_GETEDITSEL && message <= CB_MSGMAX && m_combo)
                return ::SendMessageA(m_combo, message, wParam, lParam);
            return Default(message, wParam, lParam);
        }
    }

private:
    HWND m_combo = nullptr;
    HIMAGELIST m_images = nullptr;
    std::vector<ExItem> m_items;
    DWORD m_exStyle = 0;
    bool m_editChanged = false;
    bool m_fitting = false;

    // This 1001 is the id of the edit field inside the combo box, not kChildId, which names the
    // combo box inside this window. Null when there is no edit field.
    HWND Edit() const { return m_combo ? ::GetDlgItem(m_combo, 1001) : nullptr; }

    // The extended box is as high as the combo's field.
    void FitToCombo()
    {
        if (!m_combo)
            return;
        RECT combo{};
        ::GetWindowRect(m_combo, &combo);
        RECT self{};
        ::GetWindowRect(hwnd, &self);
        // SetWindowPos sends WM_SIZE before it returns, so the flag needs to be up only around
        // this call.
        m_fitting = true;
        ::SetWindowPos(hwnd, nullptr, 0, 0, self.right - self.left, combo.bottom - combo.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_fitting = false;
    }

    // LPSTR_TEXTCALLBACKA is a marker value, not a readable pointer, so it must be tested before
    // the text is copied.
    static std::string TextFrom(const COMBOBOXEXITEMA& item)
    {
        if (!(item.mask & CBEIF_TEXT) || !item.pszText || item.pszText == LPSTR_TEXTCALLBACKA)
            return {};
        return item.pszText;
    }

    // Copies just the fields named in the mask: on insert the others keep the ExItem defaults, on
    // a change they keep their old values.
    void Apply(ExItem& target, const COMBOBOXEXITEMA& item)
    {
        if (item.mask & CBEIF_IMAGE)
            target.image = item.iImage;
        if (item.mask & CBEIF_SELECTEDIMAGE)
            target.selectedImage = item.iSelectedImage;
        if (item.mask & CBEIF_OVERLAY)
            target.overlay = item.iOverlay;
        if (item.mask & CBEIF_INDENT)
            target.indent = item.iIndent;
        if (item.mask & CBEIF_LPARAM)
            target.lParam = item.lParam;
        if (item.mask & CBEIF_TEXT)
            target.callbackText = item.pszText == LPSTR_TEXTCALLBACKA;
    }

    LRESULT InsertItem(const COMBOBOXEXITEMA* item)
    {
        if (!item || !m_combo)
            return -1;
        const std::string text = TextFrom(*item);
        const int count = static_cast<int>(m_items.size());
        int index = static_cast<int>(item->iItem);
        // With 3 items, an index of -1 or 7 becomes 3, the end.
        if (index < 0 || index > count)
            index = count;
        // The child goes first because it can refuse; m_items is then changed at the index it
        // reports, or not at all.
        const LRESULT at = ::SendMessageA(m_combo, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
        if (at < 0)
            return -1;
        ExItem data;
        Apply(data, *item);
        m_items.insert(m_items.begin() + at, data);
        NMCOMBOBOXEXA nm{};
        nm.ceItem = *item;
        nm.ceItem.iItem = at;
        Notify(nm.hdr, CBEN_INSERTITEM);
        return at;
    }

    LRESULT SetItem(const COMBOBOXEXITEMA* item)
    {
        if (!item)
            return FALSE;
        const int index = static_cast<int>(item->iItem);
        if (index == -1) {
            // The edit field's text.
            if ((item->mask & CBEIF_TEXT) && m_combo)
                ::SetWindowTextA(m_combo, TextFrom(*item).c_str());
            return TRUE;
        }
        if (index < 0 || index >= static_cast<int>(m_items.size()))
            return FALSE;
        if (item->mask & CBEIF_TEXT) {
            // Replace the string, keeping the selection.
            const LRESULT selected = ::SendMessageA(m_combo, CB_GETCURSEL, 0, 0);
            // The messages below go straight to the child and not through Handle, so the entry in
            // m_items with its value stays and no CBEN_DELETEITEM is sent.
            const std::string text = TextFrom(*item);
            ::SendMessageA(m_combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
            ::SendMessageA(m_combo, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
            // Deleting the selected string drops the selection, so it is set again.
            if (selected == index)
                ::SendMessageA(m_combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
        Apply(m_items[static_cast<size_t>(index)], *item);
        ::InvalidateRect(m_combo, nullptr, TRUE);
        return TRUE;
    }

    LRESULT GetItem(COMBOBOXEXITEMA* item)
    {
        if (!item)
            return FALSE;
        int index = static_cast<int>(item->iItem);
        if (index == -1) {
            if ((item->mask & CBEIF_TEXT) && item->pszText && item->cchTextMax > 0)
                ::GetWindowTextA(m_combo, item->pszText, item->cchTextMax);
            return TRUE;
        }
        if (index < 0 || index >= static_cast<int>(m_items.size()))
            return FALSE;
        const ExItem& data = m_items[static_cast<size_t>(index)];
        if ((item->mask & CBEIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            const LRESULT length = ::SendMessageA(m_combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
            // One extra byte holds the terminating zero; an error length of -1 is raised to 0 and
            // gives an empty text.
            std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
            ::SendMessageA(m_combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
            // A buffer of 5 takes 4 characters: "Monday" comes back as "Mond" and a zero.
            const size_t count = std::min(std::strlen(text.c_str()), static_cast<size_t>(item->cchTextMax - 1));
            std::memcpy(item->pszText, text.data(), count);
            item->pszText[count] = '\0';
        }
        if (item->mask & CBEIF_IMAGE)
            item->iImage = data.image;
        if (item->mask & CBEIF_SELECTEDIMAGE)
            item->iSelectedImage = data.selectedImage;
        if (item->mask & CBEIF_OVERLAY)
            item->iOverlay = data.overlay;
        if (item->mask & CBEIF_INDENT)
            item->iIndent = data.indent;
        if (item->mask & CBEIF_LPARAM)
            item->lParam = data.lParam;
        return TRUE;
    }

    std::string ItemText(int index) const
    {
        if (index < 0 || index >= static_cast<int>(m_items.size()))
            return {};
        if (m_items[static_cast<size_t>(index)].callbackText) {
            NMCOMBOBOXEXA nm{};
            char buffer[260] = {};
            nm.ceItem.mask = CBEIF_TEXT;
            nm.ceItem.iItem = index;
            nm.ceItem.pszText = buffer;
            nm.ceItem.cchTextMax = sizeof buffer;
            nm.ceItem.lParam = m_items[static_cast<size_t>(index)].lParam;
            Notify(nm.hdr, CBEN_GETDISPINFOA);
            // The owner may fill the buffer or point pszText at a string of its own; either is
            // copied into the returned string before the buffer goes away.
            return nm.ceItem.pszText ? nm.ceItem.pszText : "";
        }
        const LRESULT length = ::SendMessageA(m_combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
        std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
        ::SendMessageA(m_combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        // The string was sized with room for the zero; this cuts it to the real length so that
        // DrawTextA gets no extra character.
        text.resize(std::strlen(text.c_str()));
        return text;
    }

    void DrawItem(const DRAWITEMSTRUCT* dis)
    {
        if (!dis)
            return;
        HDC hdc = dis->hDC;
        RECT rect = dis->rcItem;
        const bool selected = (dis->itemState & ODS_SELECTED) != 0;
        const bool inField = (dis->itemState & ODS_COMBOBOXEDIT) != 0;
        ::FillRect(hdc, &rect, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        // itemID is -1 when the field is drawn with nothing selected: the background is filled and
        // nothing more.
        const int index = static_cast<int>(dis->itemID);
        if (index < 0 || index >= static_cast<int>(m_items.size()))
            return;
        const ExItem& item = m_items[static_cast<size_t>(index)];
        // At indent 2 a list row starts at 0 + 2 + 20 = 22; with a 16-pixel image its text starts
        // at 22 + 16 + 3 = 41. The field ignores the indent.
        int x = rect.left + 2 + (inField || (m_exStyle & CBES_EX_NOEDITIMAGEINDENT) ? 0 : item.indent * kIndentWidth);
        const int image = selected && item.selectedImage >= 0 ? item.selectedImage : item.image;
        int cx = 0;
        int cy = 0;
        if (m_images && ImageList_GetIconSize(m_images, &cx, &cy)) {
            if (image >= 0 && !(inField && (m_exStyle & CBES_EX_NOEDITIMAGE)))
                ImageList_Draw(m_images, image, hdc, x, rect.top + (rect.bottom - rect.top - cy) / 2,
                               ILD_TRANSPARENT | (selected ? ILD_SELECTED : 0));
            // Moves even when no image was drawn, so texts line up with those of items that have
            // one.
            x += cx + 3;
        }
        // The device context belongs to the caller, so its font is put back after the text.
        HGDIOBJ old = ::SelectObject(hdc, Font());
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::string text = ItemText(index);
        RECT textRect{x, rect.top, rect.right, rect.bottom};
        ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        ::SelectObject(hdc, old);
        if ((dis->itemState & ODS_FOCUS) && !inField)
            ::DrawFocusRect(hdc, &rect);
    }
};

}  // namespace

void RegisterComboBoxExClass()
{
    RegisterControlClass(WC_COMBOBOXEXA, &ControlProc<ComboBoxExWindow>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace tidemark::controls::detail
