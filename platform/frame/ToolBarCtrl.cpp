// The tool bar control ("ToolbarWindow32") and CToolBarCtrl over it.

#include "platform/frame/ToolBarCtrl.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Registry.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/detail/ToolBarLayout.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"

namespace tidemark::frame::detail {
namespace {

// Default gap for a separator whose iBitmap gives no width of its own. Layout also uses it as the
// height of any separator when the bar is vertical.
constexpr int kSeparatorWidth = 8;
// Extra width added to a button that draws a drop-down arrow. ButtonSize, Paint and the click test
// in WM_LBUTTONDOWN all measure the arrow part with it, so what is drawn and what reacts agree
// only while they share this value.
constexpr int kDropArrowWidth = 13;
constexpr int kTextPadding = 6;
// Pixels of this colour in an added strip become transparent when AddImages puts the strip into
// the image list.
constexpr COLORREF kStripMask = RGB(192, 192, 192);

// One button as the control keeps it: the caller's TBBUTTON plus what that structure has no room
// for. The rect is filled by Layout and means nothing while the bar is dirty.
struct Button {
    TBBUTTON tb{};
    std::string text;  // a label set through TB_SETBUTTONINFO (else iString names one)
    int cx = 0;        // width set through TB_SETBUTTONINFO (0: computed)
    RECT rect{};
};

// The state of one tool bar window, created at WM_NCCREATE and dropped at WM_NCDESTROY.
// ToolbarProc changes it on each message, Layout turns the buttons into rectangles, and Paint and
// HitButton read those rectangles. hot and pressed are positions in buttons, not command ids, so
// they lose their meaning when buttons are removed or reordered.
struct Toolbar {
    HWND hWnd = nullptr;
    HWND notify = nullptr;  // TB_SETPARENT; null: the parent window
    std::vector<Button> buttons;
    // Shared labels added by TB_ADDSTRING. A button refers to one by its position in iString, so
    // entries are only appended.
    std::vector<std::string> strings;
    SIZE bitmapSize{16, 15};
    SIZE buttonSize{23, 22};
    // The one image list the control owns and destroys. The three below may belong to the caller
    // and are left alone at the end, except that images can point at this same list.
    HIMAGELIST ownImages = nullptr;  // made from TB_ADDBITMAP strips
    HIMAGELIST images = nullptr;
    HIMAGELIST hotImages = nullptr;
    HIMAGELIST disabledImages = nullptr;
    DWORD exStyle = 0;
    int maxTextRows = 1;
    int hot = -1;
    int pressed = -1;
    // Set while a drop-down is open. Paint then does not draw the button sunken, although pressed
    // names it.
    bool pressedArrow = false;
    // True from a normal press until the release or the loss of capture. It tells WM_LBUTTONUP
    // that a press of ours is in progress and keeps the hot button from being cleared by
    // WM_MOUSELEAVE.
    bool tracking = false;
    POINT origin{0, 0};
    int wrapWidth = -1;  // -1: the window's width when wrapable, else one row
    bool vertical = false;
    int indent = 0;
    // Set when a change may move buttons. The rectangles are worked out again only when someone
    // next needs them, so a run of changes costs one layout.
    bool dirty = true;
};

// Maps each window to its state. The map holds pointers rather than the structures themselves, so
// a Toolbar& held through a notification stays valid when other tool bars are created or destroyed
// in the meantime.
std::map<HWND, std::unique_ptr<Toolbar>>& Bars()
{
    static std::map<HWND, std::unique_ptr<Toolbar>> bars;
    return bars;
}

// Null before WM_NCCREATE and after WM_NCDESTROY. Code that has sent a notification can call it
// again to learn whether the window survived.
Toolbar* Find(HWND hWnd)
{
    auto it = Bars().find(hWnd);
    return it == Bars().end() ? nullptr : it->second.get();
}

// The style is read from the window each time and not cached, so a change made with SetWindowLong
// is seen at the next use.
DWORD Style(const Toolbar& t) { return static_cast<DWORD>(::GetWindowLongA(t.hWnd, GWL_STYLE)); }
// The window that receives WM_NOTIFY and WM_COMMAND: the one set through TB_SETPARENT, else the
// parent.
HWND Target(const Toolbar& t) { return t.notify ? t.notify : ::GetParent(t.hWnd); }

bool IsSeparator(const Button& b) { return b.tb.fsStyle & TBSTYLE_SEP; }
bool IsHidden(const Button& b) { return b.tb.fsState & TBSTATE_HIDDEN; }
// Takes both the button's own drop-down style and the bar's extended style. With the button style
// alone there is no arrow, and a click anywhere on the button opens the menu.
bool HasArrow(const Toolbar& t, const Button& b)
{
    return (b.tb.fsStyle & BTNS_DROPDOWN) && (t.exStyle & TBSTYLE_EX_DRAWDDARROWS);
}

// The button's own text wins over the shared string. An iString out of range, such as the -1
// stored when a text pointer was passed in, gives an empty label. Setting an empty own text
// therefore brings the shared string back.
std::string Label(const Toolbar& t, const Button& b)
{
    if (!b.text.empty())
        return b.text;
    if (b.tb.iString >= 0 && b.tb.iString < static_cast<INT_PTR>(t.strings.size()))
        return t.strings[static_cast<size_t>(b.tb.iString)];
    return {};
}

// Whether labels show for the button: below the images, or (list style)
// to the right of those that ask for it.
bool ShowsLabel(const Toolbar& t, const Button& b)
{
    // A maximum of 0 text rows hides the labels on the whole bar; any positive count shows a
    // single line.
    if (t.maxTextRows <= 0 || Label(t, b).empty())
        return false;
    // In list style each label shows, unless the bar mixes buttons; then only those with
    // BTNS_SHOWTEXT show theirs.
    if (Style(t) & TBSTYLE_LIST)
        return !(t.exStyle & TBSTYLE_EX_MIXEDBUTTONS) || (b.tb.fsStyle & BTNS_SHOWTEXT);
    return true;
}

// A stock font, shared by the system, so it is never deleted. TextSize and Paint must use the same
// one or labels would not fit the width computed for them.
HFONT Font() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

// Measures with the font that Paint draws with. An empty text is measured as a blank, so its
// height is still the line height while the width comes back as 0.
SIZE TextSize(HWND hWnd, const std::string& text)
{
    HDC dc = ::GetDC(hWnd);
    // The former font goes back into the DC before the DC is released, as GDI expects.
    HGDIOBJ old = ::SelectObject(dc, Font());
    RECT r{0, 0, 0, 0};
    ::DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT);
    ::SelectObject(dc, old);
    ::ReleaseDC(hWnd, dc);
    return SIZE{text.empty() ? 0 : r.right - r.left, r.bottom - r.top};
}

// Tells whether one label or more sits under an image. ButtonSize then makes the other buttons as
// tall as the labelled ones, so a row has an even height. List style puts labels beside the image
// and needs no extra height.
bool AnyLabelBelow(const Toolbar& t)
{
    if (Style(t) & TBSTYLE_LIST)
        return false;
    return std::any_of(t.buttons.begin(), t.buttons.end(), [&](const Button& b) { return ShowsLabel(t, b); });
}

// A button's size before placing.
SIZE ButtonSize(const Toolbar& t, const Button& b)
{
    // For a separator iBitmap is a width, not an image index: 20 gives a gap of 20 pixels, and 0
    // or less gives the default 8.
    if (IsSeparator(b))
        return SIZE{b.tb.iBitmap > 0 ? b.tb.iBitmap : kSeparatorWidth, t.buttonSize.cy};
    SIZE size = t.buttonSize;
    const bool list = Style(t) & TBSTYLE_LIST;
    if (ShowsLabel(t, b)) {
        const SIZE text = TextSize(t.hWnd, Label(t, b));
        if (list) {
            // Image, text, paddings and borders: a 16 pixel image with a 30 pixel label takes 16 +
            // 30 + 9 + 4 = 59. The button size set for the bar does not count here.
            size.cx = t.bitmapSize.cx + text.cx + 3 * kTextPadding / 2 + 4;
        } else {
            // A label can widen the button but not narrow it: with a button width of 23, a 12
            // pixel label keeps 23 and a 40 pixel one gives 46.
            size.cx = std::max<LONG>(size.cx, text.cx + kTextPadding);
        }
    }
    // Any label below the images raises each non-separator button, labelled or not: 15 for the
    // image, 13 for the text line and 8 for margins make 36.
    if (!list && AnyLabelBelow(t))
        size.cy = t.bitmapSize.cy + TextSize(t.hWnd, "A").cy + 8;
    // A width set by the caller replaces the computed one, even when it is too narrow for the
    // label. The arrow comes on top of it afterwards, so 50 with an arrow takes 50 + 13 = 63.
    if (b.cx > 0)
        size.cx = b.cx;
    if (HasArrow(t, b))
        size.cx += kDropArrowWidth;
    return size;
}

// Places the buttons in rows; the size they take.
SIZE Layout(Toolbar& t, int wrapWidth, bool vertical)
{
    // Each row starts at the origin plus the indent, while the wrap limit and the returned size
    // are measured from the origin alone. The indent therefore uses up part of the width.
    int x = t.origin.x + t.indent;
    int y = t.origin.y;
    int rowHeight = 0;
    SIZE total{0, 0};
    for (size_t i = 0; i < t.buttons.size(); ++i) {
        Button& b = t.buttons[i];
        // A hidden button gets an empty rectangle and takes no room. Its TBSTATE_WRAP is passed
        // over as well, so hiding the last button of a row joins that row to the next.
        if (IsHidden(b)) {
            b.rect = RECT{0, 0, 0, 0};
            continue;
        }
        SIZE size = ButtonSize(t, b);
        // In a vertical bar a separator lies across it: the width of a button and 8 pixels high,
        // whatever width iBitmap asks for.
        if (vertical && IsSeparator(b))
            size = SIZE{t.buttonSize.cx, kSeparatorWidth};
        // The first button of a row never wraps, even when it is wider than the limit; otherwise
        // it would move down without end. With 23 pixel buttons and a limit of 50, two end at 46,
        // and the third would reach 69, so it opens a new row.
        const bool wrapHere = x > t.origin.x + t.indent && wrapWidth > 0 && x + size.cx > t.origin.x + wrapWidth;
        if (vertical || wrapHere) {
            // Nothing to end when the row is still empty, as for the very first button or right
            // after one with TBSTATE_WRAP. Without this test such a place would add a second
            // break.
            if (x > t.origin.x + t.indent) {
                x = t.origin.x + t.indent;
                y += rowHeight;
                rowHeight = 0;
            }
        }
        b.rect = RECT{x, y, x + size.cx, y + size.cy};
        x += size.cx;
        rowHeight = std::max<int>(rowHeight, size.cy);
        // The largest right and bottom edges so far, so the result covers the widest row. In the
        // example of three 23 by 22 buttons wrapped at 50 the result is 46 by 44.
        total.cx = std::max<LONG>(total.cx, x - t.origin.x);
        total.cy = std::max<LONG>(total.cy, y + size.cy - t.origin.y);
        // A button that ends its row makes the next one start a new row.
        if (!vertical && (b.tb.fsState & TBSTATE_WRAP)) {
            x = t.origin.x + t.indent;
            y += rowHeight;
            rowHeight = 0;
        }
    }
    // The rectangles now match the arguments of this call. A caller that only wanted to measure
    // has to lay the buttons out again with the bar's real settings, as TB_GETMAXSIZE does.
    t.dirty = false;
    return total;
}

// Lays out with the settings the bar keeps. A stored wrap width of 0 or more is used as it is;
// only -1 with the wrapable style falls back to the present client width, which is why WM_SIZE
// marks such a bar dirty.
void Relayout(Toolbar& t)
{
    int wrap = t.wrapWidth;
    if (wrap < 0 && (Style(t) & TBSTYLE_WRAPABLE)) {
        RECT client{};
        ::GetClientRect(t.hWnd, &client);
        wrap = client.right - client.left;
    }
    Layout(t, wrap, t.vertical);
}

// Position of the first button with this command, or -1. Separators are skipped because they
// commonly share id 0 and would answer for a real button; as a result, the messages that address a
// button by command cannot reach a separator.
int IndexOfCommand(const Toolbar& t, int id)
{
    for (size_t i = 0; i < t.buttons.size(); ++i)
        if (t.buttons[i].tb.idCommand == id && !IsSeparator(t.buttons[i]))
            return static_cast<int>(i);
    return -1;
}

// Needs a current layout, so callers first lay out a dirty bar. PtInRect leaves out the right and
// bottom edges: of two neighbours meeting at x = 23, only the right one is hit there. Separators
// and disabled buttons are reported too, and the caller sorts them out.
int HitButton(const Toolbar& t, POINT pt)
{
    for (size_t i = 0; i < t.buttons.size(); ++i) {
        const Button& b = t.buttons[i];
        if (!IsHidden(b) && ::PtInRect(&b.rect, pt))
            return static_cast<int>(i);
    }
    return -1;
}

// Sends synchronously, so the receiver may add, remove or change buttons, or destroy the bar,
// before this returns. References into t.buttons must not be relied on across the call.
LRESULT Notify(Toolbar& t, NMHDR& header)
{
    header.hwndFrom = t.hWnd;
    header.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(t.hWnd));
    return ::SendMessageA(Target(t), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// Fills iItem with the command id of the button at index. An index outside the bar is passed on as
// it is: inserting at the end of a bar of 4 buttons sends 4, with an empty tbButton.
LRESULT NotifyButton(Toolbar& t, UINT code, int index, TBBUTTON* button = nullptr, RECT* rect = nullptr)
{
    NMTOOLBARA nm{};
    nm.hdr.code = code;
    nm.iItem = index >= 0 && index < static_cast<int>(t.buttons.size())
                   ? t.buttons[static_cast<size_t>(index)].tb.idCommand
                   : index;
    if (button)
        nm.tbButton = *button;
    else if (index >= 0 && index < static_cast<int>(t.buttons.size()))
        nm.tbButton = t.buttons[static_cast<size_t>(index)].tb;
    if (rect)
        nm.rcButton = *rect;
    return Notify(t, nm.hdr);
}

// For changes that can alter sizes or positions. It only marks the layout as stale; Paint, the
// mouse messages and the rectangle queries bring it up to date.
void Invalidate(Toolbar& t)
{
    t.dirty = true;
    ::InvalidateRect(t.hWnd, nullptr, TRUE);
}

void AddImages(Toolbar& t, HBITMAP bitmap)
{
    if (!bitmap)
        return;
    // The list takes its image size from bitmapSize at the first strip. A later size change must
    // drop the list, which TB_SETBITMAPSIZE does. ImageList_AddMasked cuts the strip by that
    // width, so 64 pixels at 16 each give 4 images.
    if (!t.ownImages) {
        t.ownImages = ::ImageList_Create(t.bitmapSize.cx, t.bitmapSize.cy, ILC_COLOR32 | ILC_MASK, 8, 8);
        // An image list the caller has already set stays in use; the strips then collect in the
        // control's own list without being shown.
        if (!t.images)
            t.images = t.ownImages;
    }
    ::ImageList_AddMasked(t.ownImages, bitmap, kStripMask);
}

void Paint(Toolbar& t, HDC dc)
{
    // A layout made stale since the last paint is redone first, because the loop below draws at
    // the stored rectangles.
    if (t.dirty)
        Relayout(t);
    RECT client{};
    ::GetClientRect(t.hWnd, &client);
    const bool flat = Style(t) & TBSTYLE_FLAT;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    HGDIOBJ oldFont = ::SelectObject(dc, Font());
    ::SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < t.buttons.size(); ++i) {
        const Button& b = t.buttons[i];
        if (IsHidden(b))
            continue;
        RECT r = b.rect;
        if (IsSeparator(b)) {
            // Only a separator without a command id on a flat bar gets a visible line. The others
            // stay as an empty gap.
            if (b.tb.idCommand == 0 && flat) {
                if (t.vertical) {
                    // A one pixel dark line with a light one right after it looks like a groove.
                    // For a separator from y = 40 to 48 the dark line takes row 43 and the light
                    // one row 44.
                    const int y = (r.top + r.bottom) / 2;
                    RECT line{r.left + 2, y - 1, r.right - 2, y};
                    ::SetBkColor(dc, shadow);
                    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
                    RECT lit{line.left, y, line.right, y + 1};
                    ::SetBkColor(dc, light);
                    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &lit, nullptr, 0, nullptr);
                } else {
                    const int x = (r.left + r.right) / 2;
                    RECT line{x - 1, r.top + 2, x, r.bottom - 2};
                    ::SetBkColor(dc, shadow);
                    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
                    RECT lit{x, line.top, x + 1, line.bottom};
                    ::SetBkColor(dc, light);
                    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &lit, nullptr, 0, nullptr);
                }
            }
            continue;
        }
        const bool enabled = b.tb.fsState & TBSTATE_ENABLED;
        const bool checked = b.tb.fsState & TBSTATE_CHECKED;
        // Sunken either because the program set TBSTATE_PRESSED or because the mouse holds the
        // button down. A press that opened a menu does not count.
        const bool pressed = (b.tb.fsState & TBSTATE_PRESSED) || (static_cast<int>(i) == t.pressed && !t.pressedArrow);
        // A disabled button never looks hot, though WM_MOUSEMOVE may have recorded it as such.
        const bool hot = static_cast<int>(i) == t.hot && enabled;
        // The button face: raised when hot (flat bars) or always (classic),
        // sunken when pressed or checked.
        if (pressed || checked) {
            ::SetBkColor(dc, checked && !pressed ? light : face);
            ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
            CDC::FromHandle(dc)->Draw3dRect(&r, shadow, light);
        } else if (hot || !flat) {
            CDC::FromHandle(dc)->Draw3dRect(&r, light, shadow);
        }
        // The part left for image and label. The face above covers the whole button, while the
        // arrow's strip is cut off here so that the image stays centred in the rest.
        RECT content = r;
        if (HasArrow(t, b)) {
            content.right -= kDropArrowWidth;
            // The arrow part, split off by a line.
            const int ax = content.right + kDropArrowWidth / 2;
            const int ay = (r.top + r.bottom) / 2 - 1;
            ::SetBkColor(dc, enabled ? ::GetSysColor(COLOR_BTNTEXT) : shadow);
            // The arrow is three bars, each one pixel high and 5, 3 and 1 pixels wide, which
            // narrow downwards around ax.
            for (int k = 0; k < 3; ++k) {
                RECT tri{ax - 2 + k, ay + k, ax + 3 - k, ay + k + 1};
                ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &tri, nullptr, 0, nullptr);
            }
            if (hot || pressed) {
                RECT split{content.right, r.top + 2, content.right + 1, r.bottom - 2};
                ::SetBkColor(dc, shadow);
                ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &split, nullptr, 0, nullptr);
            }
        }
        // A pressed button shifts its picture and label by one pixel right and down, which gives
        // the impression of being pushed in.
        const int offset = pressed ? 1 : 0;
        const bool list = Style(t) & TBSTYLE_LIST;
        const bool label = ShowsLabel(t, b);
        // Beside a label the image stands 3 pixels from the left; otherwise it is centred. A 16
        // pixel image in a button from 0 to 23 starts at (23 - 16) / 2 = 3.
        int ix = list && label ? content.left + 3 : (content.left + content.right - t.bitmapSize.cx) / 2;
        int iy = label && !list ? content.top + 3 : (content.top + content.bottom - t.bitmapSize.cy) / 2;
        // The disabled pictures come first, then the hot ones, then the normal list, each only
        // when that list has been set. list_ stays null for a bar without images, and then only
        // labels are drawn.
        HIMAGELIST list_ = !enabled && t.disabledImages ? t.disabledImages : (hot && t.hotImages ? t.hotImages : t.images);
        if (list_ && b.tb.iBitmap >= 0 && b.tb.iBitmap != I_IMAGENONE) {
            // ImageList_GetIcon makes a new icon each time, so it has to be destroyed after
            // drawing or each paint of a disabled button would leak one.
            if (!enabled && !t.disabledImages) {
                // Without pictures of its own a disabled button shows its
                // picture greyed: embossed in the shadow and highlight colours.
                if (HICON icon = ::ImageList_GetIcon(list_, b.tb.iBitmap, ILD_NORMAL)) {
                    ::DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, ix, iy, 0, 0,
                                 DST_ICON | DSS_DISABLED);
                    ::DestroyIcon(icon);
                }
            } else {
                ::ImageList_Draw(list_, b.tb.iBitmap, dc, ix + offset, iy + offset, ILD_TRANSPARENT);
            }
        }
        if (label) {
            const std::string text = Label(t, b);
            RECT tr = content;
            if (list) {
                // The label starts after the image's place even when the button has no image, so
                // labels in a list style bar keep the same inset.
                tr.left = ix + t.bitmapSize.cx + 3;
            } else {
                tr.top = iy + t.bitmapSize.cy + 1;
            }
            ::OffsetRect(&tr, offset, offset);
            ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            ::DrawTextA(dc, text.c_str(), -1, &tr,
                        DT_SINGLELINE | (list ? DT_LEFT | DT_VCENTER : DT_CENTER | DT_TOP) | DT_END_ELLIPSIS);
        }
    }
    ::SelectObject(dc, oldFont);
}

