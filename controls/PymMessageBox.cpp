/*
 * Shows a message box from a dialog template assembled in memory. PymMessageBox first asks
 * again.ini whether the notice is suppressed, then has Layout place the controls in pixels and
 * BuildTemplate turn them into template bytes. BoxProc runs the dialog and reads what it needs
 * from the single BoxState behind Box(), which therefore has to be filled before the window is
 * created. The result combines the button id with the check box's bit, and that bit decides
 * whether the notice is written to again.ini.
 */
#include "controls/PymMessageBox.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/FolderTable.h"
#include "platform/base/DataRoot.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/Profile.h"
#include "platform/base/StringTable.h"
#include "platform/controls/MessageBoxButtons.h"
#include "platform/controls/WinMenu.h"
#include "platform/frame/Help.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

constexpr int kIconId = 1000;
constexpr int kTextId = 1001;
constexpr int kHelpId = 300;
constexpr int kCheckId = 5555;
constexpr size_t kMaxItems = 20;
constexpr size_t kMaxText = 1023;
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;
constexpr DWORD kPushStyle = 0x50010000;
constexpr DWORD kDefPushStyle = 0x50010001;
constexpr DWORD kCheckStyle = 0x50010003;
constexpr DWORD kStaticStyle = 0x50000000;
constexpr DWORD kBoxStyle = 0x90C80880;
constexpr UINT kAppTitleString = 57344;

struct Item {
    DWORD style = 0;
    RECT rect{};  // pixels until the template is written
    WORD id = 0;
    WORD atom = 0;
    std::string text;
};

struct ButtonDef {
    int id;
    const char* text;
};

// The buttons of a type's low four bits, in order, with the texts of the
// system's own boxes.
std::vector<ButtonDef> ButtonsOf(UINT type)
{
    // The order of the ids is the left-to-right order on screen and also what the default-button
    // index counts.
    auto row = [](std::initializer_list<int> ids) {
        std::vector<ButtonDef> buttons;
        for (int id : ids)
            buttons.push_back({id, MessageBoxButtonText(id)});
        return buttons;
    };
    switch (type & 0xF) {
    case MB_OKCANCEL: return row({IDOK, IDCANCEL});
    case MB_ABORTRETRYIGNORE: return row({IDABORT, IDRETRY, IDIGNORE});
    case MB_YESNOCANCEL: return row({IDYES, IDNO, IDCANCEL});
    case MB_YESNO: return row({IDYES, IDNO});
    case MB_RETRYCANCEL: return row({IDRETRY, IDCANCEL});
    case 8: return row({IDCONTINUE, IDABORT});
    default: return row({IDOK});
    }
}

// How many buttons the row is made wide for (types 6, 7 and 9 to 15 count
// none, although they show OK).
int RowCountOf(UINT type)
{
    switch (type & 0xF) {
    case 0: return 1;
    case 2:
    case 3: return 3;
    case 1:
    case 4:
    case 5:
    case 8: return 2;
    default: return 0;
    }
}

LPCSTR IconOf(UINT type)
{
    switch (type & 0xF0) {
    case 0x10: return IDI_HAND;
    case 0x20: return IDI_QUESTION;
    case 0x30: return IDI_EXCLAMATION;
    case 0x40: return IDI_ASTERISK;
    default: return nullptr;
    }
}

// Reads its input as UTF-8, because dialog templates hold UTF-16 text. A sequence cut off by the
// end of the string ends the conversion, and what was decoded before it is kept.
std::u16string Utf16(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0 && i + 3 < utf8.size() + 0)
            cp = c & 0x07, n = 4;
        else if (c >= 0xE0)
            cp = c & 0x0F, n = 3;
        else if (c >= 0xC0)
            cp = c & 0x1F, n = 2;
        if (i + n > utf8.size())
            break;
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // Code points above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
        // 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

// The box under construction: one at a time, on the user-interface thread.
struct BoxState {
    std::vector<Item> items;
    HFONT font = nullptr;
    int defaultId = IDOK;
    UINT helpContext = 0;
    // The bit BoxProc adds to the result when the check box is ticked; 0 when the box has none.
    UINT checkMode = 0;
    // When false, BoxProc grays the Close command and ignores IDCANCEL.
    bool hasCancel = false;
    HICON icon = nullptr;
    HWND owner = nullptr;
    WNDPROC iconProc = nullptr;
};

