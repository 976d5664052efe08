// Window classes, window creation and destruction, and the window state
// functions (text, styles, relations, properties, visibility).

#include <algorithm>
#include <cstring>
#include <map>
#include <unistd.h>

#include "platform/base/Utf8Chars.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowPeer.h"
#include "platform/window/detail/DisplayHooks.h"
#include "platform/window/detail/Hooks.h"
#include "platform/window/detail/WindowTable.h"

using namespace tidemark::window;
using namespace tidemark::window::detail;

namespace {

// Last error when WS_CHILD is asked for without a parent.
constexpr DWORD kErrorTlwWithWsChild = 1406;
// Last error when the window table has no record left to hand out.
constexpr DWORD kErrorNoMoreHandles = 4;
constexpr LRESULT kNfrAnsi = 1;

// Folds the letters A to Z and leaves other bytes as they are, so the bytes of a multi-byte UTF-8
// character pass through unchanged. Class names, property names and the titles compared by
// FindWindowA are matched this way.
std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return LowerAscii(a) == LowerAscii(b); }

// A name argument may carry a small integer in place of a pointer. Values below 0x10000 count as
// integers and must not be dereferenced; null passes this test too, so callers that treat null
// differently check for it first.
bool IsAtom(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000u; }

// ---------------------------------------------------------------------------
// Window classes

struct ClassRegistry {
    // Guards both the map and the atom counter. It is separate from the table's mutex.
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const WindowClass>> byName;  // lower-case names
    // Next atom to give out. The two built-in classes take 0xC000 and 0xC001, so the first class
    // registered by a caller gets 0xC002.
    ATOM nextAtom = 0xC000;
};

// The registry is built on first use and is not deleted, so windows that go away late in the
// process can still reach their classes. The static initialiser runs once even when several
// threads arrive together.
ClassRegistry& Classes()
{
    static auto* registry = [] {
        auto* r = new ClassRegistry;
        // Built in: the class of message-only helpers and the class a
        // class-library window gets when it names none.
        for (const char* name : {"Message", "TidemarkWnd"}) {
            auto cls = std::make_shared<WindowClass>();
            cls->name = name;
            cls->proc = &DefWindowProcA;
            cls->atom = r->nextAtom++;
            r->byName[LowerAscii(name)] = cls;
        }
        return r;
    }();
    return *registry;
}

// Looks a class up by name, ignoring ASCII case, or by atom. The result shares ownership, so a
// caller can go on using the class after the registry lock is released. Null means not found;
// setting the last error is left to the caller.
std::shared_ptr<const WindowClass> FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    ClassRegistry& registry = Classes();
    std::lock_guard lock(registry.mutex);
    if (IsAtom(name)) {
        const auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        // The map is keyed by name, so an atom is found by walking the entries.
        for (auto& [key, cls] : registry.byName)
            if (cls->atom == atom)
                return cls;
        return nullptr;
    }
    auto it = registry.byName.find(LowerAscii(name));
    return it == registry.byName.end() ? nullptr : it->second;
}