// The buttons as saved: id, image and state/style, 12 bytes each.
struct SavedButton {
    int32_t idCommand;
    int32_t iBitmap;
    uint8_t fsState;
    uint8_t fsStyle;
    uint16_t reserved;
};
// The records go to the registry as raw bytes, so this size and the field order are the stored
// format. Changing either would make values saved earlier read back wrongly.
static_assert(sizeof(SavedButton) == 12);

// Writes the buttons to a registry value or rebuilds the bar from one. In both directions the
// owner gets a notification with item -1 first, so that it can place or skip bytes of its own in
// front of the records. Registry errors end the work quietly, and the caller gets no sign of them.
void SaveRestore(Toolbar& t, bool save, const TBSAVEPARAMSA* params)
{
    if (!params || !params->pszSubKey)
        return;
    HKEY key = nullptr;
    if (save) {
        std::vector<SavedButton> records;
        for (const Button& b : t.buttons)
            records.push_back({b.tb.idCommand, b.tb.iBitmap, b.tb.fsState, b.tb.fsStyle, 0});
        // The owner may put its own bytes first (TBN_SAVE with item -1):
        // it replaces pData with a larger malloc'ed block and sets pCurrent
        // after its own bytes.
        const UINT recordBytes = static_cast<UINT>(records.size() * sizeof(SavedButton));
        // At least 4 bytes, so that a bar without buttons still hands the owner a real block. It
        // comes from malloc because the owner may replace it with a block of its own and std::free
        // releases whichever is there afterwards.
        auto* data = static_cast<DWORD*>(std::malloc(std::max<UINT>(recordBytes, 4)));
        NMTBSAVE nm{};
        nm.hdr.code = TBN_SAVE;
        nm.pData = data;
        nm.pCurrent = data;
        nm.cbData = recordBytes;
        nm.iItem = -1;
        nm.cButtons = static_cast<int>(records.size());
        Notify(t, nm.hdr);
        // The distance the owner moved pCurrent is the length of its own data. Both pointers must
        // lie in the same block, so an owner that swaps pData has to set pCurrent as well.
        const size_t own = static_cast<size_t>(reinterpret_cast<BYTE*>(nm.pCurrent) - reinterpret_cast<BYTE*>(nm.pData));
        // Leaves room for the records even if the owner did not raise cbData. Three buttons take
        // 36 bytes; with 8 bytes of the owner's in front, the total is 44 whether cbData says 36
        // or 44.
        const size_t total = std::max<size_t>(nm.cbData, own + recordBytes);
        std::vector<BYTE> bytes(total, 0);
        std::memcpy(bytes.data(), nm.pData, own);
        // The records come from the list built above, not from the owner's block, so the owner
        // does not have to leave space for them there.
        std::memcpy(bytes.data() + own, records.data(), recordBytes);
        std::free(nm.pData);
        if (::RegCreateKeyExA(params->hkr, params->pszSubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            ::RegSetValueExA(key, params->pszValueName, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
            ::RegCloseKey(key);
        }
        return;
    }
    if (::RegOpenKeyExA(params->hkr, params->pszSubKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0;
    DWORD size = 0;
    std::vector<BYTE> bytes;
    // The first query asks only for the size, the second fetches the data. A missing or empty
    // value leaves bytes empty, and the bar stays as it is.
    if (::RegQueryValueExA(key, params->pszValueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size) {
        bytes.resize(size);
        ::RegQueryValueExA(key, params->pszValueName, nullptr, &type, bytes.data(), &size);
    }
    ::RegCloseKey(key);
    if (bytes.empty())
        return;
    NMTBRESTORE nm{};
    nm.hdr.code = TBN_RESTORE;
    nm.pData = reinterpret_cast<DWORD*>(bytes.data());
    nm.pCurrent = nm.pData;
    nm.cbData = static_cast<UINT>(bytes.size());
    nm.iItem = -1;
    // A first estimate that still counts the owner's bytes. The owner may lower it while handling
    // TBN_RESTORE, and the real limit is taken again below.
    nm.cButtons = static_cast<int>(bytes.size() / sizeof(SavedButton));
    nm.cbBytesPerRecord = sizeof(SavedButton);
    Notify(t, nm.hdr);
    // Bytes the owner consumed by moving pCurrent forward. A pointer moved in front of the data
    // gives a negative distance, which turns into a huge size_t and is refused by the next test.
    const size_t own = static_cast<size_t>(reinterpret_cast<BYTE*>(nm.pCurrent) - bytes.data());
    if (own > bytes.size())
        return;  // an owner that claims more than there is loses nothing
    // The smaller of what the data holds and what the owner allows. 44 bytes with 8 of the owner's
    // leave 36, so 3 records; a remainder shorter than 12 bytes is dropped. A negative cButtons
    // counts as 0, since as a size_t it would become enormous.
    const size_t count = std::min<size_t>((bytes.size() - own) / sizeof(SavedButton), static_cast<size_t>(std::max(nm.cButtons, 0)));
    // Built apart from t.buttons, because the old buttons are still searched for their text and
    // data while the new list grows.
    std::vector<Button> restored;
    for (size_t i = 0; i < count; ++i) {
        SavedButton record{};
        // Copied out rather than read in place, since the owner's bytes may have any length and
        // leave the records unaligned.
        std::memcpy(&record, bytes.data() + own + i * sizeof(SavedButton), sizeof record);
        Button b;
        // A saved command keeps the text and data of the button it was.
        const int known = IndexOfCommand(t, record.idCommand);
        if (known >= 0 && record.idCommand != 0)
            b = t.buttons[static_cast<size_t>(known)];
        b.tb.idCommand = record.idCommand;
        b.tb.iBitmap = record.iBitmap;
        b.tb.fsState = record.fsState;
        b.tb.fsStyle = record.fsStyle;
        restored.push_back(b);
    }
    t.buttons = std::move(restored);
    Invalidate(t);
}

// ---- Customisation dialog

constexpr int kIdAvailable = 201;
constexpr int kIdAdd = 202;
constexpr int kIdCurrent = 203;
constexpr int kIdRemove = 204;
constexpr int kIdUp = 205;
constexpr int kIdDown = 206;
constexpr int kIdReset = 207;

// What the customisation dialog works on. It lives on the stack of Customize for as long as the
// modal dialog runs. available, availableText and availableItem run in parallel: an entry added to
// or erased from one must be added to or erased from the other two. The bar itself is edited
// directly, with no copy to fall back on.
struct Customization {
    Toolbar* bar;
    std::vector<TBBUTTON> available;  // buttons offered but not on the bar
    std::vector<std::string> availableText;
    std::vector<int> availableItem;   // their places in the owner's list
    std::map<int, int> itemOfCommand;  // command -> place in the owner's list
};

// What an entry of the lists carries for an owner that draws them: the
// image index in the low half, the entry's place in the owner's button list
// in the high half; separators carry 0x2000 there and buttons the owner does
// not list 0x4000.
constexpr WORD kEntrySeparator = 0x2000;
// Both marks lie above the places CollectAvailable can hand out, which stop at 511, so a mark
// cannot be mistaken for a place.
constexpr WORD kEntryUnlisted = 0x4000;

// Image 3 at place 5 gives 0x00050003. An image of -1 is cut to 0xFFFF, so a separator carries
// 0x2000FFFF.
LPARAM EntryData(int image, WORD place) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(image), place)); }

// The plain look of an entry when the dialog's owner does not draw it.
void DrawPlainEntry(const DRAWITEMSTRUCT& item)
{
    // A list box without entries asks for drawing with this id to show the focus; there is no text
    // to fetch then.
    if (item.itemID == static_cast<UINT>(-1))
        return;
    char text[256] = {};
    ::SendMessageA(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    HBRUSH brush = ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    ::FillRect(item.hDC, &item.rcItem, brush);
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT area = item.rcItem;
    area.left += 2;
    ::DrawTextA(item.hDC, text, -1, &area, DT_SINGLELINE | DT_VCENTER);
}

// Chooses the name shown in the lists: the fixed word for a separator, then the button's own text,
// then its shared string, and at last the command id as digits, so an entry is not left blank for
// want of a label.
std::string ButtonCaption(const Toolbar& t, const TBBUTTON& tb, const std::string& text)
{
    if (tb.fsStyle & TBSTYLE_SEP)
        return "分隔符";
    if (!text.empty())
        return text;
    if (tb.iString >= 0 && tb.iString < static_cast<INT_PTR>(t.strings.size()))
        return t.strings[static_cast<size_t>(tb.iString)];
    return std::to_string(tb.idCommand);
}

// Rebuilds both lists from the data. The order matters, because CustomizeProc uses the selected
// row as an index: a row on the right is a position in t.buttons, and a row on the left is one
// more than its position in available. Hidden buttons are listed too, which keeps the rows in
// step.
void FillLists(HWND dlg, Customization& c)
{
    Toolbar& t = *c.bar;
    ::SendDlgItemMessageA(dlg, kIdAvailable, LB_RESETCONTENT, 0, 0);
    ::SendDlgItemMessageA(dlg, kIdCurrent, LB_RESETCONTENT, 0, 0);
    auto add = [dlg](int list, const std::string& text, LPARAM data) {
        const LRESULT index = ::SendDlgItemMessageA(dlg, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (index >= 0)
            ::SendDlgItemMessageA(dlg, list, LB_SETITEMDATA, static_cast<WPARAM>(index), data);
    };
    // Always the first row on the left and never used up, so any number of separators can be
    // added.
    add(kIdAvailable, "分隔符", EntryData(-1, kEntrySeparator));
    for (size_t i = 0; i < c.available.size(); ++i)
        add(kIdAvailable, ButtonCaption(t, c.available[i], c.availableText[i]),
            EntryData(c.available[i].iBitmap, static_cast<WORD>(c.availableItem[i])));
    for (const Button& b : t.buttons) {
        WORD place = kEntryUnlisted;
        if (IsSeparator(b))
            place = kEntrySeparator;
        else if (const auto found = c.itemOfCommand.find(b.tb.idCommand); found != c.itemOfCommand.end())
            place = static_cast<WORD>(found->second);
        add(kIdCurrent, ButtonCaption(t, b.tb, b.text), EntryData(IsSeparator(b) ? -1 : b.tb.iBitmap, place));
    }
}

// Asks the owner for its buttons one after another until it answers 0, and keeps those whose
// command is not on the bar. Called when the dialog opens and after a reset, when the bar may hold
// a different set.
void CollectAvailable(Customization& c)
{
    Toolbar& t = *c.bar;
    c.available.clear();
    c.availableText.clear();
    c.availableItem.clear();
    c.itemOfCommand.clear();
    // The owner lists every button it offers; those not on the bar are available.
    for (int item = 0; item < 512; ++item) {
        char text[128] = {};
        NMTOOLBARA nm{};
        nm.hdr.code = TBN_GETBUTTONINFOA;
        nm.iItem = item;
        nm.pszText = text;
        // One less than the buffer, which starts out zeroed, so a name that fills the stated
        // length still ends in a NUL.
        nm.cchText = sizeof text - 1;
        if (!Notify(t, nm.hdr))
            break;
        // Records the place for buttons on the bar as well, so that one removed later can go back
        // with its place. If the owner offers a command twice, try_emplace keeps the first place.
        if (!(nm.tbButton.fsStyle & TBSTYLE_SEP))
            c.itemOfCommand.try_emplace(nm.tbButton.idCommand, item);
        if (!(nm.tbButton.fsStyle & TBSTYLE_SEP) && IndexOfCommand(t, nm.tbButton.idCommand) < 0) {
            c.available.push_back(nm.tbButton);
            c.availableText.emplace_back(text);
            c.availableItem.push_back(item);
        }
    }
}

// Handles the dialog's messages. Each edit changes the bar at once, then refills the lists,
// redraws the bar and reports TBN_TOOLBARCHANGE. The owner can refuse an insertion or a deletion
// by answering 0 to the query.
INT_PTR CustomizeProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* c = reinterpret_cast<Customization*>(::GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        ::SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        // DWLP_USER is empty until this message, so c has to be taken from lParam here. A
        // WM_COMMAND that comes earlier finds null and is turned away.
        c = reinterpret_cast<Customization*>(lParam);
        CollectAvailable(*c);
        FillLists(dlg, *c);
        return TRUE;
    case WM_DRAWITEM:
        if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam); item && item->CtlType == ODT_LISTBOX) {
            DrawPlainEntry(*item);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND: {
        if (!c)
            return FALSE;
        Toolbar& t = *c->bar;
        const int id = LOWORD(wParam);
        const int current = static_cast<int>(::SendDlgItemMessageA(dlg, kIdCurrent, LB_GETCURSEL, 0, 0));
        const int chosen = static_cast<int>(::SendDlgItemMessageA(dlg, kIdAvailable, LB_GETCURSEL, 0, 0));
        // Closing and cancelling are the same: the changes are already on the bar and are not
        // taken back.
        if (id == IDOK || id == IDCANCEL) {
            ::EndDialog(dlg, id);
            return TRUE;
        }
        if (id == kIdAdd && chosen >= 0) {
            // The new button goes in front of the selected one, or at the end when nothing is
            // selected.
            const int at = current < 0 ? static_cast<int>(t.buttons.size()) : current;
            if (!NotifyButton(t, TBN_QUERYINSERT, at))
                return TRUE;
            Button b;
            // Row 0 is the separator entry; row n stands for available[n - 1], hence the
            // subtraction below.
            if (chosen == 0) {
                b.tb.fsStyle = TBSTYLE_SEP;
            } else {
                b.tb = c->available[static_cast<size_t>(chosen - 1)];
                b.text = c->availableText[static_cast<size_t>(chosen - 1)];
                c->available.erase(c->available.begin() + chosen - 1);
                c->availableText.erase(c->availableText.begin() + chosen - 1);
                c->availableItem.erase(c->availableItem.begin() + chosen - 1);
            }
            t.buttons.insert(t.buttons.begin() + at, b);
        } else if (id == kIdRemove && current >= 0 && current < static_cast<int>(t.buttons.size())) {
            if (!NotifyButton(t, TBN_QUERYDELETE, current))
                return TRUE;
            // A copy, because the erase that follows destroys the button, while its data is still
            // needed to offer it again on the left.
            const Button b = t.buttons[static_cast<size_t>(current)];
            t.buttons.erase(t.buttons.begin() + current);
            // Separators are not returned to the left list, where one is always on offer.
            if (!IsSeparator(b)) {
                c->available.push_back(b.tb);
                c->availableText.push_back(b.text);
                const auto found = c->itemOfCommand.find(b.tb.idCommand);
                c->availableItem.push_back(found != c->itemOfCommand.end() ? found->second : kEntryUnlisted);
            }
        } else if ((id == kIdUp || id == kIdDown) && current >= 0) {
            const int other = id == kIdUp ? current - 1 : current + 1;
            // Moving the first button up or the last one down has no effect and sends no change
            // notification.
            if (other < 0 || other >= static_cast<int>(t.buttons.size()))
                return TRUE;
            std::swap(t.buttons[static_cast<size_t>(current)], t.buttons[static_cast<size_t>(other)]);
        } else if (id == kIdReset) {
            NMHDR header{};
            header.code = TBN_RESET;
            Notify(t, header);
            // The owner puts its default buttons back by sending messages to the bar while it
            // handles TBN_RESET, so the available list has to be worked out again.
            CollectAvailable(*c);
        } else {
            return FALSE;
        }
        // Reached only after an edit; the refusals and the moves past an end have returned by now.
        FillLists(dlg, *c);
        Invalidate(t);
        NMHDR changed{};
        changed.code = TBN_TOOLBARCHANGE;
        Notify(t, changed);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Runs the dialog between TBN_BEGINADJUST and TBN_ENDADJUST, which are sent as a pair whatever the
// user does. The call returns only when the dialog is closed.
void Customize(Toolbar& t)
{
    NMHDR begin{};
    begin.code = TBN_BEGINADJUST;
    Notify(t, begin);
    NMHDR init{};
    init.code = TBN_INITCUSTOMIZE;
    Notify(t, init);

    tidemark::controls::DialogTemplate tmpl;
    tmpl.caption = "自定义工具栏";
    tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    tmpl.cx = 300;
    tmpl.cy = 160;
    auto item = [](const char* cls, int id, const char* text, short x, short y, short cx, short cy, DWORD style) {
        tidemark::controls::DialogItemTemplate i;
        i.className = cls;
        i.id = id;
        i.text = text;
        i.x = x;
        i.y = y;
        i.cx = cx;
        i.cy = cy;
        i.style = WS_CHILD | WS_VISIBLE | style;
        return i;
    };
    tmpl.items.push_back(item("Static", -1, "可用按钮:", 6, 4, 100, 10, 0));
    // Neither list has LBS_SORT. Sorted rows would no longer match the positions in available and
    // t.buttons that CustomizeProc derives from them.
    tmpl.items.push_back(item("ListBox", kIdAvailable, "", 6, 16, 110, 130,
                              WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED));
    tmpl.items.push_back(item("Button", kIdAdd, "添加->", 122, 40, 52, 14, WS_TABSTOP));
    tmpl.items.push_back(item("Button", kIdRemove, "<-删除", 122, 60, 52, 14, WS_TABSTOP));
    tmpl.items.push_back(item("Static", -1, "当前按钮:", 180, 4, 100, 10, 0));
    tmpl.items.push_back(item("ListBox", kIdCurrent, "", 180, 16, 110, 110,
                              WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED));
    tmpl.items.push_back(item("Button", kIdUp, "上移", 180, 130, 34, 14, WS_TABSTOP));
    tmpl.items.push_back(item("Button", kIdDown, "下移", 218, 130, 34, 14, WS_TABSTOP));
    tmpl.items.push_back(item("Button", kIdReset, "重置", 122, 100, 52, 14, WS_TABSTOP));
    tmpl.items.push_back(item("Button", IDOK, "关闭", 122, 130, 52, 14, WS_TABSTOP | BS_DEFPUSHBUTTON));
    const std::vector<BYTE> binary = tidemark::controls::BuildBinaryTemplate(tmpl);
    Customization state{&t, {}, {}, {}, {}};
    ::DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(binary.data()), t.hWnd, &CustomizeProc,
                              reinterpret_cast<LPARAM>(&state));

    NMHDR end{};
    end.code = TBN_ENDADJUST;
    Notify(t, end);
    Invalidate(t);
}

// Writes only the fields named in dwMask. The index must already be checked, and the caller
// invalidates the bar. The text is copied, so the caller's buffer may go away afterwards.
void SetButtonInfo(Toolbar& t, int index, const TBBUTTONINFOA& info)
{
    Button& b = t.buttons[static_cast<size_t>(index)];
    if (info.dwMask & TBIF_COMMAND)
        b.tb.idCommand = info.idCommand;
    if (info.dwMask & TBIF_IMAGE)
        b.tb.iBitmap = info.iImage;
    if (info.dwMask & TBIF_STATE)
        b.tb.fsState = info.fsState;
    if (info.dwMask & TBIF_STYLE)
        b.tb.fsStyle = info.fsStyle;
    if (info.dwMask & TBIF_LPARAM)
        b.tb.dwData = info.lParam;
    if (info.dwMask & TBIF_SIZE)
        b.cx = info.cx;
    if ((info.dwMask & TBIF_TEXT) && info.pszText)
        b.text = info.pszText;
}

// The counterpart of SetButtonInfo, also led by dwMask. The size it gives is the width from the
// last layout, which includes the arrow and is 0 for a hidden button, not the width set by the
// caller.
BOOL GetButtonInfo(const Toolbar& t, int index, TBBUTTONINFOA& info)
{
    const Button& b = t.buttons[static_cast<size_t>(index)];
    if (info.dwMask & TBIF_COMMAND)
        info.idCommand = b.tb.idCommand;
    if (info.dwMask & TBIF_IMAGE)
        info.iImage = b.tb.iBitmap;
    if (info.dwMask & TBIF_STATE)
        info.fsState = b.tb.fsState;
    if (info.dwMask & TBIF_STYLE)
        info.fsStyle = b.tb.fsStyle;
    if (info.dwMask & TBIF_LPARAM)
        info.lParam = b.tb.dwData;
    if (info.dwMask & TBIF_SIZE)
        info.cx = static_cast<WORD>(b.rect.right - b.rect.left);
    if ((info.dwMask & TBIF_TEXT) && info.pszText && info.cchText > 0) {
        const std::string text = Label(t, b);
        // cchText counts the terminating NUL: a buffer of 8 receives at most 7 characters, and
        // longer text is cut there.
        std::strncpy(info.pszText, text.c_str(), static_cast<size_t>(info.cchText) - 1);
        info.pszText[info.cchText - 1] = '\0';
    }
    return TRUE;
}

// Which button a TB_*BUTTONINFO means (by command, or by index with TBIF_BYINDEX).
int InfoIndex(const Toolbar& t, WPARAM wParam, const TBBUTTONINFOA* info)
{
    const int n = static_cast<int>(wParam);
    if (info && (info->dwMask & TBIF_BYINDEX))
        return n >= 0 && n < static_cast<int>(t.buttons.size()) ? n : -1;
    return IndexOfCommand(t, n);
}

// Changes one state bit and leaves the others. Setting a bit that already has the value asked for
// causes no redraw, so it may be repeated freely, as by update handlers that run often. TRUE means
// the button exists, not that something changed.
LRESULT SetStateBit(Toolbar& t, WPARAM id, BYTE bit, bool on)
{
    const int index = IndexOfCommand(t, static_cast<int>(id));
    if (index < 0)
        return FALSE;
    BYTE& state = t.buttons[static_cast<size_t>(index)].tb.fsState;
    const BYTE old = state;
    state = on ? (state | bit) : (state & ~bit);
    if (old != state)
        Invalidate(t);
    return TRUE;
}

// The window procedure for the tool bar class and the one place where messages change a Toolbar.
// Messages that alter sizes or positions end in Invalidate; those that need rectangles first call
// Relayout when the bar is dirty.
LRESULT ToolbarProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto t = std::make_unique<Toolbar>();
        t->hWnd = hWnd;
        // Stored before any other message needs it. What arrives ahead of WM_NCCREATE finds no
        // state and goes to the default procedure.
        Bars()[hWnd] = std::move(t);
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
    Toolbar* t = Find(hWnd);
    if (message == WM_NCDESTROY) {
        // Only the list the control made itself is destroyed; lists set by messages remain the
        // caller's. The erase below frees the state, so t must not be used after it.
        if (t && t->ownImages)
            ::ImageList_Destroy(t->ownImages);
        Bars().erase(hWnd);
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
    if (!t)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);

    switch (message) {
    case WM_PAINT: {
        if (wParam) {  // a DC given: paint into it
            Paint(*t, reinterpret_cast<HDC>(wParam));
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hWnd, &ps);
        Paint(*t, dc);
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT client{};
        ::GetClientRect(hWnd, &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    case WM_SIZE:
        // Other bars do not depend on the window's width, so their layout stays valid when it
        // changes.
        if (Style(*t) & TBSTYLE_WRAPABLE)
            Invalidate(*t);
        return 0;
    case WM_MOUSEMOVE: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (t->dirty)
            Relayout(*t);
        const int hit = HitButton(*t, pt);
        // A separator counts as empty space here, so no button is hot while the mouse is over a
        // gap.
        const int hot = hit >= 0 && !IsSeparator(t->buttons[static_cast<size_t>(hit)]) ? hit : -1;
        if (hot != t->hot) {
            t->hot = hot;
            ::InvalidateRect(hWnd, nullptr, FALSE);
            // Windows reports WM_MOUSELEAVE once per request, so it is asked for again each time
            // the hot button changes.
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hWnd, 0};
            ::TrackMouseEvent(&track);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        // While a button is held down it stays hot even if the mouse leaves the window; the
        // capture still brings the mouse messages here.
        if (t->hot >= 0 && !t->tracking) {
            t->hot = -1;
            ::InvalidateRect(hWnd, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (t->dirty)
            Relayout(*t);
        const int hit = HitButton(*t, pt);
        if (hit < 0)
            return 0;
        Button& b = t->buttons[static_cast<size_t>(hit)];
        if (IsSeparator(b) || !(b.tb.fsState & TBSTATE_ENABLED))
            return 0;
        // For a button from x = 0 to 36 with an arrow, clicks from x = 23 on open the menu, and
        // those to the left press the button.
        const bool arrowPart = HasArrow(*t, b) && pt.x >= b.rect.right - kDropArrowWidth;
        // Two cases where the whole button opens the menu: the style that asks for it, and a
        // drop-down button on a bar that draws no arrows.
        const bool wholeDrop = (b.tb.fsStyle & BTNS_WHOLEDROPDOWN) ||
                               ((b.tb.fsStyle & BTNS_DROPDOWN) && !(t->exStyle & TBSTYLE_EX_DRAWDDARROWS));
        if (arrowPart || wholeDrop) {
            // The owner shows the button's menu.
            t->pressed = hit;
            t->pressedArrow = true;
            ::InvalidateRect(hWnd, nullptr, FALSE);
            ::UpdateWindow(hWnd);
            // Copied before the notification, as the owner may change the buttons while its menu
            // is open and b would then refer to something else.
            RECT rect = b.rect;
            NotifyButton(*t, TBN_DROPDOWN, hit, nullptr, &rect);
            // The owner's menu command may have destroyed this window, and t with it, so the state
            // is touched only if it can still be found.
            if (Find(hWnd)) {
                t->pressed = -1;
                t->pressedArrow = false;
                ::InvalidateRect(hWnd, nullptr, FALSE);
            }
            return 0;
        }
        t->pressed = hit;
        t->pressedArrow = false;
        // A normal press does nothing but start tracking. The command is sent at the release, so
        // the user can still back out by moving away first.
        t->tracking = true;
        ::SetCapture(hWnd);
        ::InvalidateRect(hWnd, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!t->tracking)
            return 0;
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Kept in a local because the state is cleared before the capture is released.
        // ReleaseCapture sends WM_CAPTURECHANGED at once, and with tracking already false that
        // handler leaves things alone.
        const int pressed = t->pressed;
        t->tracking = false;
        t->pressed = -1;
        if (::GetCapture() == hWnd)
            ::ReleaseCapture();
        ::InvalidateRect(hWnd, nullptr, FALSE);
        // Releasing outside the pressed button cancels the click, with no change of state and no
        // command.
        if (pressed < 0 || HitButton(*t, pt) != pressed)
            return 0;
        Button& b = t->buttons[static_cast<size_t>(pressed)];
        // The checked state changes before WM_COMMAND goes out, so the command handler already
        // reads the new one.
        if (b.tb.fsStyle & TBSTYLE_CHECK) {
            // Group buttons check one of their group; others toggle.
            if (b.tb.fsStyle & TBSTYLE_GROUP) {
                // A group is a run of neighbours that have both the check and the group style; any
                // other button, such as a separator, ends it. With buttons 2 to 4 in such a run, a
                // click on 4 walks back to 2, unchecks all three and then checks 4. Clicking the
                // checked one again keeps it checked.
                size_t first = static_cast<size_t>(pressed);
                while (first > 0 && (t->buttons[first - 1].tb.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
                    --first;
                for (size_t i = first; i < t->buttons.size() &&
                                       (t->buttons[i].tb.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP;
                     ++i)
                    t->buttons[i].tb.fsState &= ~TBSTATE_CHECKED;
                b.tb.fsState |= TBSTATE_CHECKED;
            } else {
                b.tb.fsState ^= TBSTATE_CHECKED;
            }
        }
        ::SendMessageA(Target(*t), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(b.tb.idCommand), BN_CLICKED),
                       reinterpret_cast<LPARAM>(hWnd));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture, so no release will arrive here. The press is dropped
        // without a command.
        if (t->tracking && reinterpret_cast<HWND>(lParam) != hWnd) {
            t->tracking = false;
            t->pressed = -1;
            ::InvalidateRect(hWnd, nullptr, FALSE);
        }
        return 0;

    case TB_BUTTONSTRUCTSIZE:
        // The size is not stored: buttons are read as TBBUTTON structures of the size this code
        // was built with.
        return 0;
    case TB_ENABLEBUTTON:
        return SetStateBit(*t, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
        return SetStateBit(*t, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON:
        return SetStateBit(*t, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON:
        return SetStateBit(*t, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_INDETERMINATE:
        return SetStateBit(*t, wParam, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
    case TB_MARKBUTTON:
        return SetStateBit(*t, wParam, TBSTATE_MARKED, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    case TB_ISBUTTONINDETERMINATE: {
        const int index = IndexOfCommand(*t, static_cast<int>(wParam));
        // An unknown command answers 0, the same as a button whose bit is clear.
        if (index < 0)
            return 0;
        const BYTE state = t->buttons[static_cast<size_t>(index)].tb.fsState;
        const BYTE bit = message == TB_ISBUTTONENABLED   ? TBSTATE_ENABLED
                         : message == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                         : message == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                         : message == TB_ISBUTTONHIDDEN  ? TBSTATE_HIDDEN
                                                         : TBSTATE_INDETERMINATE;
        return (state & bit) ? TRUE : FALSE;
    }
    case TB_SETSTATE: {
        const int index = IndexOfCommand(*t, static_cast<int>(wParam));
        if (index < 0)
            return FALSE;
        // Replaces the whole state byte. A value without TBSTATE_ENABLED disables the button, and
        // one without TBSTATE_HIDDEN shows it.
        t->buttons[static_cast<size_t>(index)].tb.fsState = static_cast<BYTE>(LOWORD(lParam));
        Invalidate(*t);
        return TRUE;
    }
    case TB_GETSTATE: {
        const int index = IndexOfCommand(*t, static_cast<int>(wParam));
        return index < 0 ? -1 : t->buttons[static_cast<size_t>(index)].tb.fsState;
    }
    case TB_ADDBITMAP: {
        auto* add = reinterpret_cast<TBADDBITMAP*>(lParam);
        if (!add)
            return -1;
        // The answer is the index of the first image added, which callers use as a base for
        // iBitmap: with 4 images already there, the new strip starts at 4.
        const int first = t->ownImages ? ::ImageList_GetImageCount(t->ownImages) : 0;
        HBITMAP bitmap = nullptr;
        bool owned = false;
        if (!add->hInst) {
            bitmap = reinterpret_cast<HBITMAP>(add->nID);
        } else if (add->hInst != HINST_COMMCTRL) {
            bitmap = ::LoadBitmapA(add->hInst, MAKEINTRESOURCEA(add->nID));
            // Only a bitmap loaded here is deleted after it has been copied into the image list.
            // One passed in by handle stays with the caller.
            owned = true;
        }
        AddImages(*t, bitmap);
        if (owned && bitmap)
            ::DeleteObject(bitmap);
        Invalidate(*t);
        return first;
    }
    case TB_REPLACEBITMAP:
        return FALSE;
    case TB_ADDBUTTONSA:
    case TB_INSERTBUTTONA: {
        const bool insert = message == TB_INSERTBUTTONA;
        const int count = insert ? 1 : static_cast<int>(wParam);
        auto* buttons = reinterpret_cast<TBBUTTON*>(lParam);
        if (!buttons || count <= 0)
            return FALSE;
        int at = insert ? static_cast<int>(wParam) : static_cast<int>(t->buttons.size());
        // An insert position outside the bar, such as -1, appends instead of failing.
        if (at < 0 || at > static_cast<int>(t->buttons.size()))
            at = static_cast<int>(t->buttons.size());
        for (int i = 0; i < count; ++i) {
            Button b;
            b.tb = buttons[i];
            // A text pointer in iString is kept as the label.
            if (b.tb.iString != -1 && b.tb.iString >= 0x10000) {
                b.text = reinterpret_cast<LPCSTR>(b.tb.iString);
                b.tb.iString = -1;
            }
            // Adding i keeps the buttons in the order of the array, since each one goes behind the
            // one before it.
            t->buttons.insert(t->buttons.begin() + at + i, b);
        }
        Invalidate(*t);
        return TRUE;
    }
    case TB_DELETEBUTTON: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(t->buttons.size()))
            return FALSE;
        t->buttons.erase(t->buttons.begin() + index);
        // The buttons after the deleted one move down by one, so the old hot index would name a
        // different button.
        t->hot = -1;
        Invalidate(*t);
        return TRUE;
    }
    case TB_GETBUTTON: {
        const int index = static_cast<int>(wParam);
        auto* out = reinterpret_cast<TBBUTTON*>(lParam);
        if (!out || index < 0 || index >= static_cast<int>(t->buttons.size()))
            return FALSE;
        *out = t->buttons[static_cast<size_t>(index)].tb;
        return TRUE;
    }
    case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(t->buttons.size());
    case TB_COMMANDTOINDEX:
        return IndexOfCommand(*t, static_cast<int>(wParam));
    case TB_SETCMDID: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(t->buttons.size()))
            return FALSE;
        t->buttons[static_cast<size_t>(index)].tb.idCommand = static_cast<int>(lParam);
        // No layout is needed, as sizes do not depend on the command id.
        return TRUE;
    }
    case TB_CHANGEBITMAP: {
        const int index = IndexOfCommand(*t, static_cast<int>(wParam));
        if (index < 0)
            return FALSE;
        t->buttons[static_cast<size_t>(index)].tb.iBitmap = static_cast<int>(LOWORD(lParam));
        Invalidate(*t);
        return TRUE;
    }
    case TB_GETBITMAP: {
        const int index = IndexOfCommand(*t, static_cast<int>(wParam));
        return index < 0 ? -1 : t->buttons[static_cast<size_t>(index)].tb.iBitmap;
    }
    case TB_SAVERESTOREA:
        SaveRestore(*t, wParam != 0, reinterpret_cast<const TBSAVEPARAMSA*>(lParam));
        return 0;
    case TB_CUSTOMIZE:
        Customize(*t);
        return 0;
    case TB_ADDSTRINGA: {
        // Strings follow one another, each ending in a NUL; a double NUL ends them.
        if (wParam) {
            CString text;
            if (!text.LoadString(static_cast<UINT>(LOWORD(lParam))))
                return -1;
            t->strings.push_back(text.str());
            return static_cast<LRESULT>(t->strings.size() - 1);
        }
        auto* text = reinterpret_cast<LPCSTR>(lParam);
        if (!text)
            return -1;
        // The index of the first string added, which a button then uses as its iString; the others
        // follow in order.
        const LRESULT first = static_cast<LRESULT>(t->strings.size());
        while (*text) {
            t->strings.emplace_back(text);
            text += std::strlen(text) + 1;
        }
        Invalidate(*t);
        return first;
    }
    case TB_GETITEMRECT: {
        const int index = static_cast<int>(wParam);
        auto* out = reinterpret_cast<RECT*>(lParam);
        // A rectangle asked for right after a change has to reflect it, so the layout is not left
        // until the next paint.
        if (t->dirty)
            Relayout(*t);
        if (!out || index < 0 || index >= static_cast<int>(t->buttons.size()))
            return FALSE;
        *out = t->buttons[static_cast<size_t>(index)].rect;
        return TRUE;
    }
    case TB_GETRECT: {
        const int index = IndexOfCommand(*t, static_cast<int>(wParam));
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (t->dirty)
            Relayout(*t);
        if (!out || index < 0)
            return FALSE;
        *out = t->buttons[static_cast<size_t>(index)].rect;
        return TRUE;
    }
    case TB_SETBUTTONSIZE:
        t->buttonSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
        Invalidate(*t);
        return TRUE;
    case TB_GETBUTTONSIZE:
        return MAKELONG(t->buttonSize.cx, t->buttonSize.cy);
    case TB_SETBITMAPSIZE:
        t->bitmapSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
        // The list holds images of the old size and cannot be converted, so it is thrown away and
        // the strips must be added again. images is cleared first when it points to the same list,
        // or it would be left dangling; a list set by the caller stays.
        if (t->ownImages) {
            if (t->images == t->ownImages)
                t->images = nullptr;
            ::ImageList_Destroy(t->ownImages);
            t->ownImages = nullptr;
        }
        Invalidate(*t);
        return TRUE;
    case TB_SETBUTTONWIDTH:
        return TRUE;
    case TB_AUTOSIZE: {
        // A bar that aligns itself takes its height at the top of its parent.
        Relayout(*t);
        const DWORD style = Style(*t);
        if (!(style & CCS_NORESIZE) && !(style & CCS_NOPARENTALIGN)) {
            RECT parent{};
            ::GetClientRect(::GetParent(hWnd), &parent);
            int height = 0;
            // The lowest bottom edge covers all rows. With one row of 22 pixel buttons at origin 0
            // the window becomes 24 high.
            for (const Button& b : t->buttons)
                height = std::max<int>(height, b.rect.bottom);
            ::SetWindowPos(hWnd, nullptr, 0, 0, parent.right, height + 2, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        ::InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    }
    case TB_GETTOOLTIPS:
        return 0;
    case TB_SETTOOLTIPS:
        return 0;
    case TB_SETPARENT: {
        // Returns the window that received the notifications until now. Setting null goes back to
        // the parent.
        HWND old = Target(*t);
        t->notify = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETROWS:
    case TB_GETROWS: {
        int rows = 1;
        int lastTop = -1;
        for (const Button& b : t->buttons)
            if (!IsHidden(b) && b.rect.top != lastTop) {
                if (lastTop >= 0)
                    ++rows;
                lastTop = b.rect.top;
            }
        return rows;
    }
    case TB_GETBUTTONTEXTA: {
        const int index = IndexOfCommand(*t, static_cast<int>(wParam));
        if (index < 0)
            return -1;
        const std::string text = Label(*t, t->buttons[static_cast<size_t>(index)]);
        // A null buffer asks for the length only. Otherwise the buffer must hold that length plus
        // one for the NUL, since no size is passed along.
        if (lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case TB_SETINDENT:
        t->indent = static_cast<int>(wParam);
        Invalidate(*t);
        return TRUE;
    case TB_SETIMAGELIST: {
        HIMAGELIST old = t->images;
        t->images = reinterpret_cast<HIMAGELIST>(lParam);
        Invalidate(*t);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(t->images);
    case TB_SETHOTIMAGELIST: {
        HIMAGELIST old = t->hotImages;
        t->hotImages = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETHOTIMAGELIST:
        return reinterpret_cast<LRESULT>(t->hotImages);
    case TB_SETDISABLEDIMAGELIST: {
        HIMAGELIST old = t->disabledImages;
        t->disabledImages = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETDISABLEDIMAGELIST:
        return reinterpret_cast<LRESULT>(t->disabledImages);
    case TB_SETSTYLE:
        ::SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(lParam));
        Invalidate(*t);
        return 0;
    case TB_GETSTYLE:
        return Style(*t);
    case TB_SETMAXTEXTROWS:
        t->maxTextRows = static_cast<int>(wParam);
        Invalidate(*t);
        return TRUE;
    case TB_GETTEXTROWS:
        return t->maxTextRows;
    case TB_GETBUTTONINFOA: {
        auto* info = reinterpret_cast<TBBUTTONINFOA*>(lParam);
        const int index = InfoIndex(*t, wParam, info);
        if (!info || index < 0)
            return -1;
        GetButtonInfo(*t, index, *info);
        return index;
    }
    case TB_SETBUTTONINFOA: {
        auto* info = reinterpret_cast<TBBUTTONINFOA*>(lParam);
        const int index = InfoIndex(*t, wParam, info);
        if (!info || index < 0)
            return FALSE;
        SetButtonInfo(*t, index, *info);
        Invalidate(*t);
        return TRUE;
    }
    case TB_HITTEST: {
        auto* pt = reinterpret_cast<POINT*>(lParam);
        if (!pt)
            return -1;
        if (t->dirty)
            Relayout(*t);
        const int hit = HitButton(*t, *pt);
        // A separator answers with its index negated, as the control does.
        if (hit >= 0 && IsSeparator(t->buttons[static_cast<size_t>(hit)]))
            return -hit - 1;
        return hit;
    }
    case TB_SETDRAWTEXTFLAGS:
        return 0;
    case TB_GETHOTITEM:
        return t->hot;
    case TB_SETHOTITEM: {
        const int old = t->hot;
        t->hot = static_cast<int>(wParam);
        ::InvalidateRect(hWnd, nullptr, FALSE);
        return old;
    }
    case TB_GETMAXSIZE: {
        auto* size = reinterpret_cast<SIZE*>(lParam);
        if (!size)
            return FALSE;
        *size = Layout(*t, -1, false);
        Relayout(*t);
        return TRUE;
    }
    case TB_SETEXTENDEDSTYLE: {
        const DWORD old = t->exStyle;
        t->exStyle = static_cast<DWORD>(lParam);
        Invalidate(*t);
        return old;
    }
    case TB_GETEXTENDEDSTYLE:
        return t->exStyle;
    case TB_GETPADDING:
        return MAKELONG(7, 6);
    case TB_SETPADDING:
        return MAKELONG(7, 6);
    case TM_TB_SETORIGIN:
        // Each half is taken as a signed 16 bit value, so a negative offset such as 0xFFFE for -2
        // comes through.
        t->origin = POINT{static_cast<LONG>(static_cast<short>(LOWORD(lParam))),
                          static_cast<LONG>(static_cast<short>(HIWORD(lParam)))};
        Invalidate(*t);
        return 0;
    case TM_TB_CALCSIZE: {
        // The size the buttons take wrapped at wParam pixels (-1: one row,
        // lParam non-zero: one button per row); the layout stays as asked.
        const int wrap = static_cast<int>(static_cast<INT_PTR>(wParam));
        // Both settings are kept, so a later Relayout gives the same rows until the next such
        // message.
        t->wrapWidth = wrap;
        t->vertical = lParam != 0;
        const SIZE size = Layout(*t, wrap, t->vertical);
        ::InvalidateRect(hWnd, nullptr, TRUE);
        return MAKELONG(size.cx, size.cy);
    }
    default:
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace tidemark::frame::detail

namespace tidemark::frame {

// Registers the class once, however many tool bars are made; the function's static variable sees
// to that.
void RegisterToolBarClass()
{
    static const bool registered = [] {
        WNDCLASSA wc{};
        // With this style the second click of a quick pair arrives as WM_LBUTTONDBLCLK, which
        // ToolbarProc treats like a press. Fast repeated clicks therefore all count.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &detail::ToolbarProc;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = TOOLBARCLASSNAMEA;
        ::RegisterClassA(&wc);
        return true;
    }();
    (void)registered;
}

}  // namespace tidemark::frame

// ---------------------------------------------------------------------------
// CToolBarCtrl

IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)

CToolBarCtrl::~CToolBarCtrl() = default;

BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateEx(0, dwStyle, rect, pParentWnd, nID);
}

// The class must be known before the window is made, so it is registered here on each call; from
// the second call on that costs nothing. WS_CHILD is added whatever the caller passes.
BOOL CToolBarCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    tidemark::frame::RegisterToolBarClass();
    return CWnd::CreateEx(dwExStyle, TOOLBARCLASSNAMEA, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

// This and the next four methods send one state bit each, with the flag in the low word, so pass
// TRUE or FALSE. They return FALSE when no button has the command.
BOOL CToolBarCtrl::EnableButton(int nID, BOOL bEnable)
{
    return static_cast<BOOL>(SendMessage(TB_ENABLEBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bEnable, 0)));
}
BOOL CToolBarCtrl::CheckButton(int nID, BOOL bCheck)
{
    return static_cast<BOOL>(SendMessage(TB_CHECKBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bCheck, 0)));
}
BOOL CToolBarCtrl::PressButton(int nID, BOOL bPress)
{
    return static_cast<BOOL>(SendMessage(TB_PRESSBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bPress, 0)));
}
BOOL CToolBarCtrl::HideButton(int nID, BOOL bHide)
{
    return static_cast<BOOL>(SendMessage(TB_HIDEBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bHide, 0)));
}
BOOL CToolBarCtrl::Indeterminate(int nID, BOOL bIndeterminate)
{
    return static_cast<BOOL>(SendMessage(TB_INDETERMINATE, static_cast<WPARAM>(nID), MAKELPARAM(bIndeterminate, 0)));
}
BOOL CToolBarCtrl::IsButtonEnabled(int nID) const { return static_cast<BOOL>(SendMessage(TB_ISBUTTONENABLED, static_cast<WPARAM>(nID))); }
BOOL CToolBarCtrl::IsButtonChecked(int nID) const { return static_cast<BOOL>(SendMessage(TB_ISBUTTONCHECKED, static_cast<WPARAM>(nID))); }
BOOL CToolBarCtrl::IsButtonPressed(int nID) const { return static_cast<BOOL>(SendMessage(TB_ISBUTTONPRESSED, static_cast<WPARAM>(nID))); }
BOOL CToolBarCtrl::IsButtonHidden(int nID) const { return static_cast<BOOL>(SendMessage(TB_ISBUTTONHIDDEN, static_cast<WPARAM>(nID))); }
BOOL CToolBarCtrl::IsButtonIndeterminate(int nID) const
{
    return static_cast<BOOL>(SendMessage(TB_ISBUTTONINDETERMINATE, static_cast<WPARAM>(nID)));
}
// Sets the full state at once; combine it with GetState to change one flag and keep the rest.
BOOL CToolBarCtrl::SetState(int nID, UINT nState)
{
    return static_cast<BOOL>(SendMessage(TB_SETSTATE, static_cast<WPARAM>(nID), MAKELPARAM(nState, 0)));
}
// Gives -1 for an unknown command, which must be told apart from a state in which every bit is
// set.
int CToolBarCtrl::GetState(int nID) const { return static_cast<int>(SendMessage(TB_GETSTATE, static_cast<WPARAM>(nID))); }
BOOL CToolBarCtrl::GetButton(int nIndex, LPTBBUTTON lpButton) const
{
    return static_cast<BOOL>(SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpButton)));
}
int CToolBarCtrl::GetButtonCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }
// Takes a position, so it also works for separators; GetRect below takes a command id and cannot
// find them.
BOOL CToolBarCtrl::GetItemRect(int nIndex, LPRECT lpRect) const
{
    return static_cast<BOOL>(SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}
BOOL CToolBarCtrl::GetRect(int nID, LPRECT lpRect) const
{
    return static_cast<BOOL>(SendMessage(TB_GETRECT, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(lpRect)));
}
void CToolBarCtrl::SetButtonStructSize(int nSize) { SendMessage(TB_BUTTONSTRUCTSIZE, static_cast<WPARAM>(nSize)); }
BOOL CToolBarCtrl::SetButtonSize(CSize size)
{
    return static_cast<BOOL>(SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy)));
}
BOOL CToolBarCtrl::SetBitmapSize(CSize size)
{
    return static_cast<BOOL>(SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy)));
}
// Unpacks the two 16 bit halves that TB_GETBUTTONSIZE puts into one value, width in the low one.
CSize CToolBarCtrl::GetButtonSize() const
{
    const DWORD packed = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE));
    return CSize(LOWORD(packed), HIWORD(packed));
}
void CToolBarCtrl::AutoSize() { SendMessage(TB_AUTOSIZE); }
int CToolBarCtrl::AddBitmap(int nNumButtons, UINT nBitmapID)
{
    // Any instance but none and the common controls' names a resource id.
    TBADDBITMAP add{reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(1)), nBitmapID};
    return static_cast<int>(SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(nNumButtons), reinterpret_cast<LPARAM>(&add)));
}
// A null instance tells the control that the id field holds a bitmap handle. The strip is copied,
// and the bitmap remains the caller's to delete.
int CToolBarCtrl::AddBitmap(int nNumButtons, CBitmap* pBitmap)
{
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(pBitmap ? pBitmap->GetSafeHandle() : nullptr)};
    return static_cast<int>(SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(nNumButtons), reinterpret_cast<LPARAM>(&add)));
}
BOOL CToolBarCtrl::AddButtons(int nNumButtons, LPTBBUTTON lpButtons)
{
    return static_cast<BOOL>(SendMessage(TB_ADDBUTTONS, static_cast<WPARAM>(nNumButtons), reinterpret_cast<LPARAM>(lpButtons)));
}
BOOL CToolBarCtrl::InsertButton(int nIndex, LPTBBUTTON lpButton)
{
    return static_cast<BOOL>(SendMessage(TB_INSERTBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpButton)));
}
BOOL CToolBarCtrl::DeleteButton(int nIndex) { return static_cast<BOOL>(SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex))); }
// An unknown command comes back as -1 converted to UINT, 0xFFFFFFFF, so compare with that or cast
// to int before testing for less than 0.
UINT CToolBarCtrl::CommandToIndex(UINT nID) const { return static_cast<UINT>(SendMessage(TB_COMMANDTOINDEX, nID)); }
int CToolBarCtrl::AddString(UINT nStringID)
{
    return static_cast<int>(SendMessage(TB_ADDSTRING, 1, static_cast<LPARAM>(nStringID)));
}
// The strings must follow one another and end in an extra NUL. The literal "Open\0Save\0" adds
// two, as the compiler appends the second NUL. Returns the index of the first, or -1 for null.
int CToolBarCtrl::AddStrings(LPCSTR lpszStrings)
{
    return static_cast<int>(SendMessage(TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszStrings)));
}
void CToolBarCtrl::Customize() { SendMessage(TB_CUSTOMIZE); }
void CToolBarCtrl::SaveState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName)
{
    TBSAVEPARAMSA params{hKeyRoot, lpszSubKey, lpszValueName};
    SendMessage(TB_SAVERESTORE, TRUE, reinterpret_cast<LPARAM>(&params));
}
// Replaces all buttons on the bar by the saved ones. Buttons whose command is on the bar at the
// time keep their text and data, so fill the bar before restoring.
void CToolBarCtrl::RestoreState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName)
{
    TBSAVEPARAMSA params{hKeyRoot, lpszSubKey, lpszValueName};
    SendMessage(TB_SAVERESTORE, FALSE, reinterpret_cast<LPARAM>(&params));
}
int CToolBarCtrl::HitTest(LPPOINT ppt) const { return static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(ppt))); }
int CToolBarCtrl::GetHotItem() const { return static_cast<int>(SendMessage(TB_GETHOTITEM)); }
int CToolBarCtrl::SetHotItem(int nHot) { return static_cast<int>(SendMessage(TB_SETHOTITEM, static_cast<WPARAM>(nHot))); }
DWORD CToolBarCtrl::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(TB_GETEXTENDEDSTYLE)); }
DWORD CToolBarCtrl::SetExtendedStyle(DWORD dwExStyle)
{
    return static_cast<DWORD>(SendMessage(TB_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(dwExStyle)));
}
DWORD CToolBarCtrl::GetStyle() const { return static_cast<DWORD>(SendMessage(TB_GETSTYLE)); }
void CToolBarCtrl::SetStyle(DWORD dwStyle) { SendMessage(TB_SETSTYLE, 0, static_cast<LPARAM>(dwStyle)); }
BOOL CToolBarCtrl::SetMaxTextRows(int iMaxRows) { return static_cast<BOOL>(SendMessage(TB_SETMAXTEXTROWS, static_cast<WPARAM>(iMaxRows))); }
int CToolBarCtrl::GetTextRows() const { return static_cast<int>(SendMessage(TB_GETTEXTROWS)); }
void CToolBarCtrl::SetRows(int nRows, BOOL bLarger, LPRECT lpRect)
{
    SendMessage(TB_SETROWS, MAKEWPARAM(nRows, bLarger), reinterpret_cast<LPARAM>(lpRect));
}
int CToolBarCtrl::GetRows() const { return static_cast<int>(SendMessage(TB_GETROWS)); }
BOOL CToolBarCtrl::SetIndent(int iIndent) { return static_cast<BOOL>(SendMessage(TB_SETINDENT, static_cast<WPARAM>(iIndent))); }
// Returns the list used until now, or null. That can be the control's own list made from added
// strips, which the control destroys itself, so the caller must not delete it. The new list is not
// taken over and has to outlive its use by the bar.
CImageList* CToolBarCtrl::SetImageList(CImageList* pImageList)
{
    auto old = reinterpret_cast<HIMAGELIST>(
        SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr)));
    return old ? CImageList::FromHandle(old) : nullptr;
}
CImageList* CToolBarCtrl::GetImageList() const
{
    auto list = reinterpret_cast<HIMAGELIST>(SendMessage(TB_GETIMAGELIST));
    return list ? CImageList::FromHandle(list) : nullptr;
}
CImageList* CToolBarCtrl::SetHotImageList(CImageList* pImageList)
{
    auto old = reinterpret_cast<HIMAGELIST>(SendMessage(
        TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr)));
    return old ? CImageList::FromHandle(old) : nullptr;
}
CImageList* CToolBarCtrl::SetDisabledImageList(CImageList* pImageList)
{
    auto old = reinterpret_cast<HIMAGELIST>(SendMessage(
        TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr)));
    return old ? CImageList::FromHandle(old) : nullptr;
}
// The message answers with the button's index, and 0 is a valid one, so success is tested as not
// negative.
BOOL CToolBarCtrl::GetButtonInfo(int nID, TBBUTTONINFO* ptbbi) const
{
    return SendMessage(TB_GETBUTTONINFO, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(ptbbi)) >= 0;
}
BOOL CToolBarCtrl::SetButtonInfo(int nID, TBBUTTONINFO* ptbbi)
{
    return static_cast<BOOL>(SendMessage(TB_SETBUTTONINFO, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(ptbbi)));
}
int CToolBarCtrl::GetButtonText(UINT idButton, LPSTR lpszText) const
{
    return static_cast<int>(SendMessage(TB_GETBUTTONTEXT, idButton, reinterpret_cast<LPARAM>(lpszText)));
}
// Asks for the length first, then fetches the text. The buffer gets one character more for the NUL
// the control writes: "Save" takes 5 bytes and is cut back to 4. An unknown command answers -1 and
// gives an empty string, like a button without a label.
CString CToolBarCtrl::GetButtonText(UINT idButton) const
{
    const int length = GetButtonText(idButton, nullptr);
    if (length <= 0)
        return CString();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetButtonText(idButton, text.data());
    text.resize(static_cast<size_t>(length));
    return CString(text);
}
void CToolBarCtrl::GetMaxSize(LPSIZE pSize) const { SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(pSize)); }
BOOL CToolBarCtrl::SetCmdID(int nIndex, UINT nID)
{
    return static_cast<BOOL>(SendMessage(TB_SETCMDID, static_cast<WPARAM>(nIndex), nID));
}
// Sends later notifications and commands to pWnd; null sends them to the parent again. The
// window's real parent does not change.
void CToolBarCtrl::SetOwner(CWnd* pWnd) { SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(pWnd ? pWnd->m_hWnd : nullptr)); }