BoxState& Box()
{
    static BoxState state;
    return state;
}

void AddItem(DWORD style, const RECT& rect, int id, WORD atom, const std::string& text)
{
    if (Box().items.size() >= kMaxItems)
        return;
    Box().items.push_back({style, rect, static_cast<WORD>(id), atom, text.substr(0, kMaxText)});
}

RECT Rect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }

struct Laid {
    tidemark::ui::MessageBoxLayout info;
    std::vector<Item> items;
};

// Stacks the parts from top to bottom, each placed from the measured size of those before it.
// Example without icon, type MB_OK, text measured 200 by 12: the text rectangle becomes 16,16 to
// 228,33, the row starts at 41, the button spans 84 to 159, and the box is 244 by 80. The font
// should be the one the controls will get, or the measured wrapping won't match the display.
Laid Layout(const CString& text, const std::string& caption, UINT type, HFONT font)
{
    Laid laid;
    laid.info.caption = caption;
    // 1. The text, wrapped within half the screen plus 50.
    RECT textRect{0, 0, ::GetSystemMetrics(SM_CXSCREEN) / 2 + 50, 0};
    {
        HDC dc = ::GetDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
        ::DrawTextA(dc, text.GetString(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
    }
    textRect.right += 12;
    textRect.bottom += 5;
    ::OffsetRect(&textRect, 16, 16);
    int contentRight = textRect.right + 16;
    int contentBottom = std::max<int>(textRect.bottom + 16, 70);
    // 2. The icon.
    int iconBottom = 0;
    // The icon pushes the text right and can push the button row down. At 32 by 32 its control
    // ends at 42, so a text ending at 33 puts the row at 50 instead of 41.
    if (LPCSTR iconName = IconOf(type)) {
        const int iw = ::GetSystemMetrics(SM_CXICON);
        const int ih = ::GetSystemMetrics(SM_CYICON);
        ::OffsetRect(&textRect, iw + 8, 0);
        contentRight += iw + 16;
        laid.items.push_back({kStaticStyle, Rect(8, 8, 8 + iw + 2, 8 + ih + 2), kIconId, kStaticAtom, ""});
        iconBottom = 8 + ih + 2;
        laid.info.hasIcon = true;
        (void)iconName;
    }
    // 3. The text control.
    laid.items.push_back({kStaticStyle, textRect, kTextId, kStaticAtom, text.GetString()});
    laid.info.textRect = textRect;
    // 4. The button row.
    const auto buttons = ButtonsOf(type);
    const bool help = (type & MB_HELP) != 0;
    const int rowTop = std::max<int>(textRect.bottom, iconBottom) + 8;
    const int rowCount = RowCountOf(type) + (help ? 1 : 0);
    // Buttons are 75 wide with gaps of 6, hence a step of 81 with the last gap taken off: three
    // buttons need 3 * 81 - 6 = 237.
    const int rowWidth = rowCount * 81 - 6;
    int boxWidth = std::max(contentRight, rowWidth + 32);
    // When both bits are set, the ask-again bit wins and only its text is shown.
    UINT checkMode = (type & MB_PYM_ASK_AGAIN) ? MB_PYM_ASK_AGAIN : ((type & MB_PYM_SHOW_AGAIN) ? MB_PYM_SHOW_AGAIN : 0);
    if (checkMode)
        boxWidth = std::max(boxWidth, 137);
    const int rowLeft = (boxWidth - rowWidth) / 2;
    // The default-button bits become a zero-based index. One past the row falls back to the first
    // button: MB_YESNO with MB_DEFBUTTON3 gives 2, there are two buttons, so Yes is the default.
    int defaultIndex = static_cast<int>((type & MB_DEFMASK) >> 8);
    if (defaultIndex >= static_cast<int>(buttons.size()))
        defaultIndex = 0;
    int x = rowLeft;
    for (size_t i = 0; i < buttons.size(); ++i, x += 81) {
        const bool isDefault = static_cast<int>(i) == defaultIndex;
        laid.items.push_back({isDefault ? kDefPushStyle : kPushStyle, Rect(x, rowTop, x + 75, rowTop + 23),
                              static_cast<WORD>(buttons[i].id), kButtonAtom, buttons[i].text});
        laid.info.hasCancel |= buttons[i].id == IDCANCEL;
    }
    // After the loop x already stands at the next free slot, so Help follows the last answer
    // button. It is never the default.
    if (help)
        laid.items.push_back({kPushStyle, Rect(x, rowTop, x + 75, rowTop + 23), kHelpId, kButtonAtom, "&Help"});
    laid.info.buttonCount = static_cast<int>(buttons.size()) + (help ? 1 : 0);
    laid.info.defaultButton = buttons[static_cast<size_t>(defaultIndex)].id;
    // 5. The check box.
    int boxBottom = std::max(contentBottom, rowTop + 23 + 16);
    // The check box starts 12 below the buttons and ends at rowTop + 51; the loop over the items
    // then raises the bottom edge to at least rowTop + 67. Its right edge, 137, is the minimum box
    // width set above.
    if (checkMode) {
        laid.items.push_back({kCheckStyle, Rect(17, rowTop + 35, 137, rowTop + 51), kCheckId, kButtonAtom,
                              checkMode == MB_PYM_ASK_AGAIN ? "下次不再询问!" : "下次不再提示!"});
        boxBottom = std::max(boxBottom, rowTop + 59);
    }
    laid.info.checkMode = checkMode;
    // 6. At least 16 below the lowest control and right of the row.
    for (const Item& item : laid.items)
        boxBottom = std::max<int>(boxBottom, item.rect.bottom + 16);
    boxWidth = std::max(boxWidth, rowLeft + std::max(rowWidth, 0) + 16);
    laid.info.boxSize = SIZE{boxWidth, boxBottom};
    if (laid.items.size() > kMaxItems)
        laid.items.resize(kMaxItems);
    return laid;
}

// Binary template bytes: the dialog record, its caption, then the items on
// DWORD boundaries, all in dialog units of the system font.
std::vector<BYTE> BuildTemplate(const Laid& laid, UINT type)
{
    // kBoxStyle does not include DS_SETFONT, so the template carries no font record and its units
    // follow the system font, whatever font the controls get later. With base units of 8 by 16, a
    // box of 244 by 80 pixels becomes 122 by 40. The lower limit of 1 keeps the divisions valid.
    const LONG base = ::GetDialogBaseUnits();
    const int bx = std::max(1, static_cast<int>(LOWORD(base)));
    const int by = std::max(1, static_cast<int>(HIWORD(base)));
    auto dluX = [&](int x) { return static_cast<short>(x * 4 / bx); };
    auto dluY = [&](int y) { return static_cast<short>(y * 8 / by); };
    std::vector<BYTE> bytes;
    auto put = [&](const void* data, size_t size) {
        const auto* p = static_cast<const BYTE*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    auto putWord = [&](WORD w) { put(&w, sizeof w); };
    auto putText = [&](const std::string& text) {
        for (char16_t c : Utf16(text))
            putWord(static_cast<WORD>(c));
        putWord(0);
    };
    auto align = [&] {
        while (bytes.size() % 4)
            bytes.push_back(0);
    };
    DLGTEMPLATE head{};
    head.style = kBoxStyle | ((type & MB_SYSTEMMODAL) ? DS_SYSMODAL : 0);
    // Must equal the number of item records written below, since the dialog manager reads exactly
    // that many.
    head.cdit = static_cast<WORD>(laid.items.size());
    head.cx = dluX(laid.info.boxSize.cx);
    head.cy = dluY(laid.info.boxSize.cy);
    put(&head, sizeof head);
    putWord(0);  // no menu
    putWord(0);  // the dialog class
    putText(laid.info.caption);
    for (const Item& item : laid.items) {
        // Padding is counted from the start of the template. With the caption "Error" the header
        // takes 18 + 4 + 12 = 34 bytes, so two zero bytes put the first item at 36.
        align();
        DLGITEMTEMPLATE record{};
        record.style = item.style;
        record.x = dluX(item.rect.left);
        record.y = dluY(item.rect.top);
        record.cx = dluX(item.rect.right - item.rect.left);
        record.cy = dluY(item.rect.bottom - item.rect.top);
        record.id = item.id;
        put(&record, sizeof record);
        // 0xFFFF says that the next word is a class atom and not the start of a class name.
        putWord(0xFFFF);
        putWord(item.atom);
        putText(item.text);
        putWord(0);  // no creation data
    }
    return bytes;
}

// Replaces the static control's procedure completely: nothing is passed on, and messages other
// than WM_PAINT just return 0. BeginPaint and EndPaint run even without an icon, because an
// unvalidated window would keep receiving WM_PAINT.
LRESULT IconStaticProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(hWnd, &ps);
        if (Box().icon)
            ::DrawIcon(dc, 0, 0, Box().icon);
        ::EndPaint(hWnd, &ps);
    }
    return 0;
}

INT_PTR BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM)
{
    BoxState& state = Box();
    switch (message) {
    case WM_INITDIALOG: {
        auto setFont = [&](HWND control) {
            if (control && state.font)
                ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), TRUE);
        };
        // Walks upward from kTextId until an id is missing, so further text controls would need
        // consecutive ids. The loops below cover the button ids; setFont skips those this box
        // lacks.
        for (int id = kTextId; ::GetDlgItem(box, id); ++id)
            setFont(::GetDlgItem(box, id));
        for (int id = 1; id <= 10; ++id)
            setFont(::GetDlgItem(box, id));
        setFont(::GetDlgItem(box, 11));
        setFont(::GetDlgItem(box, kHelpId));
        setFont(::GetDlgItem(box, kCheckId));
        ::CheckDlgButton(box, kCheckId, BST_UNCHECKED);
        if (HWND def = ::GetDlgItem(box, state.defaultId))
            ::SetFocus(def);
        if (!state.hasCancel)
            if (HMENU system = ::GetSystemMenu(box, FALSE))
                ::EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        if (state.icon)
            if (HWND icon = ::GetDlgItem(box, kIconId))
                state.iconProc = reinterpret_cast<WNDPROC>(
                    ::SetWindowLongPtrA(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IconStaticProc)));
        return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // A click on the check box also arrives as WM_COMMAND and must not close the box.
        if (id == 8 || id == kCheckId)
            return TRUE;
        // Esc arrives as IDCANCEL even when no such button exists, so graying Close alone would
        // not be enough.
        if (id == IDCANCEL && !state.hasCancel)
            return TRUE;
        if (id == kHelpId) {
            char path[MAX_PATH] = {};
            ::GetModuleFileNameA(nullptr, path, sizeof path);
            std::string help = path;
            const size_t dot = help.find_last_of('.');
            const size_t slash = help.find_last_of("\\/");
            // Only a dot after the last slash starts an extension: C:\app\tool.exe becomes
            // C:\app\tool.hlp, while C:\v1.2\tool keeps its folder name and just gains .hlp.
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                help.resize(dot);
            help += ".hlp";
            if (state.helpContext)
                ::WinHelpA(box, help.c_str(), HELP_CONTEXT, state.helpContext);
            else
                ::WinHelpA(box, help.c_str(), HELP_PARTIALKEY, 0);
            return TRUE;
        }
        int result = id;
        // The bits lie far above the button ids, so both fit in one value: Yes (6) with ask-again
        // ticked returns 0x1000006. Callers must mask the bit off before comparing ids.
        if (state.checkMode && ::IsDlgButtonChecked(box, kCheckId) == BST_CHECKED)
            result |= static_cast<int>(state.checkMode);
        ::EndDialog(box, result);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

