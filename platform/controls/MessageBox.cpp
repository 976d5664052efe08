// The message box: a dialog of class "#32770" laid out for its text, icon
// and buttons, run modally; and AfxMessageBox.

#include "platform/controls/MessageBox.h"
#include "platform/controls/MessageBoxButtons.h"

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <vector>

#include "platform/base/CString.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/controls/WinMenu.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/DialogManager.h"
#include "platform/controls/detail/TestHooks.h"
#include "platform/gdi/WinGdi.h"
#include "platform/window/WinApp.h"

using namespace tidemark::controls;
using namespace tidemark::controls::detail;

// The pointers are to string literals, so they stay valid for the whole run and can be stored
// without copying. The & marks the letter that works as the button's Alt key.
const char* MessageBoxButtonText(int id)
{
    switch (id) {
    case IDOK: return "确定";
    case IDCANCEL: return "取消";
    case IDABORT: return "中止(&A)";
    case IDRETRY: return "重试(&R)";
    case IDIGNORE: return "忽略(&I)";
    case IDYES: return "是(&Y)";
    case IDNO: return "否(&N)";
    case IDTRYAGAIN: return "重试(&T)";
    case IDCONTINUE: return "继续(&C)";
    default: return "";
    }
}

namespace {

constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;

// One button of the row. The text is a borrowed pointer to a literal from MessageBoxButtonText, so
// the record can be copied freely.
struct ButtonChoice {
    int id;
    const char* text;
};

// Gives the buttons from left to right. The order matters twice: LayoutBox places them in it, and
// MessageBoxA counts the default button along it. The list is not empty for any type, because
// unknown types get a lone OK; MessageBoxA relies on that when it falls back to the first entry.
std::vector<ButtonChoice> ButtonsOf(UINT type)
{
    auto row = [](std::initializer_list<int> ids) {
        std::vector<ButtonChoice> buttons;
        for (int id : ids)
            buttons.push_back({id, MessageBoxButtonText(id)});
        return buttons;
    };
    // The mask drops the icon, default-button and modality bits, so MB_YESNO | MB_ICONQUESTION
    // (0x24) is looked up as 4, MB_YESNO.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return row({IDOK, IDCANCEL});
    case MB_ABORTRETRYIGNORE: return row({IDABORT, IDRETRY, IDIGNORE});
    case MB_YESNOCANCEL: return row({IDYES, IDNO, IDCANCEL});
    case MB_YESNO: return row({IDYES, IDNO});
    case MB_RETRYCANCEL: return row({IDRETRY, IDCANCEL});
    case MB_CANCELTRYCONTINUE: return row({IDCANCEL, IDTRYAGAIN, IDCONTINUE});
    default: return row({IDOK});
    }
}

// Gives the system icon as an integer resource id in pointer form, or null for a box without an
// icon. LayoutBox uses the null to decide whether to reserve room on the left.
LPCSTR IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

// Lives on the stack of MessageBoxA while the dialog keeps a pointer to it in DWLP_USER, so it
// must not go out of scope before the modal run has ended.
struct BoxInfo {
    std::vector<ButtonChoice> buttons;
    int defaultId = IDOK;
    bool hasCancel = false;
};