// Checks and inserts under one lock, so two threads registering the same name cannot both succeed.
// Names that differ only in ASCII case are duplicates: "Edit" and "EDIT" share the key "edit".
// Returns 0 with the last error set on failure.
ATOM AddClass(std::shared_ptr<WindowClass> cls)
{
    if (cls->name.empty() || !cls->proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ClassRegistry& registry = Classes();
    std::lock_guard lock(registry.mutex);
    const std::string key = LowerAscii(cls->name);
    if (registry.byName.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // The atom is taken after the duplicate check, so a refused registration does not use one up.
    cls->atom = registry.nextAtom++;
    registry.byName[key] = cls;
    return cls->atom;
}

// Atomic because it can be replaced while other threads are creating windows. Null means that
// windows are made without a peer.
std::atomic<PeerFactory> g_peerFactory{nullptr};

// ---------------------------------------------------------------------------
// Helpers over the table

template <class F>
auto WithRecord(HWND hWnd, F&& read, decltype(read(std::declval<WindowRecord&>())) fallback)
{
    // The callback runs with the table locked, so it should stay short and must not send messages.
    // Results such as strings are returned by value, which lets callers use them after the lock is
    // gone. An unknown handle sets the last error and gives the fallback, which has the callback's
    // result type.
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return fallback;
    }
    return read(*record);
}

// Gives the list that holds this window, ordered from top to bottom: the parent's children or the
// top-level list. A message-only window without a parent is in neither and gets null. The pointer
// leads into the table, so it may be used only while the caller holds the table lock.
std::vector<HWND>* SiblingsLocked(WindowRecord& record)
{
    if (WindowRecord* parent = Find(record.parent))
        return &parent->children;
    return record.messageOnly ? nullptr : &TopLevelLocked();
}

// Removes the handle from both possible lists; erasing one that is not there does nothing. It
// finds the parent through record.parent, so it must run before that field is changed.
void UnlinkLocked(WindowRecord& record, HWND hWnd)
{
    if (WindowRecord* parent = Find(record.parent))
        std::erase(parent->children, hWnd);
    std::erase(TopLevelLocked(), hWnd);
}

// Goes through FindOwned, the same test DestroyWindow uses to turn away other threads. The peer
// stays owned by the record, and callers must allow for null.
WindowPeer* PeerOf(HWND hWnd)
{
    WindowRecord* record = FindOwned(hWnd);
    return record ? record->peer.get() : nullptr;
}

// A null buffer or a count of zero or less copies nothing and returns 0.
int CopyText(const std::string& text, LPSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    return CopyWholeChars(text, buffer, maxCount);
}

// Turns a property name into one string key for both forms of name: the integer 31 becomes "#31",
// and text is lowered so that "Icon" and "ICON" name the same property. The name must not be null,
// which the property functions check beforehand.
std::string PropKey(LPCSTR name)
{
    if (IsAtom(name))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return LowerAscii(name);
}

// First pass of destruction: WM_DESTROY goes to the parent and then down to its children, while
// the handles still work. Moving destroyStage from 0 to 1 under the lock makes sure a window gets
// the message from this pass once, even if its handler calls DestroyWindow again.
void SendDestroyMessages(HWND hWnd)
{
    std::vector<HWND> children;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record || record->destroyStage != 0)
            return;
        record->destroyStage = 1;
        // A copy, because handlers may add or destroy children while the list is walked. The lock
        // is released before sending for the same reason: handlers call back into these functions.
        children = record->children;
    }
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    for (HWND child : children)
        SendDestroyMessages(child);
}

// Second pass, from the bottom up: children are finished before their parent gets WM_NCDESTROY.
// The record is looked up again after each stretch without the lock, since a handler may have
// removed the window meanwhile.
void FinishDestroy(HWND hWnd)
{
    std::vector<HWND> children;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record || record->destroyStage >= 2)
            return;
        children = record->children;
    }
    for (HWND child : children)
        FinishDestroy(child);
    std::shared_ptr<ThreadQueue> queue;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record)
            return;
        record->destroyStage = 2;
        // The shared reference keeps the queue alive for the purge after the lock is released.
        queue = record->queueRef;
    }
    // Purged before WM_NCDESTROY and before the record is released, while the handle still stands
    // for this window.
    PurgeWindow(*queue, hWnd);
    SendMessageA(hWnd, WM_NCDESTROY, 0, 0);
    std::unique_ptr<WindowPeer> peer;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record)
            return;
        ForgetObject(*record);  // an object whose OnNcDestroy did not let go
        UnlinkLocked(*record, hWnd);
        // These children would otherwise keep the handle of a parent that no longer exists.
        for (HWND late : record->children)  // made during the destruction
            if (WindowRecord* child = Find(late))
                child->parent = nullptr;
        // The peer is moved out before the record is released, so that OnDestroy runs without the
        // table lock and the peer outlives the record until this function returns.
        peer = std::move(record->peer);
        ReleaseLocked(record);
    }
    if (peer)
        peer->OnDestroy();
}

// Changes the style or the extended style with its notifications. Setting the value already in
// place sends nothing. The caller must not hold the table lock, because window procedures run in
// between.
void SetStyleBits(HWND hWnd, int index, DWORD value)
{
    DWORD oldValue = 0;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record)
            return;
        oldValue = index == GWL_STYLE ? record->style : record->exStyle;
    }
    if (oldValue == value)
        return;
    // The WM_STYLECHANGING handler gets a pointer to this structure and may edit styleNew. What is
    // stored, and what the peer and WM_STYLECHANGED see, is the edited value rather than the one
    // passed in.
    STYLESTRUCT change{oldValue, value};
    SendMessageA(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    {
        // Looked up again because the handler may have destroyed the window.
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record)
            return;
        (index == GWL_STYLE ? record->style : record->exStyle) = change.styleNew;
    }
    if (WindowPeer* peer = PeerOf(hWnd))
        peer->OnStyleChanged(oldValue, change.styleNew, index == GWL_EXSTYLE);
    SendMessageA(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
}

}  // namespace

// ---------------------------------------------------------------------------
// Classes