CString AgainPath() { return GetFolderPath(FOLDER_SETTING) + "again.ini"; }

// Each check box kind has its own key, the decimal value of its bit: 16777216 for ask-again,
// 33554432 for show-again. One section can thus hold both answers.
CString AgainKey(UINT type)
{
    CString key;
    key.Format("%d", static_cast<int>(type & 0xF000000));
    return key;
}

// An empty caption counts as missing. The title string of the executable comes next, and "Error"
// is used when that cannot be loaded.
std::string CaptionOf(const char* caption)
{
    if (caption && *caption)
        return caption;
    char title[256] = {};
    if (::LoadStringA(nullptr, kAppTitleString, title, sizeof title) > 0)
        return title;
    return "Error";
}

// The negative height asks for 12 pixels of character height without internal leading. The caller
// owns the font and must delete it.
HFONT MakeBoxFont()
{
    return ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, "宋体");
}

}  // namespace

namespace tidemark::ui {

// Uses the same Layout and font as the real box but creates no window and does not look at
// again.ini.
MessageBoxLayout LayoutPymMessageBox(const CString& text, const char* caption, UINT type)
{
    HFONT font = MakeBoxFont();
    MessageBoxLayout info = Layout(text, CaptionOf(caption), type, font).info;
    if (font)
        ::DeleteObject(font);
    return info;
}

}  // namespace tidemark::ui

