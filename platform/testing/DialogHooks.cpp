// Answers and scripts that tests queue for dialogs, message boxes, common
// dialogs and popup menus; the dialog driver; window pictures.


#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/controls/Dialog.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/TestHooks.h"
#include "platform/testing/Dialogs.h"

namespace {

using namespace tidemark;
using namespace tidemark::controls::detail;

// One queue for each kind of hook, served first in, first out; `shown` is a log of message boxes,
// and `attached` finds a script by its dialog's handle instead of by order. The one mutex guards
// them all. It is not recursive, so code that holds it must not call TakeFront, PushBack or a
// test's script.
struct Hooks {
    std::mutex mutex;
    std::deque<testing::DialogScript> dialogs;
    std::deque<MessageBoxAnswer> messageBoxes;
    std::vector<testing::MessageBoxSeen> shown;
    std::deque<FileDialogAnswer> files;
    std::deque<FolderAnswer> folders;
    // An entry without a value is still an answer: taking it returns true with an empty optional,
    // while an empty queue returns false.
    std::deque<std::optional<COLORREF>> colors;
    std::deque<std::optional<testing::FontAnswer>> fonts;
    std::deque<std::optional<testing::PrintAnswer>> prints;
    std::deque<PopupMenuChooser> menus;
    std::map<HWND, testing::DialogScript> attached;
};

// Made on first use and not deleted, so the hooks still exist for code that runs during static
// destruction.
Hooks& TheHooks()
{
    static auto* hooks = new Hooks;
    return *hooks;
}

// Moves the oldest entry out under the lock. On an empty queue `out` keeps its old value, so
// callers must test the result before using it.
template <class T>
bool TakeFront(std::deque<T>& queue, T& out)
{
    std::lock_guard lock(TheHooks().mutex);
    if (queue.empty())
        return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}

// The value arrives as the caller's copy or move, so that work is done before the lock is taken. T
// is deduced from both arguments, which must therefore agree exactly.
template <class T>
void PushBack(std::deque<T>& queue, T value)
{
    std::lock_guard lock(TheHooks().mutex);
    queue.push_back(std::move(value));
}

std::string TextOf(HWND hWnd)
{
    const int length = ::GetWindowTextLengthA(hWnd);
    // One more byte than the length, for the terminator GetWindowTextA writes. The resize then
    // cuts to the count really copied: "abc" needs a buffer of 4 and ends with size 3, and a
    // failed call gives an empty string.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(hWnd, text.data(), length + 1)));
    return text;
}

std::string ClassOf(HWND hWnd)
{
    // Longer class names are cut to 63 characters; the zeroed buffer gives an empty string if the
    // call fails.
    char name[64] = {};
    ::GetClassNameA(hWnd, name, sizeof name);
    return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Where the controls layer looks

namespace tidemark::controls::detail {

// The comparison is exact: an unset variable, or a platform name followed by options, does not
// count as headless.
bool HeadlessRun()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && std::string_view(platform) == "offscreen";
}

// Taking removes the entry, so one queued script serves one dialog.
bool TakeDialogScript(testing::DialogScript& script) { return TakeFront(TheHooks().dialogs, script); }
bool TakeMessageBoxAnswer(MessageBoxAnswer& answer) { return TakeFront(TheHooks().messageBoxes, answer); }

// The log grows until TakeShownMessageBoxes empties it; ClearPendingHooks leaves it alone.
void RecordMessageBox(const testing::MessageBoxSeen& seen)
{
    std::lock_guard lock(TheHooks().mutex);
    TheHooks().shown.push_back(seen);
}

bool TakeFileDialogAnswer(FileDialogAnswer& answer) { return TakeFront(TheHooks().files, answer); }
bool TakeFolderAnswer(FolderAnswer& answer) { return TakeFront(TheHooks().folders, answer); }
bool TakeColorAnswer(std::optional<COLORREF>& answer) { return TakeFront(TheHooks().colors, answer); }
bool TakeFontAnswer(std::optional<testing::FontAnswer>& answer) { return TakeFront(TheHooks().fonts, answer); }
bool TakePrintAnswer(std::optional<testing::PrintAnswer>& answer) { return TakeFront(TheHooks().prints, answer); }
bool TakePopupMenuChooser(PopupMenuChooser& chooser) { return TakeFront(TheHooks().menus, chooser); }

UINT DialogScriptMessage()
{
    // The system gives the same number for the same string, so the poster and the receiver agree
    // on it without reserving a constant.
    static const UINT message = ::RegisterWindowMessageA("TidemarkDialogScript");
    return message;
}

void AttachDialogScript(HWND dialog, testing::DialogScript script)
{
    std::lock_guard lock(TheHooks().mutex);
    // A dialog holds one waiting script: attaching another before the first has run replaces it.
    TheHooks().attached[dialog] = std::move(script);
}

void RunAttachedDialogScript(HWND dialog)
{
    testing::DialogScript script;
    {
        // The script is moved out and erased, and the lock released, before it runs. It may call
        // Then or queue further hooks, which take the same mutex and would deadlock; erasing after
        // the run would throw away the step that Then has just attached.
        std::lock_guard lock(TheHooks().mutex);
        auto it = TheHooks().attached.find(dialog);
        if (it == TheHooks().attached.end())
            return;
        script = std::move(it->second);
        TheHooks().attached.erase(it);
    }
    testing::DialogDriver driver(dialog);
    script(driver);
}

}  // namespace tidemark::controls::detail

// ---------------------------------------------------------------------------
// The tests' side

namespace tidemark::testing {

std::string DialogDriver::Caption() const { return TextOf(m_dialog); }
HWND DialogDriver::Item(int id) const
{
    // A direct child wins without a look at its visibility; the search below is for controls
    // nested deeper.
    if (HWND direct = ::GetDlgItem(m_dialog, id))
        return direct;
    // A control of a child dialog (a property page): the shown one first.
    struct Search {
        int id;
        HWND visible = nullptr;
        HWND any = nullptr;
    } search{id};
    ::EnumChildWindows(
        m_dialog,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (::GetDlgCtrlID(hWnd) != s->id)
                return TRUE;
            // The first match is kept as a fallback while the search goes on for a shown one. If
            // two pages both have a control 1001 and the first page is hidden, its control lands
            // in `any`, the other in `visible`, and the second is returned.
            if (!s->any)
                s->any = hWnd;
            // IsWindowVisible is false while any ancestor is hidden, for instance when the dialog
            // itself is not shown yet. The parent's own WS_VISIBLE bit still tells the current
            // page from the others then.
            if (::IsWindowVisible(hWnd) || (::GetWindowLongA(::GetParent(hWnd), GWL_STYLE) & static_cast<LONG>(WS_VISIBLE))) {
                s->visible = hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.visible ? search.visible : search.any;
}
std::string DialogDriver::Text(int id) const
{
    HWND item = Item(id);
    // A missing control reads the same as an empty one; use Item to tell them apart.
    return item ? TextOf(item) : std::string();
}

void DialogDriver::SetText(int id, std::string_view text)
{
    // The view need not end in a zero, so it is copied to a string for the call. A missing control
    // is passed over.
    if (HWND item = Item(id))
        ::SetWindowTextA(item, std::string(text).c_str());
}

void DialogDriver::Type(int id, std::string_view text)
{
    HWND item = Item(id);
    if (!item)
        return;
    // As a person tabbing there: the dialog focuses it and selects its text.
    ::SendMessageA(m_dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
    // Sent one character at a time, so the control has handled the whole text when Type returns.
    for (char32_t c : controls::detail::ToUtf32(text))
        ::SendMessageA(item, WM_CHAR, static_cast<WPARAM>(c), 1);
}

void DialogDriver::Click(int id)
{
    // The click is sent, so it returns after the dialog's handler has. If that handler opens a
    // modal dialog, the click waits for it to close, so the hook for it must be queued beforehand.
    if (HWND item = Item(id))
        ::SendMessageA(item, BM_CLICK, 0, 0);
}

void DialogDriver::Check(int id, UINT state)
{
    HWND item = Item(id);
    if (!item)
        return;
    // Automatic buttons change their own state on a click and are clicked. The others leave it to
    // their owner, so their state is set directly and the notification sent by hand.
    const DWORD type = static_cast<DWORD>(::GetWindowLongA(item, GWL_STYLE)) & BS_TYPEMASK;
    const bool automatic = type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_AUTO3STATE;
    if (automatic) {
        // A three-state box needs at most two clicks to reach any state. The bound ends the loop
        // for a state that clicks cannot reach, such as unchecking an automatic radio button. A
        // button already in the state gets no click and so no notification.
        for (int guard = 0; guard < 3 && static_cast<UINT>(::SendMessageA(item, BM_GETCHECK, 0, 0)) != state; ++guard)
            ::SendMessageA(item, BM_CLICK, 0, 0);
        return;
    }
    ::SendMessageA(item, BM_SETCHECK, state, 0);
    ::SendMessageA(m_dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item));
}

void DialogDriver::Select(int id, int index)
{
    HWND item = Item(id);
    if (!item)
        return;
    const std::string cls = ClassOf(item);
    // Anything that is not a combo box is treated as a list box. Setting the selection by message
    // does not notify, so WM_COMMAND is sent as well, to the control's parent, which may be a
    // property page and not the dialog.
    if (controls::detail::CompareNoCase(cls, "ComboBox") == 0 || controls::detail::CompareNoCase(cls, "ComboBoxEx32") == 0) {
        ::SendMessageA(item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageA(::GetParent(item), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(item));
    } else {
        ::SendMessageA(item, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageA(::GetParent(item), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(item));
    }
}

void DialogDriver::Key(UINT virtualKey, int id)
{
    // With no such control, or the focus outside the dialog, the dialog itself gets the key. The
    // messages are posted for the modal loop to handle, so nothing has happened yet when Key
    // returns; look at the effect in a Then step.
    HWND target = id ? Item(id) : ::GetFocus();
    if (!target || (target != m_dialog && !::IsChild(m_dialog, target)))
        target = m_dialog;
    ::PostMessageA(target, WM_KEYDOWN, virtualKey, 1);
    ::PostMessageA(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}

void DialogDriver::End(INT_PTR result)
{
    // A dialog with a CDialog object is ended through that object, which takes the result as an
    // int; any other gets the Win32 call with the full INT_PTR.
    if (CWnd* wnd = CWnd::FromHandlePermanent(m_dialog); wnd && wnd->IsKindOf(RUNTIME_CLASS(CDialog))) {
        static_cast<CDialog*>(wnd)->EndDialog(static_cast<int>(result));
        return;
    }
    ::EndDialog(m_dialog, result);
}

void DialogDriver::Then(std::function<void(DialogDriver&)> next)
{
    // The message queues behind the keys this step has posted, which is why they are handled
    // first. Call Then once per step: a second call replaces the first script, and the second
    // message finds nothing left to run.
    AttachDialogScript(m_dialog, std::move(next));
    ::PostMessageA(m_dialog, DialogScriptMessage(), 0, 0);
}

int DialogDriver::FocusId() const
{
    HWND focus = ::GetFocus();
    // IsChild is false for the dialog itself, so focus on its own window also gives 0.
    return focus && ::IsChild(m_dialog, focus) ? ::GetDlgCtrlID(focus) : 0;
}

PixelGrid DialogDriver::Grab() const
{
    ::RedrawWindow(m_dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // RDW_UPDATENOW has painted the dialog and its children by now, so changes made by the script
    // are in the picture.
    return GrabWindow(m_dialog);
}

bool DialogDriver::GrabPng(const std::string& path) const
{
    ::RedrawWindow(m_dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return SaveWindowPng(m_dialog, path);
}

void OnNextDialog(DialogScript script) { PushBack(TheHooks().dialogs, std::move(script)); }

int ClearPendingHooks()
{
    Hooks& hooks = TheHooks();
    std::lock_guard lock(hooks.mutex);
    // Neither `shown` nor `attached` is counted or cleared: the first is a record and not a
    // pending hook, the second holds scripts already given to a dialog.
    const size_t count = hooks.dialogs.size() + hooks.messageBoxes.size() + hooks.files.size() + hooks.folders.size() +
                         hooks.colors.size() + hooks.fonts.size() + hooks.prints.size() + hooks.menus.size();
    hooks.dialogs.clear();
    hooks.messageBoxes.clear();
    hooks.files.clear();
    hooks.folders.clear();
    hooks.colors.clear();
    hooks.fonts.clear();
    hooks.prints.clear();
    hooks.menus.clear();
    return static_cast<int>(count);
}

void AnswerNextMessageBox(int result, MessageBoxSeen* seen)
{
    // The empty script marks a plain answer. `seen` waits in the queue as a pointer, so the object
    // must still exist when the box is shown.
    PushBack(TheHooks().messageBoxes, MessageBoxAnswer{result, seen, {}});
}

void OnNextMessageBox(DialogScript script, MessageBoxSeen* seen)
{
    PushBack(TheHooks().messageBoxes, MessageBoxAnswer{0, seen, std::move(script)});
}

std::vector<MessageBoxSeen> TakeShownMessageBoxes()
{
    std::lock_guard lock(TheHooks().mutex);
    // Leaves an empty log behind, so each box is reported once.
    return std::exchange(TheHooks().shown, {});
}

void AnswerNextFileDialog(std::vector<std::string> paths, int filterIndex, FileDialogSeen* seen)
{
    PushBack(TheHooks().files, FileDialogAnswer{std::move(paths), filterIndex, seen});
}

void AnswerNextFolderBrowse(std::optional<std::string> folder, std::string* titleSeen)
{
    PushBack(TheHooks().folders, FolderAnswer{std::move(folder), titleSeen});
}

void AnswerNextColorDialog(std::optional<COLORREF> color) { PushBack(TheHooks().colors, color); }
void AnswerNextFontDialog(std::optional<FontAnswer> answer) { PushBack(TheHooks().fonts, answer); }
void AnswerNextPrintDialog(std::optional<PrintAnswer> answer) { PushBack(TheHooks().prints, answer); }

void PickNextPopupMenuItem(UINT command)
{
    // Wrapped in a PopupMenuChooser because PushBack could not deduce its type from a bare lambda.
    PushBack(TheHooks().menus, PopupMenuChooser([command](HMENU, HWND) { return command; }));
}

// Shares its queue with PickNextPopupMenuItem, so the two kinds are served in the order they were
// queued.
void OnNextPopupMenu(std::function<UINT(HMENU, HWND)> choose) { PushBack(TheHooks().menus, PopupMenuChooser(std::move(choose))); }

}  // namespace tidemark::testing