ATOM RegisterClassA(const WNDCLASSA* wndClass)
{
    // A class is registered under a text name, so a null or integer name is refused before it is
    // read as a string.
    if (!wndClass || !wndClass->lpszClassName || IsAtom(wndClass->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wndClass->lpszClassName;
    cls->style = wndClass->style;
    cls->proc = wndClass->lpfnWndProc;
    // Negative byte counts become 0. windowExtra later sizes a vector, where -1 cast to size_t
    // would be enormous.
    cls->classExtra = std::max(0, wndClass->cbClsExtra);
    cls->windowExtra = std::max(0, wndClass->cbWndExtra);
    cls->instance = wndClass->hInstance;
    cls->icon = wndClass->hIcon;
    cls->cursor = wndClass->hCursor;
    cls->background = wndClass->hbrBackground;
    // An integer menu name is not text and cannot be copied into a string, so it is not kept.
    if (wndClass->lpszMenuName && !IsAtom(wndClass->lpszMenuName))
        cls->menuName = wndClass->lpszMenuName;
    return AddClass(std::move(cls));
}

// Registers through RegisterClassA, so the same checks and errors apply, and then adds the small
// icon that the plain structure has no field for.
ATOM RegisterClassExA(const WNDCLASSEXA* wndClass)
{
    if (!wndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSA plain{wndClass->style,         wndClass->lpfnWndProc, wndClass->cbClsExtra,
                    wndClass->cbWndExtra,    wndClass->hInstance,   wndClass->hIcon,
                    wndClass->hCursor,       wndClass->hbrBackground, wndClass->lpszMenuName,
                    wndClass->lpszClassName};
    ATOM atom = RegisterClassA(&plain);
    if (atom && wndClass->hIconSm) {
        ClassRegistry& registry = Classes();
        std::lock_guard lock(registry.mutex);
        // The registry hands out classes as const. The cast is valid because RegisterClassA
        // created the object as non-const, and the write is made under the registry lock.
        auto cls = std::const_pointer_cast<WindowClass>(registry.byName[LowerAscii(wndClass->lpszClassName)]);
        cls->smallIcon = wndClass->hIconSm;
    }
    return atom;
}

// The class is matched by name or atom, and the instance is ignored. Any window still using the
// class, on whichever thread, makes the call fail with ERROR_ACCESS_DENIED.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    auto cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    {
        std::lock_guard lock(TableMutex());
        // Compares the class objects themselves, not their names.
        for (WindowRecord* record : AllRecordsLocked())
            if (record->wndClass == cls) {
                SetLastError(ERROR_ACCESS_DENIED);  // windows of the class still exist
                return FALSE;
            }
    }
    ClassRegistry& registry = Classes();
    std::lock_guard lock(registry.mutex);
    // Erases by the stored name, since className may have been an atom.
    registry.byName.erase(LowerAscii(cls->name));
    return TRUE;
}

// The returned lpszClassName points into the registered class and has the spelling used at
// registration. It is valid only as long as the class object is, so copy it to keep it.
BOOL GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA wndClass)
{
    auto cls = FindClass(className);
    if (!cls || !wndClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    *wndClass = WNDCLASSA{cls->style,      cls->proc,   cls->classExtra, cls->windowExtra,
                          cls->instance,   cls->icon,   cls->cursor,     cls->background,
                          nullptr,         cls->name.c_str()};
    return TRUE;
}

int GetClassNameA(HWND hWnd, LPSTR className, int maxCount)
{
    std::string name = WithRecord(
        hWnd, [](WindowRecord& r) { return r.wndClass ? r.wndClass->name : std::string(); }, std::string());
    return CopyText(name, className, maxCount);
}

// ---------------------------------------------------------------------------
// Creation and destruction

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // A null or empty name selects the built-in class. The atom test comes before the dereference
    // because an atom is not a readable pointer.
    auto cls = FindClass(className && (IsAtom(className) || *className) ? className : "TidemarkWnd");
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool messageOnly = parent == HWND_MESSAGE;
    // WS_CHILD has no effect on parentage under HWND_MESSAGE: such a window is linked to no parent
    // and needs none.
    const bool child = !messageOnly && (style & WS_CHILD);
    if (child && !parent) {
        SetLastError(kErrorTlwWithWsChild);
        return nullptr;
    }
    // A default x discards the given y as well.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    // Only an overlapped window gets a default size; a pop-up or a child
    // asking for one is made empty and sized when it is used.
    if (width == CW_USEDEFAULT) {
        // A default width overrides the given height too: an overlapped window becomes 640 by 480
        // whatever height was passed, while a pop-up or child becomes 0 by 0.
        const bool overlapped = !(style & (WS_POPUP | WS_CHILD));
        width = overlapped ? 640 : 0;
        height = overlapped ? 480 : 0;
    }

    WindowRecord* record = Allocate();
    if (!record) {
        SetLastError(kErrorNoMoreHandles);
        return nullptr;
    }
    const HWND hWnd = MakeHandle(record->handle.load());
    {
        // The fields are filled and the window is linked into its list under one lock, so other
        // threads that take the lock do not find it half set up.
        std::lock_guard lock(TableMutex());
        HWND parentHandle = nullptr;
        HWND ownerHandle = nullptr;
        if (parent && !messageOnly) {
            WindowRecord* given = Find(parent);
            if (!given) {
                // The record was allocated but not linked yet, so giving it back is all the
                // undoing needed.
                ReleaseLocked(record);
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (child) {
                parentHandle = parent;
            } else {
                // The owner of a top-level window is always a top-level window.
                HWND top = parent;
                // Climbs from the given window while it is a child. Passing a button inside a
                // dialog as the parent of a pop-up makes the dialog the owner.
                for (WindowRecord* up = given; up && (up->style & WS_CHILD) && up->parent; up = Find(up->parent))
                    top = up->parent;
                ownerHandle = top;
            }
        }
        record->wndClass = cls;
        record->proc = cls->proc;
        record->style = style & ~WS_VISIBLE;  // shown after WM_CREATE
        record->exStyle = exStyle;
        // For a child the menu argument carries the control identifier, the one GetDlgItem
        // searches for. Other windows get 0.
        record->id = child ? static_cast<LONG_PTR>(reinterpret_cast<intptr_t>(menu)) : 0;
        record->parent = parentHandle;
        record->owner = ownerHandle;
        record->messageOnly = messageOnly;
        record->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
        // The rectangle is stored by its edges: x 10, y 20, width 100 and height 50 give {10, 20,
        // 110, 70}, with a client area of {0, 0, 100, 50}. Negative sizes count as 0.
        record->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        record->client = RECT{0, 0, std::max(0, width), std::max(0, height)};
        // The minimised and maximised states are entered after WM_CREATE.
        record->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        if (WindowRecord* up = Find(parentHandle)) {
            up->children.push_back(hWnd);  // a new child goes below its siblings
        } else if (!messageOnly) {
            // A new top-level window goes on top of the others (below the top-most ones).
            auto& top = TopLevelLocked();
            // The front of the list is the top. A top-most window goes in at the very front;
            // another one skips the leading top-most entries and goes in right below them.
            auto at = top.begin();
            if (!(exStyle & WS_EX_TOPMOST))
                while (at != top.end() && Find(*at) && (Find(*at)->exStyle & WS_EX_TOPMOST))
                    ++at;
            top.insert(at, hWnd);
        }
    }

    AttachCreatingObject(*record, hWnd);
    // Carries the caller's own style, with WS_VISIBLE and the minimised and maximised bits that
    // were held back from the record, but the position and size after defaults were filled in.
    // Height comes before width and y before x in this structure.
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    if (ThreadHasHooks()) {
        CBT_CREATEWNDA cbt{&cs, nullptr};
        // A non-zero answer from the hook refuses the window. The hook may also destroy it itself,
        // hence the IsWindow test that follows.
        if (HookCbt(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hWnd), reinterpret_cast<LPARAM>(&cbt))) {
            DestroyWindow(hWnd);
            return nullptr;
        }
        if (!IsWindow(hWnd))
            return nullptr;
    }
    // The factory runs without the table lock. If the window has gone by the time it returns, the
    // new peer is not stored and is deleted at the end of this block.
    if (PeerFactory factory = g_peerFactory.load(); factory && !messageOnly) {
        auto peer = factory(hWnd, cs);
        std::lock_guard lock(TableMutex());
        if (WindowRecord* live = Find(hWnd))
            live->peer = std::move(peer);
    }
    if (!messageOnly)
        display::CreationMinMax(hWnd, cs);
    // Zero from WM_NCCREATE cancels the creation. The default procedure answers TRUE and stores
    // the window name, so a procedure that handles this message without passing it on leaves the
    // title empty.
    if (!SendMessageA(hWnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hWnd);
        return nullptr;
    }
    if (!messageOnly && IsWindow(hWnd))
        display::CreationClient(hWnd);
    // A result of -1 from WM_CREATE cancels the creation. If the window is already gone,
    // DestroyWindow does no more than set the last error.
    if (!IsWindow(hWnd) || SendMessageA(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hWnd);
        return nullptr;
    }
    if (!IsWindow(hWnd))
        return nullptr;
    // The original style is passed because the record's copy has lost its visible, minimised and
    // maximised bits. A message-only window just gets the visible bit back, through the usual
    // style messages.
    if (!messageOnly)
        display::CreationFinish(hWnd, style);
    else if (style & WS_VISIBLE)
        SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(GetWindowLongA(hWnd, GWL_STYLE) | WS_VISIBLE));
    // Showing the window runs handlers as well, so the handle is checked once more before it is
    // returned.
    return IsWindow(hWnd) ? hWnd : nullptr;
}