// What the box's procedure needs (one box per thread is built at a time,
// but boxes nest: each keeps its own record through WM_INITDIALOG).
INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The slot is empty until WM_INITDIALOG fills it, so the command handler below has to cope
    // with null.
    auto* info = reinterpret_cast<BoxInfo*>(::GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        info = reinterpret_cast<BoxInfo*>(lParam);
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (info && !info->hasCancel)
            if (HMENU system = ::GetSystemMenu(dialog, FALSE))
                ::EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        // The focus goes to the button picked by the MB_DEFBUTTON bits, which need not be the
        // first one. Returning FALSE keeps the dialog manager from moving it again.
        if (info)
            if (HWND button = ::GetDlgItem(dialog, info->defaultId))
                FocusDialogControl(dialog, button, false);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
        // BN_CLICKED is 0, so the IDCANCEL command that Esc produces passes this test as well as
        // real clicks.
        if (!info || HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        const int id = LOWORD(wParam);
        if (id == IDCANCEL && !info->hasCancel) {
            // Esc and the close box answer a lone OK; other boxes without Cancel ignore them.
            if (info->buttons.size() == 1 && info->buttons[0].id == IDOK)
                ::EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Only the ids in the record end the box. Help is laid out by LayoutBox but is not in this
        // list, so pressing it leaves the box open.
        for (const ButtonChoice& button : info->buttons)
            if (button.id == id) {
                ::EndDialog(dialog, id);
                return TRUE;
            }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// The template for the box, laid out in pixels of the box font and turned
// into dialog units.
DialogTemplate LayoutBox(const std::string& text, const std::string& caption, UINT type, const BoxInfo& info)
{
    DialogTemplate t;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    if (type & MB_SYSTEMMODAL)
        t.style |= DS_SYSMODAL;
    if (type & MB_TOPMOST)
        t.exStyle |= WS_EX_TOPMOST;
    // The text is measured in the font the template itself names, so the line breaks found here
    // match those of the label.
    HFONT font = CreateDialogFont(t.pointSize, t.faceName, t.weight, t.italic, t.charset);
    const SIZE units = FontBaseUnits(font);
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(hdc, font);
    // The wrap width is half the screen plus 50, for example 1010 pixels on a 1920-pixel screen.
    // DT_CALCRECT draws nothing; it shrinks or grows this rectangle to the text.
    RECT textRect{0, 0, ::GetSystemMetrics(SM_CXSCREEN) / 2 + 50, 0};
    ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &textRect,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    ::SelectObject(hdc, old);
    ::DeleteDC(hdc);
    ::DeleteObject(font);
    // Dialog units are quarters of the font's base width and eighths of its base height. With a
    // base width of 6, a 75-pixel button becomes 75 * 4 / 6 = 50 units.
    auto dx = [&](int px) { return static_cast<short>(::MulDiv(px, 4, units.cx)); };
    auto dy = [&](int px) { return static_cast<short>(::MulDiv(px, 8, units.cy)); };

    const bool hasIcon = IconOf(type) != nullptr;
    const int iconSize = 32;
    const int left = hasIcon ? 16 + iconSize + 12 : 16;
    const int textWidth = std::max<int>(textRect.right, 20) + 4;
    const int textHeight = std::max<int>(textRect.bottom, 16);
    // The taller of text and icon decides where the buttons start. One 16-pixel line beside an
    // icon gives max(32, 48) = 48, a button row at 64 and a box 64 + 23 + 12 = 99 pixels high.
    const int contentBottom = std::max(16 + textHeight, hasIcon ? 16 + iconSize : 0);
    const int buttonWidth = 75;
    const int buttonHeight = 23;
    const int gap = 6;
    const int count = static_cast<int>(info.buttons.size()) + ((type & MB_HELP) ? 1 : 0);
    // Three buttons take 3 * 75 + 2 * 6 = 237 pixels, which widens a box whose text is narrower.
    const int rowWidth = count * buttonWidth + (count - 1) * gap;
    const int width = std::max(left + textWidth + 16, rowWidth + 32);
    const int rowTop = contentBottom + 16;
    const int height = rowTop + buttonHeight + 12;

    t.cx = dx(width);
    t.cy = dy(height);
    if (hasIcon) {
        DialogItemTemplate icon;
        icon.className = WC_STATIC;
        icon.id = kIconId;
        // The "#" form names an icon by its number, which the SS_ICON static loads from its text.
        icon.text = "#" + std::to_string(reinterpret_cast<uintptr_t>(IconOf(type)));
        icon.style = WS_CHILD | WS_VISIBLE | SS_ICON;
        icon.x = dx(16);
        icon.y = dy(16);
        icon.cx = dx(iconSize);
        icon.cy = dy(iconSize);
        t.items.push_back(std::move(icon));
    }
    DialogItemTemplate label;
    label.className = WC_STATIC;
    label.id = kTextId;
    label.text = text;
    // SS_NOPREFIX matches the DT_NOPREFIX used for measuring, so an & in the message is shown as
    // it is and takes the width that was counted.
    label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
    label.x = dx(left);
    // Text lower than the icon is centred on it: a 16-pixel line starts at 16 + (32 - 16) / 2 =
    // 24.
    label.y = dy(hasIcon && textHeight < iconSize ? 16 + (iconSize - textHeight) / 2 : 16);
    label.cx = dx(textWidth);
    label.cy = dy(textHeight);
    t.items.push_back(std::move(label));

    int x = (width - rowWidth) / 2;
    bool first = true;
    // Places one button at x and moves x on by 81 pixels. The first one carries WS_GROUP, so the
    // arrow keys treat the row as one group.
    auto addButton = [&](int id, const char* caption) {
        DialogItemTemplate button;
        button.className = WC_BUTTON;
        button.id = id;
        button.text = caption;
        button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == info.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                       (first ? WS_GROUP : 0);
        first = false;
        button.x = dx(x);
        button.y = dy(rowTop);
        button.cx = dx(buttonWidth);
        button.cy = dy(buttonHeight);
        t.items.push_back(std::move(button));
        x += buttonWidth + gap;
    };
    for (const ButtonChoice& button : info.buttons)
        addButton(button.id, button.text);
    if (type & MB_HELP)
        addButton(IDHELP, "帮助");
    return t;
}

}  // namespace

// The dialog is built and run even when a queued test answer or a headless run has already settled
// the result, so its creation and messages take the normal path. The result is the id of the
// button, or 0 if the dialog cannot be created and no answer is at hand.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const std::string body = text ? text : "";
    // A null caption becomes "Error", while an empty one stays empty.
    const std::string title = caption ? caption : "Error";
    tidemark::testing::MessageBoxSeen seen{body, title, type, owner};
    RecordMessageBox(seen);

    BoxInfo info;
    info.buttons = ButtonsOf(type);
    for (const ButtonChoice& button : info.buttons)
        info.hasCancel |= button.id == IDCANCEL;
    // MB_DEFBUTTON2 is 0x100, which shifts down to index 1: No in a Yes/No box. An index past the
    // row, such as MB_DEFBUTTON3 with two buttons, falls back to the first.
    const size_t defaultIndex = (type & MB_DEFMASK) >> 8;
    info.defaultId = info.buttons[defaultIndex < info.buttons.size() ? defaultIndex : 0].id;

    MessageBoxAnswer answer;
    bool answered = TakeMessageBoxAnswer(answer);
    if (answered && answer.seen)
        *answer.seen = seen;
    // Nobody can press a button in a headless run, so the default button answers and the message
    // goes to the error stream instead of the run hanging.
    if (!answered && HeadlessRun()) {
        std::cerr << "unanswered message box \"" << title << "\": " << body << " (closed with button "
                  << info.defaultId << ")\n";
        answer.result = info.defaultId;
        answered = true;
    }

    const DialogTemplate t = LayoutBox(body, title, type, info);
    MarkNextDialogAsMessageBox();
    // A stale owner handle is dropped, and the box then opens without an owner.
    HWND parent = owner && ::IsWindow(owner) ? owner : nullptr;
    HWND dialog = CreateDialogFromTemplate(t, parent, &BoxProc, reinterpret_cast<LPARAM>(&info));
    if (!dialog)
        return answered ? answer.result : 0;
    // The message is posted, not sent, so the script starts once the modal loop below pumps
    // messages and the box is up.
    if (answered && answer.script) {
        AttachDialogScript(dialog, std::move(answer.script));
        ::PostMessageA(dialog, DialogScriptMessage(), 0, 0);
    } else if (answered) {
        const int result = answer.result;
        AttachDialogScript(dialog, [result](tidemark::testing::DialogDriver& box) { box.End(result); });
        ::PostMessageA(dialog, DialogScriptMessage(), 0, 0);
    }
    return static_cast<int>(RunDialogBox(dialog, DialogOwner(parent)));
}

int MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD)
{
    return MessageBoxA(owner, text, caption, type);
}

BOOL MessageBeep(UINT) { return TRUE; }

// A visible active window is preferred as owner, so a box raised from a dialog belongs to that
// dialog; the main window is the fallback. A hidden window is not used for either.
int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    HWND owner = nullptr;
    if (HWND active = ::GetActiveWindow(); active && ::IsWindowVisible(active))
        owner = active;
    else if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main->IsWindowVisible())
        owner = main->GetSafeHwnd();
    const CWinApp* app = AfxGetApp();
    // An empty string rather than null, because MessageBoxA would title a null caption "Error".
    const char* caption = app && app->m_pszAppName ? app->m_pszAppName : "";
    return ::MessageBoxA(owner, lpszText, caption, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    // A missing string resource shows its id as the text, so the box for id 1200 reads "1200".
    if (!text.LoadString(nIDPrompt))
        text.Format("%u", nIDPrompt);
    return AfxMessageBox(text.GetString(), nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}