int PymMessageBox(HWND owner, const CString& text, const char* caption, UINT type, UINT helpContext, BOOL modeless,
                  const char* section)
{
    const bool remembers = (type & (MB_PYM_ASK_AGAIN | MB_PYM_SHOW_AGAIN)) && section && *section;
    // The default of 1 means a missing file, section or key shows the box; only a stored 0
    // suppresses it. IDCANCEL is returned even for types without a Cancel button, so callers must
    // expect it.
    if (remembers && ::GetPrivateProfileIntA(section, AgainKey(type), 1, AgainPath()) == 0)
        return IDCANCEL;

    BoxState& state = Box();
    state = BoxState{};
    state.font = MakeBoxFont();
    state.owner = owner ? owner : ::GetDesktopWindow();
    const std::string title = CaptionOf(caption);
    // These boxes go to the system's own message box, so they have no check box and nothing is
    // remembered for them.
    if ((type & MB_ICONHAND) && (type & MB_SYSTEMMODAL)) {
        ::DeleteObject(state.font);
        state.font = nullptr;
        return ::MessageBoxA(owner, text.GetString(), title.c_str(), type);
    }

    Laid laid = Layout(text, title, type, state.font);
    state.items = laid.items;
    state.defaultId = laid.info.defaultButton;
    state.hasCancel = laid.info.hasCancel;
    state.checkMode = laid.info.checkMode;
    state.helpContext = helpContext;
    // Has to be set before the dialog is created, because WM_INITDIALOG runs inside the creation
    // call and takes over the icon control only if an icon is present. LoadIconA returns a shared
    // system icon, which must not be destroyed.
    if (LPCSTR iconName = IconOf(type))
        state.icon = ::LoadIconA(nullptr, iconName);

    const std::vector<BYTE> bytes = BuildTemplate(laid, type);
    int result = IDCANCEL;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    void* memory = block ? ::GlobalLock(block) : nullptr;
    if (!memory) {
        if (block)
            ::GlobalFree(block);
        ::MessageBoxA(nullptr, "Memory allocation for dialog template failed.", "Allocation Failure",
                      MB_ICONEXCLAMATION);
    } else {
        std::memcpy(memory, bytes.data(), bytes.size());
        const auto* dialogTemplate = static_cast<LPCDLGTEMPLATE>(memory);
        // A modal dialog disables its owner, so the desktop window, which stands for "no owner"
        // here, is turned back into null.
        HWND parent = state.owner == ::GetDesktopWindow() ? nullptr : state.owner;
        if (modeless)
            result = static_cast<int>(reinterpret_cast<INT_PTR>(
                ::CreateDialogIndirectParamA(nullptr, dialogTemplate, parent, &BoxProc, 0)));
        else
            result = static_cast<int>(::DialogBoxIndirectParamA(nullptr, dialogTemplate, parent, &BoxProc, 0));
        ::GlobalUnlock(block);
        ::GlobalFree(block);
    }
    // The controls of a modeless box still use the font after this function returns, so it is
    // deleted only for a modal one.
    if (!modeless && state.font) {
        ::DeleteObject(state.font);
        state.font = nullptr;
    }
    // Modeless is excluded because its result is a window handle, whose bits could look like a
    // tick. The stored 0 does not record which button was pressed; later calls return IDCANCEL
    // whatever the answer was.
    if (remembers && !modeless && (result & (MB_PYM_ASK_AGAIN | MB_PYM_SHOW_AGAIN)))
        ::WritePrivateProfileStringA(section, AgainKey(type), "0", AgainPath());
    return result;
}