// Destroys the window with everything below it and the windows it owns on the same thread. For a
// parent P with a child C the order is WM_DESTROY to P, WM_DESTROY to C, WM_NCDESTROY to C,
// WM_NCDESTROY to P. A call made while the window is already being destroyed returns TRUE and does
// nothing.
BOOL DestroyWindow(HWND hWnd)
{
    if (!Find(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!FindOwned(hWnd)) {
        SetLastError(ERROR_ACCESS_DENIED);  // only the window's own thread destroys it
        return FALSE;
    }
    std::vector<HWND> owned;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record || record->destroyStage != 0)
            return TRUE;  // already on its way
        // Collected as handles first, because destroying a window changes the table. Windows owned
        // across threads are left out, as this thread may not destroy them.
        for (WindowRecord* other : AllRecordsLocked())
            if (other->owner == hWnd && other->destroyStage == 0 && other->queue.load() == record->queue.load())
                owned.push_back(MakeHandle(other->handle.load()));
    }
    // The hook can refuse here, before anything has been changed.
    if (ThreadHasHooks() && HookCbt(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0))
        return FALSE;
    // Owned windows go first, each completely.
    for (HWND window : owned)
        DestroyWindow(window);
    // Hidden first (the parent repaints what it covered); the focus, the
    // activation and the capture leave it.
    display::BeforeDestroy(hWnd);
    {
        std::lock_guard lock(TableMutex());
        // Destroying the owned windows and hiding this one may run handlers that destroy it, so
        // its stage is checked again.
        WindowRecord* record = Find(hWnd);
        if (!record || record->destroyStage != 0)
            return TRUE;
        record->style &= ~WS_VISIBLE;
    }
    SendDestroyMessages(hWnd);
    FinishDestroy(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return Find(hWnd) != nullptr; }

// ---------------------------------------------------------------------------
// Default processing

LRESULT DefWindowProcA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The display layer gets each message first; the cases below handle those it does not claim.
    if (LRESULT result = 0; display::DefProc(hWnd, message, wParam, lParam, &result))
        return result;
    switch (message) {
    // The creation name becomes the window text here. An integer name is not text and is left out.
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName && !IsAtom(cs->lpszName)) {
            std::lock_guard lock(TableMutex());
            if (WindowRecord* record = Find(hWnd))
                record->text = cs->lpszName;
        }
        return TRUE;
    }
    // Null text clears the title. The peer is told after the lock is released and reads the new
    // text if it asks for it.
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<LPCSTR>(lParam);
        {
            std::lock_guard lock(TableMutex());
            WindowRecord* record = Find(hWnd);
            if (!record)
                return FALSE;
            record->text = text ? text : "";
        }
        if (WindowPeer* peer = PeerOf(hWnd))
            peer->OnTextChanged();
        return TRUE;
    }
    case WM_GETTEXT: {
        std::string text = WithRecord(hWnd, [](WindowRecord& r) { return r.text; }, std::string());
        // The count is capped before it is narrowed to int, where a larger value could turn
        // negative and copy nothing.
        return CopyText(text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(std::min<WPARAM>(wParam, INT32_MAX)));
    }
    case WM_GETTEXTLENGTH:
        // The length is in bytes without the terminator, so a UTF-8 title can give more than its
        // number of characters.
        return WithRecord(hWnd, [](WindowRecord& r) { return static_cast<LRESULT>(r.text.size()); }, LRESULT{0});
    // Closing destroys the window by default; a window that wants to ask first has to handle
    // WM_CLOSE itself.
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT:
        // Marks the whole window as painted. An area left invalid would keep asking for WM_PAINT.
        ValidateRect(hWnd, nullptr);
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        // A child leaves these to its parent.
        HWND parent = WithRecord(
            hWnd, [](WindowRecord& r) { return (r.style & WS_CHILD) ? r.parent : HWND{nullptr}; }, HWND{nullptr});
        // The parent's default processing does the same, so an unhandled message climbs until it
        // reaches a window without WS_CHILD, where the result is 0.
        return parent ? SendMessageA(parent, message, wParam, lParam) : 0;
    }
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_NOTIFYFORMAT:
        return kNfrAnsi;
    default:
        return 0;
    }
}

// A null procedure gives 0, so a subclass without a previous procedure can still call this.
LRESULT CallWindowProcA(WNDPROC proc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hWnd, message, wParam, lParam) : 0;
}

// ---------------------------------------------------------------------------
// Window longs

LONG_PTR GetWindowLongPtrA(HWND hWnd, int index)
{
    // The procedure can be read only through FindOwned. The last error tells a live window that
    // may not be accessed from a handle that does not exist.
    if (index == GWLP_WNDPROC) {
        WindowRecord* record = FindOwned(hWnd);
        if (!record) {
            SetLastError(IsWindow(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        return reinterpret_cast<LONG_PTR>(record->proc);
    }
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        // Sign-extends the 32-bit style: with the top bit set, 0x80000000 reads back as a negative
        // LONG_PTR. Mask or cast to DWORD before comparing.
        return static_cast<LONG_PTR>(static_cast<int32_t>(record->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<int32_t>(record->exStyle));
    case GWLP_ID:
        return record->id;
    case GWLP_USERDATA:
        return record->userData;
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>((record->style & WS_CHILD) ? record->parent : record->owner);
    case GWLP_HINSTANCE:
        return record->wndClass ? reinterpret_cast<LONG_PTR>(record->wndClass->instance) : 0;
    default:
        // The whole value must fit in the extra bytes. With 8-byte values and 12 extra bytes,
        // index 4 is accepted (4 + 8 = 12) and index 8 is refused (16). Negative indexes are ruled
        // out first because the cast would make them huge.
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= record->extra.size()) {
            LONG_PTR value = 0;
            // Copied bytewise, since the index need not be aligned for a LONG_PTR.
            std::memcpy(&value, record->extra.data() + index, sizeof value);
            return value;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hWnd, int index, LONG_PTR value)
{
    if (index == GWLP_WNDPROC) {
        WindowRecord* record = FindOwned(hWnd);
        if (!record) {
            SetLastError(IsWindow(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        auto previous = reinterpret_cast<LONG_PTR>(record->proc);
        // Takes effect for later calls; the old procedure is returned so that a subclass can pass
        // messages on through CallWindowProcA.
        record->proc = reinterpret_cast<WNDPROC>(value);
        return previous;
    }
    // Handled before the lock is taken, because SetStyleBits sends messages. The returned value is
    // the style from before the change.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        LONG_PTR previous = GetWindowLongPtrA(hWnd, index);
        if (IsWindow(hWnd))
            SetStyleBits(hWnd, index, static_cast<DWORD>(value));
        return previous;
    }
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_ID:
        return std::exchange(record->id, value);
    case GWLP_USERDATA:
        return std::exchange(record->userData, value);
    case GWLP_HWNDPARENT: {
        if (record->style & WS_CHILD)
            return reinterpret_cast<LONG_PTR>(record->parent);  // a child's parent changes with SetParent
        return reinterpret_cast<LONG_PTR>(std::exchange(record->owner, reinterpret_cast<HWND>(value)));
    }
    // The instance comes from the class and cannot be changed for one window, so the value is
    // ignored.
    case GWLP_HINSTANCE:
        return 0;
    default:
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= record->extra.size()) {
            LONG_PTR previous = 0;
            std::memcpy(&previous, record->extra.data() + index, sizeof previous);
            std::memcpy(record->extra.data() + index, &value, sizeof value);
            return previous;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG GetWindowLongA(HWND hWnd, int index)
{
    // Extra bytes are read here as a 4-byte LONG. A class with 4 extra bytes can use index 0 here,
    // while GetWindowLongPtrA refuses it where LONG_PTR takes 8.
    if (index >= 0) {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record || static_cast<size_t>(index) + sizeof(LONG) > record->extra.size()) {
            SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        LONG value = 0;
        std::memcpy(&value, record->extra.data() + index, sizeof value);
        return value;
    }
    // The named values have negative indexes and go through the wide form. The result is cut to 32
    // bits, so a pointer kept in GWLP_USERDATA has to be read with GetWindowLongPtrA.
    return static_cast<LONG>(GetWindowLongPtrA(hWnd, index));
}

LONG SetWindowLongA(HWND hWnd, int index, LONG value)
{
    // The bounds match GetWindowLongA, so a LONG written at an index reads back from the same one.
    if (index >= 0) {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record || static_cast<size_t>(index) + sizeof(LONG) > record->extra.size()) {
            SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        LONG previous = 0;
        std::memcpy(&previous, record->extra.data() + index, sizeof previous);
        std::memcpy(record->extra.data() + index, &value, sizeof value);
        return previous;
    }
    // Style values are bit sets: keep them unsigned when widening.
    LONG_PTR wide = (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                                                                  : static_cast<LONG_PTR>(value);
    return static_cast<LONG>(SetWindowLongPtrA(hWnd, index, wide));
}

// ---------------------------------------------------------------------------
// Relations

HWND GetParent(HWND hWnd)
{
    return WithRecord(
        hWnd,
        [](WindowRecord& r) {
            if (r.style & WS_CHILD)
                return r.parent;
            return (r.style & WS_POPUP) ? r.owner : HWND{nullptr};
        },
        HWND{nullptr});
}

// Moves the window in the tree and leaves its style bits alone. Null makes it top-level and
// HWND_MESSAGE takes it out of both lists. A null result can mean either failure or that there was
// no parent before; failures set the last error.
HWND SetParent(HWND child, HWND newParent)
{
    HWND previous = nullptr;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(child);
        if (!record || (newParent && newParent != HWND_MESSAGE && !Find(newParent))) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // A window never becomes a descendant of itself.
        for (HWND up = newParent; up && up != HWND_MESSAGE;) {
            if (up == child) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            WindowRecord* r = Find(up);
            up = r ? r->parent : nullptr;
        }
        // Read, and unlinked, before record->parent is overwritten, because UnlinkLocked uses that
        // field to find the old list.
        previous = record->parent;
        UnlinkLocked(*record, child);
        record->messageOnly = newParent == HWND_MESSAGE;
        record->parent = record->messageOnly ? nullptr : newParent;
        // The window joins at the end of its new list, below its siblings.
        if (WindowRecord* up = Find(record->parent))
            up->children.push_back(child);
        else if (!record->messageOnly)
            TopLevelLocked().push_back(child);
    }
    if (WindowPeer* peer = PeerOf(child))
        peer->OnParentChanged(newParent);
    return previous;
}

HWND GetWindow(HWND hWnd, UINT relation)
{
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (relation == GW_OWNER)
        return record->owner;
    if (relation == GW_CHILD)
        return record->children.empty() ? nullptr : record->children.front();
    // In this list the front is the top-most sibling, so GW_HWNDNEXT moves down and GW_HWNDPREV
    // moves up. Both give null at the ends and for a window that is not in the list.
    const std::vector<HWND>* siblings = SiblingsLocked(*record);
    if (!siblings || siblings->empty())
        return nullptr;
    auto it = std::find(siblings->begin(), siblings->end(), hWnd);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings->front();
    case GW_HWNDLAST:
        return siblings->back();
    case GW_HWNDNEXT:
        return (it == siblings->end() || it + 1 == siblings->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == siblings->end() || it == siblings->begin()) ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

// Null asks for the top of the top-level list; otherwise the result is the window's uppermost
// direct child.
HWND GetTopWindow(HWND hWnd)
{
    if (!hWnd) {
        std::lock_guard lock(TableMutex());
        auto& top = TopLevelLocked();
        return top.empty() ? nullptr : top.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

HWND GetDlgItem(HWND dialog, int id)
{
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(dialog);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Searches direct children only, from the top down, so the upper of two children with the same
    // identifier is found. Identifiers are compared as int.
    for (HWND child : record->children)
        if (WindowRecord* c = Find(child); c && static_cast<int>(c->id) == id)
            return child;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd)
{
    return WithRecord(hWnd, [](WindowRecord& r) { return (r.style & WS_CHILD) ? static_cast<int>(r.id) : 0; }, 0);
}

// Climbs from hWnd through its parents, so deeper descendants count too. It stops at the first
// window without WS_CHILD: ownership does not count, and a window is not its own child.
BOOL IsChild(HWND parent, HWND hWnd)
{
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    while (record && (record->style & WS_CHILD) && record->parent) {
        if (record->parent == parent)
            return TRUE;
        record = Find(record->parent);
    }
    return FALSE;
}

// Works on a copy of the list so that the callback runs without the lock and may create or destroy
// windows. Windows destroyed by an earlier callback are skipped, new ones are not visited, and a
// zero answer stops the walk with FALSE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> windows;
    {
        std::lock_guard lock(TableMutex());
        windows = TopLevelLocked();
    }
    for (HWND hWnd : windows)
        if (IsWindow(hWnd) && !proc(hWnd, lParam))
            return FALSE;
    return TRUE;
}

// Visits all descendants, a window before its own children, with the same copy-then-call scheme as
// EnumWindows.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> windows;
    {
        std::lock_guard lock(TableMutex());
        std::vector<HWND> pending;
        // The stack is popped from the back, so children are pushed in reverse to come out from
        // the top down. With children A and B, and A1 and A2 inside A, the order is A, A1, A2, B.
        if (WindowRecord* record = Find(parent))
            pending.assign(record->children.rbegin(), record->children.rend());
        while (!pending.empty()) {
            HWND hWnd = pending.back();
            pending.pop_back();
            windows.push_back(hWnd);
            if (WindowRecord* record = Find(hWnd))
                pending.insert(pending.end(), record->children.rbegin(), record->children.rend());
        }
    }
    for (HWND hWnd : windows)
        if (IsWindow(hWnd) && !proc(hWnd, lParam))
            return FALSE;
    return TRUE;
}

// Searches top-level windows from the top down; a null argument matches any value. A class name
// that is not registered ends the search at once, even if the title would match.
HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    auto cls = className ? FindClass(className) : nullptr;
    if (className && !cls)
        return nullptr;
    std::lock_guard lock(TableMutex());
    for (HWND hWnd : TopLevelLocked()) {
        WindowRecord* record = Find(hWnd);
        if (!record || (cls && record->wndClass != cls))
            continue;
        if (windowName && !EqualNoCase(record->text, windowName))
            continue;
        return hWnd;
    }
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD processId)
{
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The table holds windows of this process, so the process is the current one; the thread comes
    // from the window's queue.
    if (processId)
        *processId = static_cast<DWORD>(::getpid());
    return record->queueRef->threadId;
}

// ---------------------------------------------------------------------------
// Text

BOOL SetWindowTextA(HWND hWnd, LPCSTR text)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Sent as a message, so the window procedure may change or refuse the text before default
    // processing stores it.
    return static_cast<BOOL>(SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextA(HWND hWnd, LPSTR text, int maxCount)
{
    // Terminated first, so a failed call leaves an empty string rather than old contents.
    if (text && maxCount > 0)
        text[0] = '\0';
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A negative count is raised to 0, because as an unsigned WPARAM it would look like a huge
    // buffer.
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(std::max(0, maxCount)),
                                         reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND hWnd) { return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

// ---------------------------------------------------------------------------
// Properties

BOOL SetPropA(HWND hWnd, LPCSTR name, HANDLE data)
{
    if (!name)
        return FALSE;
    const std::string key = PropKey(name);
    return WithRecord(
        hWnd,
        [&](WindowRecord& r) {
            for (auto& [k, v] : r.props)
                if (k == key) {
                    v = data;
                    return TRUE;
                }
            r.props.emplace_back(key, data);
            return TRUE;
        },
        FALSE);
}

// Null can mean a missing property, a stored null or a bad handle; the bad handle also sets the
// last error.
HANDLE GetPropA(HWND hWnd, LPCSTR name)
{
    if (!name)
        return nullptr;
    const std::string key = PropKey(name);
    return WithRecord(
        hWnd,
        [&](WindowRecord& r) -> HANDLE {
            for (auto& [k, v] : r.props)
                if (k == key)
                    return v;
            return nullptr;
        },
        HANDLE{nullptr});
}

// Gives the stored value back to the caller, who decides what to do with it; the list drops just
// the entry.
HANDLE RemovePropA(HWND hWnd, LPCSTR name)
{
    if (!name)
        return nullptr;
    const std::string key = PropKey(name);
    return WithRecord(
        hWnd,
        [&](WindowRecord& r) -> HANDLE {
            for (auto it = r.props.begin(); it != r.props.end(); ++it)
                if (it->first == key) {
                    HANDLE data = it->second;
                    // The value is saved first because erasing invalidates the iterator, and the
                    // loop ends here for the same reason.
                    r.props.erase(it);
                    return data;
                }
            return nullptr;
        },
        HANDLE{nullptr});
}

// ---------------------------------------------------------------------------
// Enabling (showing and geometry: the display's files)

BOOL EnableWindow(HWND hWnd, BOOL enable)
{
    bool wasDisabled = false;
    // Done without the lock and before the bit is set, so the window is still enabled while it
    // gives up the focus.
    if (!enable && IsWindow(hWnd) && IsWindowEnabled(hWnd))
        display::BeforeDisable(hWnd);  // WM_CANCELMODE; the focus leaves it
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = record->style & WS_DISABLED;
        // Already in the wanted state: enabling an enabled window compares false with false and
        // returns FALSE.
        if (wasDisabled == !enable)
            return wasDisabled;
        record->style = enable ? (record->style & ~WS_DISABLED) : (record->style | WS_DISABLED);
    }
    if (WindowPeer* peer = PeerOf(hWnd))
        peer->OnEnable(enable);
    SendMessageA(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Looks at the window's own bit, so a child of a disabled parent can still report TRUE. An unknown
// handle gives FALSE.
BOOL IsWindowEnabled(HWND hWnd)
{
    return WithRecord(hWnd, [](WindowRecord& r) { return (r.style & WS_DISABLED) ? FALSE : TRUE; }, FALSE);
}

// ---------------------------------------------------------------------------
// Display hooks

namespace tidemark::window {

// Applies to windows created from now on; existing ones keep the peer they have, and null stops
// new peers from being made.
void SetPeerFactory(PeerFactory factory) { g_peerFactory = factory; }

// Uses Find where PeerOf uses FindOwned, so it does not ask for ownership. The window keeps the
// peer, and the pointer must not be used after the window is destroyed.
WindowPeer* GetWindowPeer(HWND hWnd)
{
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    return record ? record->peer.get() : nullptr;
}

}  // namespace tidemark::window
