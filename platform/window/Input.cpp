// Input: Qt's mouse, wheel and key events turned into window messages with
// Windows' packing (virtual-key codes, scan codes, key flags), mouse
// activation and WM_SETCURSOR, capture routing, mouse tracking (leave and
// hover), moving and sizing windows with the mouse, and cursors.

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "platform/base/Geometry.h"
#include "platform/base/Time.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/gdi/detail/Objects.h"
#include "platform/window/WaitCursor.h"
#include "platform/window/WindowPeer.h"
#include "platform/window/detail/DisplayPeer.h"
#include "platform/window/detail/DoubleClick.h"

using namespace tidemark::window;
using namespace tidemark::window::detail;

namespace {

// The functions that take Qt events update the key state at once and hand most of the remaining
// work to the window's own thread, where the target is chosen, activation and cursor are settled
// and the message is posted. What the threads share sits in one MouseState under g_mouseMutex, in
// key records under g_keyMutex and in cursor maps under g_cursorMutex. Window procedures are
// called with these locks released. A key leaves a record beside its message; ReadKeyModifiers
// picks it up when the message is taken, and TranslateKey and ReplayKeyToWidget use it afterwards,
// so InstallKeyTranslator has to run first.
constexpr DWORD kDefaultHoverMs = 400;
constexpr int kHoverBox = 4;  // the hover rectangle's size, as SM_CXMOUSEHOVER

// True as well when there is no application, so callers leave QCursor and the window manager alone
// in both cases.
bool Offscreen()
{
    return !QGuiApplication::instance() || QGuiApplication::platformName() == QLatin1String("offscreen");
}

// ---------------------------------------------------------------------------
// Keys

struct KeyName {
    int qt;
    int vk;
};

// Qt keys that are not letters, digits or function keys, with the virtual key
// of a US keyboard (shifted symbols give the key they are on).
constexpr KeyName kKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE},       {Qt::Key_Tab, VK_TAB},           {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK},      {Qt::Key_Return, VK_RETURN},     {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},       {Qt::Key_Delete, VK_DELETE},     {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Print, VK_SNAPSHOT},      {Qt::Key_SysReq, VK_SNAPSHOT},   {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Home, VK_HOME},           {Qt::Key_End, VK_END},           {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},               {Qt::Key_Right, VK_RIGHT},       {Qt::Key_Down, VK_DOWN},
    {Qt::Key_PageUp, VK_PRIOR},        {Qt::Key_PageDown, VK_NEXT},     {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},     {Qt::Key_Meta, VK_LWIN},         {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},          {Qt::Key_CapsLock, VK_CAPITAL},  {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},   {Qt::Key_Menu, VK_APPS},         {Qt::Key_Space, VK_SPACE},
    {Qt::Key_Help, VK_HELP},           {Qt::Key_Exclam, '1'},           {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},         {Qt::Key_Dollar, '4'},           {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},        {Qt::Key_Ampersand, '7'},        {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},          {Qt::Key_ParenRight, '0'},       {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS}, {Qt::Key_Equal, VK_OEM_PLUS},   {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_BracketLeft, VK_OEM_4},   {Qt::Key_BraceLeft, VK_OEM_4},   {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},    {Qt::Key_Backslash, VK_OEM_5},   {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_Semicolon, VK_OEM_1},     {Qt::Key_Colon, VK_OEM_1},       {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},      {Qt::Key_Comma, VK_OEM_COMMA},   {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Period, VK_OEM_PERIOD},   {Qt::Key_Greater, VK_OEM_PERIOD}, {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},      {Qt::Key_QuoteLeft, VK_OEM_3},   {Qt::Key_AsciiTilde, VK_OEM_3},
};

// Keys of the numeric keypad whose Qt key is a symbol.
constexpr KeyName kKeypadSymbols[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},     {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
};

// The keypad modifier changes the answer, so keypad symbols are tried before the general table:
// Key_Plus gives VK_ADD from the keypad and VK_OEM_PLUS elsewhere, and Key_7 gives VK_NUMPAD7 or
// '7'. 0 means no known key; KeyEventFromQt then posts only the characters of the text.
int VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    if (keypad)
        for (const KeyName& k : kKeypadSymbols)
            if (k.qt == key)
                return k.vk;
    for (const KeyName& k : kKeys)
        if (k.qt == key)
            return k.vk;
    return 0;
}

// Goes back from virtual key to Qt key for messages that have no record. Several Qt keys share a
// virtual key and the first table entry wins: VK_TAB gives Key_Tab, not Key_Backtab, and
// VK_DECIMAL gives Key_Period. Keypad digits come back as plain digits.
int QtKeyOf(int vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + (vk - '0');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return Qt::Key_0 + (vk - VK_NUMPAD0);
    // VK_F12 + 12 is VK_F24, the same upper end as in VirtualKeyOf.
    if (vk >= VK_F1 && vk <= VK_F12 + 12)
        return Qt::Key_F1 + (vk - VK_F1);
    for (const KeyName& k : kKeypadSymbols)
        if (k.vk == vk)
            return k.qt;
    for (const KeyName& k : kKeys)
        if (k.vk == vk)
            return k.qt;
    return 0;
}

// Set-1 scan codes of a US keyboard, by virtual key.
const std::array<uint8_t, 256>& ScanCodes()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        // The string starts at 1 because 0 sits at the right end of the row: '1' gets 0x02 and '0'
        // gets 0x0B.
        const char* row1 = "1234567890";
        for (int i = 0; i < 10; ++i)
            t[static_cast<uint8_t>(row1[i])] = static_cast<uint8_t>(0x02 + i);
        // Codes run on from key to key within a row, so a start per row is enough: Q is 0x10 and P
        // 0x19, A is 0x1E and L 0x26.
        const char* letters[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        const uint8_t starts[] = {0x10, 0x1E, 0x2C};
        for (int r = 0; r < 3; ++r)
            for (int i = 0; letters[r][i]; ++i)
                t[static_cast<uint8_t>(letters[r][i])] = static_cast<uint8_t>(starts[r] + i);
        // Only F1 to F10 are consecutive (0x3B to 0x44); F11 and F12 have their own entries below.
        for (int i = 0; i < 10; ++i)
            t[VK_F1 + i] = static_cast<uint8_t>(0x3B + i);
        // Some codes appear twice, such as 0x47 for both VK_HOME and VK_NUMPAD7. The extended-key
        // flag tells such keys apart in a message, and MapVirtualKeyA needs an order of preference
        // to go back from code to key.
        const std::pair<int, uint8_t> others[] = {
            {VK_ESCAPE, 0x01},     {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},   {VK_BACK, 0x0E},
            {VK_TAB, 0x0F},        {VK_OEM_4, 0x1A},     {VK_OEM_6, 0x1B},      {VK_RETURN, 0x1C},
            {VK_CONTROL, 0x1D},    {VK_LCONTROL, 0x1D},  {VK_RCONTROL, 0x1D},   {VK_OEM_1, 0x27},
            {VK_OEM_7, 0x28},      {VK_OEM_3, 0x29},     {VK_SHIFT, 0x2A},      {VK_LSHIFT, 0x2A},
            {VK_OEM_5, 0x2B},      {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},
            {VK_RSHIFT, 0x36},     {VK_MULTIPLY, 0x37},  {VK_MENU, 0x38},       {VK_LMENU, 0x38},
            {VK_RMENU, 0x38},      {VK_SPACE, 0x39},     {VK_CAPITAL, 0x3A},    {VK_NUMLOCK, 0x45},
            {VK_SCROLL, 0x46},     {VK_NUMPAD7, 0x47},   {VK_NUMPAD8, 0x48},    {VK_NUMPAD9, 0x49},
            {VK_SUBTRACT, 0x4A},   {VK_NUMPAD4, 0x4B},   {VK_NUMPAD5, 0x4C},    {VK_NUMPAD6, 0x4D},
            {VK_ADD, 0x4E},        {VK_NUMPAD1, 0x4F},   {VK_NUMPAD2, 0x50},    {VK_NUMPAD3, 0x51},
            {VK_NUMPAD0, 0x52},    {VK_DECIMAL, 0x53},   {VK_OEM_102, 0x56},    {VK_F11, 0x57},
            {VK_F12, 0x58},        {VK_HOME, 0x47},      {VK_UP, 0x48},         {VK_PRIOR, 0x49},
            {VK_LEFT, 0x4B},       {VK_CLEAR, 0x4C},     {VK_RIGHT, 0x4D},      {VK_END, 0x4F},
            {VK_DOWN, 0x50},       {VK_NEXT, 0x51},      {VK_INSERT, 0x52},     {VK_DELETE, 0x53},
            {VK_DIVIDE, 0x35},     {VK_SNAPSHOT, 0x37},  {VK_PAUSE, 0x45},      {VK_LWIN, 0x5B},
            {VK_RWIN, 0x5C},       {VK_APPS, 0x5D},
        };
        for (auto [vk, scan] : others)
            t[static_cast<size_t>(vk)] = scan;
        return t;
    }();
    return table;
}

// The range test protects the 256-entry table. 0 stands both for a value outside it and for a key
// with no scan code in the table.
UINT ScanOf(int vk) { return vk > 0 && vk < 256 ? ScanCodes()[static_cast<size_t>(vk)] : 0; }

// The keys whose messages carry the extended-key flag (the grey keys, the
// right-hand modifiers, keypad Enter and Divide).
bool Extended(int vk, const QKeyEvent& event, bool right)
{
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (vk) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // Qt sets the keypad modifier on the keypad's own arrows, Home, Insert and so on. They
        // share scan codes with the grey keys, and only the grey ones carry the flag.
        return !keypad;
    case VK_RETURN:
        // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return, although both
        // become VK_RETURN.
        return event.key() == Qt::Key_Enter;
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_SNAPSHOT:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_CANCEL:
        return true;
    case VK_CONTROL:
    case VK_MENU:
        return right;
    default:
        return false;
    }
}

// Right-hand modifiers, where the window system says (X key symbols).
bool RightHand(const QKeyEvent& event)
{
    switch (event.nativeVirtualKey()) {
    case 0xffe2:  // Shift_R
    case 0xffe4:  // Control_R
    case 0xffea:  // Alt_R
    case 0xfe03:  // ISO_Level3_Shift (AltGr)
        return true;
    default:
        // Still recognizes AltGr by its Qt key when the native code is none of those above.
        return event.key() == Qt::Key_AltGr;
    }
}

// Keeps the two views of a modifier in step: code may ask for VK_SHIFT or for VK_LSHIFT, so the
// general key and the one for its side change together. Other keys have just the one entry.
void SetSidedKey(int vk, bool right, bool down)
{
    SetKeyDown(vk, down);
    switch (vk) {
    case VK_SHIFT:
        SetKeyDown(right ? VK_RSHIFT : VK_LSHIFT, down);
        break;
    case VK_CONTROL:
        SetKeyDown(right ? VK_RCONTROL : VK_LCONTROL, down);
        break;
    case VK_MENU:
        SetKeyDown(right ? VK_RMENU : VK_LMENU, down);
        break;
    default:
        break;
    }
}

// The keys as they are now (not as the message being handled says they were).
bool Down(int vk) { return GetAsyncKeyState(vk) < 0; }

// Key messages made from Qt events, remembered for TranslateMessage (the
// character Qt says the key made) and for giving keys back to hosted widgets.
struct KeyRecord {
    // These four fields identify the message and are what Matches compares. KeyEventFromQt fills
    // in window, message and lParam only once the target is known.
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    QString text;
    // From here to autoRepeat the fields keep what the Qt event said, so that ReplayKeyToWidget
    // can build the same event again for a hosted widget.
    int qtKey = 0;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode = 0;
    quint32 virtualKey = 0;
    quint32 nativeModifiers = 0;
    bool autoRepeat = false;
    // A guarded pointer, since the widget can be destroyed while the message waits in the queue;
    // it then reads as null and the replay picks another receiver.
    QPointer<QObject> receiver;
    bool taken = false;  // its message has been taken out of the queue
};

// Taken records are not dropped at once, because a lookup by FindKey can come after the message
// has left the queue. Above this number they go, oldest first.
constexpr size_t kKeptKeyRecords = 64;
constexpr size_t kMaxKeyRecords = 8192;

std::mutex g_keyMutex;
// Allocated once and never deleted, so a key that arrives while static objects are being destroyed
// still finds a valid deque. Callers hold g_keyMutex.
std::deque<KeyRecord>& KeyRecords()
{
    static auto* records = new std::deque<KeyRecord>;
    return *records;
}

bool Matches(const KeyRecord& r, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return r.hwnd == hWnd && r.message == message && r.wParam == wParam && r.lParam == lParam;
}

// The record of the key message this thread is handling. Two presses of a
// key with and without a modifier (Tab, then Ctrl+Tab) make messages that
// look alike; each must keep its own record.
thread_local std::optional<KeyRecord> t_handled;

// The record of a key message just taken out of the queue: the oldest one
// not taken yet, as the queue hands out its messages in the order posted.
std::optional<KeyRecord> TakeKey(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(g_keyMutex);
    for (KeyRecord& r : KeyRecords())
        if (!r.taken && Matches(r, hWnd, message, wParam, lParam)) {
            // Marked rather than erased, so that FindKey can still see it, and returned as a copy,
            // because the deque may drop the original while the message is being handled.
            r.taken = true;
            return r;
        }
    return std::nullopt;
}

// Looks first at the record ReadKeyModifiers stored for this thread, which is exact even when two
// messages look alike. Otherwise it takes the newest match, taken or not, the opposite order to
// TakeKey. A key message that did not come from a Qt event normally finds nothing.
std::optional<KeyRecord> FindKey(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (t_handled && Matches(*t_handled, hWnd, message, wParam, lParam))
        return t_handled;
    std::lock_guard lock(g_keyMutex);
    auto& records = KeyRecords();
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (Matches(*it, hWnd, message, wParam, lParam))
            return *it;
    return std::nullopt;
}

// Above zero while ReplayKeyToWidget sends an event on this thread. KeyEventFromQt refuses keys
// meanwhile; without that, a replayed key could be turned into a message again and go round
// forever.
thread_local int t_replaying = 0;

Qt::KeyboardModifiers ModifiersNow()
{
    Qt::KeyboardModifiers m;
    if (Down(VK_SHIFT))
        m |= Qt::ShiftModifier;
    if (Down(VK_CONTROL))
        m |= Qt::ControlModifier;
    if (Down(VK_MENU))
        m |= Qt::AltModifier;
    return m;
}

// Gives one of three answers: the default-character marker when the key has no record, 0 when Qt
// gave the key no text (an arrow key, for example), or else the first code point of the text.
// Further code points are not used.
UINT TranslateKey(const MSG& msg)
{
    auto record = FindKey(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    if (!record)
        return kUseDefaultCharacter;
    if (record->text.isEmpty())
        return 0;
    const uint code = record->text.toUcs4().value(0);
    // Qt leaves Escape and Delete without the characters Windows gives them.
    return code;
}

// ---------------------------------------------------------------------------
// Mouse state

enum class MouseKind { Move, Press, Release, DoubleClick };

// A single instance serves all threads, since there is one pointer. Windows are held as plain
// handles, so ForgetMouseWindow has to clear them when a window goes away.
struct MouseState {
    HWND under = nullptr;  // the window under the mouse (the capture aside)
    int underHit = HTNOWHERE;
    // A point no real move has, so the first move is never taken for a repeat in RouteMouse.
    QPoint lastPoint{INT_MIN, INT_MIN};
    HWND lastTarget = nullptr;
    UINT lastKeys = 0;
    DoubleClickTracker clicks;
    // TrackMouseEvent.
    HWND track = nullptr;
    // The TME_ flags still open for `track`. TME_HOVER is cleared when the hover is posted, while
    // TME_LEAVE may stay on.
    DWORD trackFlags = 0;
    DWORD hoverMs = kDefaultHoverMs;
    // In screen coordinates. The hover timer runs on while the pointer stays inside and starts
    // again once it leaves.
    QRect hoverBox;
    // Moving or sizing a window with the mouse.
    HWND drag = nullptr;
    int dragHit = 0;
    // Where the pointer was when the drag began. Each step is worked out from this point and
    // dragRect, not from the step before.
    QPoint dragStart;
    RECT dragRect{};  // parent client coordinates
    // Cursor.
    HCURSOR cursor = nullptr;
    // The pointer is hidden while this is below zero, as ApplyCursor reads it.
    int showCount = 0;
    std::optional<QRect> clip;
};

// Recursive, so that a function which takes the lock can also be called by one that already holds
// it.
std::recursive_mutex g_mouseMutex;
// Callers hold g_mouseMutex. The state is never deleted, so it outlives static destruction.
MouseState& Mouse()
{
    static auto* state = new MouseState;
    return *state;
}

QTimer* HoverTimer();

// The timer belongs to the GUI thread, so stopping it is passed there, and so is starting it in
// StartHover.
void StopHover()
{
    RunOnGui([] {
        if (QTimer* timer = HoverTimer())
            timer->stop();
    });
}

void StartHover(DWORD ms)
{
    RunOnGui([ms] {
        // QTimer takes an int while a hover time is a DWORD, so larger values are cut to INT_MAX
        // instead of turning negative. Starting a running timer begins its wait anew.
        if (QTimer* timer = HoverTimer())
            timer->start(static_cast<int>(std::min<DWORD>(ms, INT_MAX)));
    });
}

// Builds the MK_ bits that client mouse messages carry in wParam. Alt has no such bit and has to
// be read from the key state.
UINT KeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    if (buttons & Qt::BackButton)
        keys |= MK_XBUTTON1;
    if (buttons & Qt::ForwardButton)
        keys |= MK_XBUTTON2;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

// The buttons and modifiers as GetKeyState knows them.
UINT KeysNow()
{
    UINT keys = 0;
    if (Down(VK_LBUTTON))
        keys |= MK_LBUTTON;
    if (Down(VK_RBUTTON))
        keys |= MK_RBUTTON;
    if (Down(VK_MBUTTON))
        keys |= MK_MBUTTON;
    if (Down(VK_SHIFT))
        keys |= MK_SHIFT;
    if (Down(VK_CONTROL))
        keys |= MK_CONTROL;
    return keys;
}

// The modifier keys as the event says they are (a key event of a modifier
// itself sets its own state).
void FeedModifiers(Qt::KeyboardModifiers modifiers)
{
    const std::pair<Qt::KeyboardModifier, std::array<int, 3>> sides[] = {
        {Qt::ShiftModifier, {VK_SHIFT, VK_LSHIFT, VK_RSHIFT}},
        {Qt::ControlModifier, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}},
        {Qt::AltModifier, {VK_MENU, VK_LMENU, VK_RMENU}},
    };
    for (const auto& [modifier, keysOfSide] : sides) {
        const bool down = modifiers & modifier;
        // A modifier whose state already agrees is left alone, which keeps the left or right side
        // that SetSidedKey recorded for it.
        if (down == Down(keysOfSide[0]))
            continue;
        // The event does not say which side is down, so only the general key is set. On release
        // all three are cleared, or a sided key could stay down with its general key up.
        if (down) {
            SetKeyDown(keysOfSide[0], true);
        } else {
            for (int vk : keysOfSide)
                SetKeyDown(vk, false);
        }
    }
}

// Sets all five buttons, not only the one that changed, so a release that never arrived is made
// good by the next event.
void FeedKeyState(UINT keys, Qt::KeyboardModifiers modifiers, bool withModifiers)
{
    SetKeyDown(VK_LBUTTON, keys & MK_LBUTTON);
    SetKeyDown(VK_RBUTTON, keys & MK_RBUTTON);
    SetKeyDown(VK_MBUTTON, keys & MK_MBUTTON);
    SetKeyDown(VK_XBUTTON1, keys & MK_XBUTTON1);
    SetKeyDown(VK_XBUTTON2, keys & MK_XBUTTON2);
    if (withModifiers)
        FeedModifiers(modifiers);
}

QPoint ClampToClip(QPoint p)
{
    std::lock_guard lock(g_mouseMutex);
    const auto& clip = Mouse().clip;
    if (!clip)
        return p;
    // QRect::right() and bottom() are the last pixels inside: a clip 100 wide starting at 0 keeps
    // x between 0 and 99. std::clamp needs the low bound not above the high one, which holds
    // because ClipCursor stores no empty rectangle.
    return QPoint(std::clamp(p.x(), clip->left(), clip->right()), std::clamp(p.y(), clip->top(), clip->bottom()));
}

QPoint ClientOrigin(HWND hWnd)
{
    POINT origin{0, 0};
    ::ClientToScreen(hWnd, &origin);
    return QPoint(origin.x, origin.y);
}

// Time and pointer position are stamped as the message is posted, not when it is fetched. Only
// moves ask for `coalesce`; presses, releases and keys must each arrive.
void Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool coalesce = false)
{
    POINT pt{};
    ::GetCursorPos(&pt);
    PostInput(hWnd, MSG{hWnd, message, wParam, lParam, GetTickCount(), pt}, coalesce);
}

// The cast to WORD keeps the low 16 bits, so negative positions survive: -5 is packed as 0xFFFB,
// which GET_X_LPARAM reads as -5 again. Such values occur left of or above a window that has the
// capture.
LPARAM Pack(QPoint p) { return MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())); }

// The window under the mouse changed: a tracked window the mouse left hears of it.
void UpdateUnder(HWND under, int hit)
{
    HWND leave = nullptr;
    bool nonClient = false;
    {
        std::lock_guard lock(g_mouseMutex);
        MouseState& m = Mouse();
        m.under = under;
        m.underHit = hit;
        if (m.track) {
            nonClient = m.trackFlags & TME_NONCLIENT;
            // Client tracking needs a client hit and nonclient tracking any other hit. With
            // HTCAPTION and TME_NONCLIENT the comparison is false != true, so the pointer counts
            // as inside; with HTCAPTION and plain tracking it is outside.
            const bool inside = under == m.track && ((hit == HTCLIENT) != nonClient);
            // A window that holds the capture still gets the mouse, so its tracking lasts until a
            // change that comes after the capture ends.
            if (!inside && GetCapture() != m.track) {
                if (m.trackFlags & TME_LEAVE)
                    leave = m.track;
                // Leaving uses up the whole request, any open hover included. The window has to
                // call TrackMouseEvent again to hear of the next leave.
                m.track = nullptr;
                m.trackFlags = 0;
            }
        }
    }
    if (leave) {
        StopHover();
        Post(leave, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    }
}

// Restarts the wait when the tracked window's pointer leaves the hover box. After a stop at (100,
// 100) the box covers 98 to 101 on both axes: a move to 101 changes nothing, one to 102 centres a
// new box there and starts the full time again.
void HoverMaybe(HWND target, QPoint screen)
{
    std::lock_guard lock(g_mouseMutex);
    MouseState& m = Mouse();
    if (m.track != target || !(m.trackFlags & TME_HOVER) || m.hoverBox.contains(screen))
        return;
    m.hoverBox = QRect(screen - QPoint(kHoverBox / 2, kHoverBox / 2), QSize(kHoverBox, kHoverBox));
    StartHover(m.hoverMs);
}

void OnHoverTimeout()
{
    HWND target = nullptr;
    bool nonClient = false;
    int hit = HTCLIENT;
    {
        std::lock_guard lock(g_mouseMutex);
        MouseState& m = Mouse();
        // The request is checked again here because the timer can fire after the window was
        // cancelled, forgotten or left.
        if (!m.track || !(m.trackFlags & TME_HOVER) || m.under != m.track)
            return;
        target = m.track;
        nonClient = m.trackFlags & TME_NONCLIENT;
        hit = m.underHit;
        m.trackFlags &= ~TME_HOVER;  // once per request
        if (!m.trackFlags)
            m.track = nullptr;
    }
    POINT pt{};
    ::GetCursorPos(&pt);
    const QPoint screen(pt.x, pt.y);
    // The two forms differ in both parameters: nonclient takes the hit code and screen
    // coordinates, client the MK_ bits and client coordinates.
    if (nonClient)
        Post(target, WM_NCMOUSEHOVER, static_cast<WPARAM>(hit), Pack(screen));
    else
        Post(target, WM_MOUSEHOVER, KeysNow(), Pack(screen - ClientOrigin(target)));
}

// Null away from the GUI thread, because a QTimer can only be started and stopped in its own
// thread. The first call on the GUI thread creates it, single-shot, so each start yields at most
// one hover.
QTimer* HoverTimer()
{
    if (!IsGuiThread())
        return nullptr;
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, [] {
            // Qt does not support exceptions passing from a slot through its event loop, so they
            // end here.
            try {
                OnHoverTimeout();
            } catch (...) {
            }
        });
        return t;
    }();
    return timer;
}

// Moving or sizing with the mouse, when the window system does not do it.
bool Dragging(QPoint screen, MouseKind kind, UINT keys)
{
    HWND hWnd = nullptr;
    int hit = 0;
    QPoint start;
    RECT rect{};
    {
        std::lock_guard lock(g_mouseMutex);
        MouseState& m = Mouse();
        if (!m.drag)
            return false;
        // The window can be destroyed in the middle of a drag; the event is then handled as an
        // ordinary one.
        if (!IsWindow(m.drag)) {
            m.drag = nullptr;
            return false;
        }
        hWnd = m.drag;
        hit = m.dragHit;
        start = m.dragStart;
        rect = m.dragRect;
        // Cleared under the lock before WM_EXITSIZEMOVE is sent, so a handler that causes further
        // mouse input finds no drag. A move without the left button ends the drag too, in case the
        // release was never reported.
        if (kind == MouseKind::Release || !(keys & MK_LBUTTON))
            m.drag = nullptr;
    }
    if (kind == MouseKind::Release || !(keys & MK_LBUTTON)) {
        SendMessageA(hWnd, WM_EXITSIZEMOVE, 0, 0);
        return true;
    }
    // Measured from the start of the drag, so a rectangle altered by a handler does not add up
    // over the steps. With a start at x 200, the pointer at 230 and a right edge that began at
    // 150, HTRIGHT puts the edge at 180.
    const QPoint d = screen - start;
    RECT r = rect;
    if (hit == HTCAPTION) {
        ::OffsetRect(&r, d.x(), d.y());
    } else {
        if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
            r.left += d.x();
        if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
            r.right += d.x();
        if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT)
            r.top += d.y();
        if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
            r.bottom += d.y();
    }
    // WM_MOVING and WM_SIZING see (and may change) the rectangle in screen coordinates.
    POINT origin{0, 0};
    // The stored rectangle is relative to the parent's client area for a child window. The origin
    // is added for the message and taken off again before SetWindowPos; for a top-level window it
    // stays (0, 0).
    HWND parent = ::GetAncestor(hWnd, GA_PARENT);
    const bool child = parent && parent != ::GetDesktopWindow();
    if (child)
        ::ClientToScreen(parent, &origin);
    ::OffsetRect(&r, origin.x, origin.y);
    // The sizing hit codes and the WMSZ_ codes run in the same order, so a fixed offset converts
    // them: HTLEFT (10) gives WMSZ_LEFT (1) and HTBOTTOMRIGHT (17) gives WMSZ_BOTTOMRIGHT (8).
    if (hit == HTCAPTION)
        SendMessageA(hWnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    else
        SendMessageA(hWnd, WM_SIZING, static_cast<WPARAM>(hit - HTLEFT + WMSZ_LEFT), reinterpret_cast<LPARAM>(&r));
    ::OffsetRect(&r, -origin.x, -origin.y);
    ::SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

struct ButtonMessages {
    UINT down;
    UINT up;
    UINT dbl;
    UINT ncDown;
    UINT ncUp;
    UINT ncDbl;
};

// Empty for the back and forward buttons, whose presses and releases are therefore not posted, and
// for the no-button value of a move. Their MK_ bits still travel with other messages.
std::optional<ButtonMessages> MessagesOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return ButtonMessages{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP,
                              WM_NCLBUTTONDBLCLK};
    case Qt::RightButton:
        return ButtonMessages{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONUP,
                              WM_NCRBUTTONDBLCLK};
    case Qt::MiddleButton:
        return ButtonMessages{WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_NCMBUTTONDOWN, WM_NCMBUTTONUP,
                              WM_NCMBUTTONDBLCLK};
    default:
        return std::nullopt;
    }
}

// Whether a press completes a double click. Qt's own pairing is not used: it
// pairs presses on different windows and only forgets the first press when a
// move event reports the pointer far from it, so a quick later click elsewhere
// could come out as a double click.
bool PressMakesDoubleClick(HWND target, Qt::MouseButton button, QPoint screen, std::uint64_t timeMs)
{
    const auto interval = static_cast<std::uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const QSize box(GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK));
    std::lock_guard lock(g_mouseMutex);
    return Mouse().clicks.Press(target, static_cast<int>(button), screen, timeMs, interval, box);
}

// Without CS_DBLCLKS in its class a window gets a second button-down in place of the double-click
// message. The window record is read under the table lock, and an unknown window counts as having
// no such style.
bool ClassHasDoubleClicks(HWND hWnd)
{
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    return record && record->wndClass && (record->wndClass->style & CS_DBLCLKS);
}

// Climbs from the clicked window and tells each parent in that parent's own client coordinates. It
// stops at the first window that is not a child or has WS_EX_NOPARENTNOTIFY, so windows further
// out hear nothing.
void ParentNotify(HWND target, UINT message, QPoint screen)
{
    for (HWND child = target;;) {
        if (static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)) & WS_EX_NOPARENTNOTIFY)
            return;
        if (!(static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)) & WS_CHILD))
            return;
        HWND parent = ::GetAncestor(child, GA_PARENT);
        if (!parent || parent == ::GetDesktopWindow())
            return;
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(message, 0), Pack(screen - ClientOrigin(parent)));
        child = parent;
    }
}

// Everything a mouse event becomes. `from`: the top-level window whose widget
// reported it (null for a move made by SetCursorPos).
// Whether the window lies in an MDI child that is not the active one: a
// click there activates the child, as a click in an inactive window does.
bool InInactiveMdiChild(HWND hWnd)
{
    for (HWND w = hWnd; w; w = ::GetParent(w)) {
        if (!(static_cast<DWORD>(::GetWindowLongA(w, GWL_STYLE)) & WS_CHILD))
            return false;
        // The nearest MDI child on the way up decides, by asking its client window which child is
        // active. Reaching a window that is not a child first means there is none.
        if (static_cast<DWORD>(::GetWindowLongA(w, GWL_EXSTYLE)) & WS_EX_MDICHILD) {
            HWND client = ::GetParent(w);
            return client && reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) != w;
        }
    }
    return false;
}

// Works in a fixed order, and many steps can end it: clip, running drag, scroll bar, hit test and
// leave, activation, cursor, then the post. The steps that send messages run window code, which
// may destroy the target, so IsWindow is asked again after them.
void RouteMouse(HWND from, MouseKind kind, Qt::MouseButton button, UINT keys, QPoint screen, std::uint64_t timeMs)
{
    screen = ClampToClip(screen);
    display::SetCursorState(screen.x(), screen.y());
    if (Dragging(screen, kind, keys))
        return;
    if (ScrollBarTrackingMouse(POINT{screen.x(), screen.y()}, kind == MouseKind::Release))
        return;
    int underHit = HTNOWHERE;
    RECT fromRect{};
    // While a button is held Qt keeps reporting to the pressed widget wherever the pointer is, so
    // the reporting window is passed to the hit test only when the point really lies in it. Right
    // and bottom edges are outside, as for any RECT.
    const bool inFrom = from && ::GetWindowRect(from, &fromRect) && screen.x() >= fromRect.left &&
                        screen.x() < fromRect.right && screen.y() >= fromRect.top && screen.y() < fromRect.bottom;
    HWND under = HitWindow(POINT{screen.x(), screen.y()}, inFrom ? from : nullptr, &underHit);
    UpdateUnder(under, underHit);
    const HWND capture = GetCapture();
    HWND target = capture ? capture : under;
    // A capturing window receives everything as client messages, even with the pointer over a
    // frame or outside the window.
    int hit = capture ? HTCLIENT : underHit;
    if (!target)
        return;
    if (!capture && !IsWindowEnabled(::GetAncestor(target, GA_ROOT)))
        return;  // a disabled window (the owner of a modal dialog) takes no input
    if (kind == MouseKind::Move) {
        std::lock_guard lock(g_mouseMutex);
        MouseState& m = Mouse();
        if (m.lastPoint == screen && m.lastTarget == target && m.lastKeys == keys)
            return;  // no move: nothing to say (a pointer set where it is)
        m.lastPoint = screen;
        m.lastTarget = target;
        m.lastKeys = keys;
    }
    const auto buttons = MessagesOf(button);
    // From here on `buttons` holds a value for every press and release, so the dereferences below
    // need no test of their own.
    if (kind != MouseKind::Move && !buttons)
        return;
    const UINT mouseMessage = kind == MouseKind::Move ? WM_MOUSEMOVE
                              : kind == MouseKind::Release ? buttons->up
                                                           : buttons->down;
    // Pairing is decided before activation, so a press the activation eats
    // still counts as the first of a pair.
    const bool twice = (kind == MouseKind::Press || kind == MouseKind::DoubleClick) &&
                       PressMakesDoubleClick(target, button, screen, timeMs);
    if ((kind == MouseKind::Press || kind == MouseKind::DoubleClick) && !capture) {
        HWND top = ::GetAncestor(target, GA_ROOT);
        // Asked only when the click would change something: the top-level window is not active, or
        // the click falls in an MDI child that is not the active one. In the second case the top
        // level may be active already, and then the Activate call below is skipped.
        if (top && (top != ActiveWindow() || InInactiveMdiChild(target))) {
            const LRESULT how = SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                             MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(mouseMessage)));
            if ((how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) && top != ActiveWindow())
                Activate(top, WA_CLICKACTIVE, true);
            // The two "eat" answers drop the click itself; with MA_ACTIVATEANDEAT the window is
            // activated but never sees the press.
            if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT)
                return;
            if (!IsWindow(target))
                return;
        }
    }
    if (!capture && tidemark::window::WaitCursorCount() > 0) {
        // A wait in progress keeps the hourglass over every window.
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        ApplyCursor();
    } else if (!capture) {
        // Sent before the mouse message is posted, so the window can set its cursor first. With a
        // capture this step is skipped and the cursor stays as it was.
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(mouseMessage)));
        ApplyCursor();
        if (!IsWindow(target))
            return;
    }
    const bool client = hit == HTCLIENT;
    const QPoint local = screen - ClientOrigin(target);
    UINT message = 0;
    switch (kind) {
    case MouseKind::Move:
        message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
        break;
    case MouseKind::Release:
        message = client ? buttons->up : buttons->ncUp;
        break;
    case MouseKind::Press:
    case MouseKind::DoubleClick: {
        // A double click in the client area depends on the class style, one outside it does not: a
        // caption gets WM_NCLBUTTONDBLCLK either way. With the style, two quick clicks in a client
        // area come out as down, up, double click, up.
        if (client)
            message = twice && ClassHasDoubleClicks(target) ? buttons->dbl : buttons->down;
        else
            message = twice ? buttons->ncDbl : buttons->ncDown;
        // The parents are told of a button-down even when the window itself gets the double-click
        // message, and they hear of it before the window takes its message from the queue.
        if (client && !capture)
            ParentNotify(target, buttons->down, screen);
        break;
    }
    }
    if (client)
        Post(target, message, keys, Pack(local), kind == MouseKind::Move);
    else
        Post(target, message, static_cast<WPARAM>(hit), Pack(screen), kind == MouseKind::Move);
    if (kind == MouseKind::Move)
        HoverMaybe(target, screen);
}

MouseKind KindOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
        return MouseKind::Press;
    case QEvent::MouseButtonRelease:
        return MouseKind::Release;
    case QEvent::MouseButtonDblClick:
        return MouseKind::DoubleClick;
    default:
        return MouseKind::Move;
    }
}

// Added to the event's position inside the widget, so screen positions follow the window's own
// rectangle and not Qt's idea of where the widget is.
QPoint TopOrigin(HWND top)
{
    RECT r{};
    ::GetWindowRect(top, &r);
    return QPoint(r.left, r.top);
}

}  // namespace

// ---------------------------------------------------------------------------
// From the widgets

namespace tidemark::window::detail {

bool ReplayingKey() { return t_replaying > 0; }

void MouseEventFromQt(HWND top, const QMouseEvent& event)
{
    if (!IsWindow(top))
        return;
    const QPoint screen = TopOrigin(top) + event.position().toPoint();
    const UINT keys = KeysOf(event.buttons(), event.modifiers());
    // Done here at once, before the window's thread takes over, so the key state is current even
    // when that thread is busy.
    FeedKeyState(keys, event.modifiers(), true);
    const QPoint clamped = ClampToClip(screen);
    if (clamped != screen && !Offscreen())
        QCursor::setPos(clamped);  // ClipCursor, as well as we can
    // The window's own thread hit-tests and turns the event into messages,
    // so the GUI thread never waits on another thread's window procedure.
    const MouseKind kind = KindOf(event.type());
    // Copied out because the event is only valid during this call.
    const Qt::MouseButton button = event.button();
    const std::uint64_t timeMs = event.timestamp();
    RunMouseOnWindowThread(top, [top, kind, button, keys, clamped, timeMs] {
        RouteMouse(top, kind, button, keys, clamped, timeMs);
    });
}

// Posts a window the message that matches a mouse event whose position and window are already
// known. Unlike RouteMouse it takes the window as the one under the pointer, with a client hit,
// and does no hit test, capture routing, WM_MOUSEACTIVATE or WM_SETCURSOR.
void MirrorMouseFromQt(HWND hWnd, QWidget*, const QMouseEvent& event)
{
    const QPoint screen = event.globalPosition().toPoint();
    const UINT keys = KeysOf(event.buttons(), event.modifiers());
    FeedKeyState(keys, event.modifiers(), true);
    display::SetCursorState(screen.x(), screen.y());
    UpdateUnder(hWnd, HTCLIENT);
    const auto buttons = MessagesOf(event.button());
    const MouseKind kind = KindOf(event.type());
    UINT message = WM_MOUSEMOVE;
    if (kind != MouseKind::Move) {
        if (!buttons)
            return;
        message = kind == MouseKind::Release ? buttons->up
                  : (PressMakesDoubleClick(hWnd, event.button(), screen, event.timestamp()) &&
                     ClassHasDoubleClicks(hWnd))
                      ? buttons->dbl
                      : buttons->down;
        if (kind != MouseKind::Release) {
            HWND top = ::GetAncestor(hWnd, GA_ROOT);
            // WM_MOUSEACTIVATE is not sent on this path, so RefusesActivation is what keeps a
            // window from being activated by the press.
            if (top && top != ActiveWindow() && !RefusesActivation(top))
                Activate(top, WA_CLICKACTIVE, false);
        }
    }
    Post(hWnd, message, keys, Pack(screen - ClientOrigin(hWnd)), kind == MouseKind::Move);
}

void WheelEventFromQt(HWND top, const QWheelEvent& event)
{
    if (!IsWindow(top))
        return;
    const QPoint screen = TopOrigin(top) + event.position().toPoint();
    const UINT keys = KeysOf(event.buttons(), event.modifiers());
    FeedKeyState(keys, event.modifiers(), true);
    QPoint delta = event.angleDelta();
    int amount = delta.y();
    if (amount == 0 && (event.modifiers() & Qt::AltModifier))
        amount = delta.x();  // Qt turns Alt+wheel sideways
    // A turn with no vertical part posts nothing, unless Alt was held.
    if (amount == 0)
        return;
    // Windows sends the wheel to the focus window (of whichever thread).
    HWND target = FocusWindow();
    if (!target)
        target = ActiveWindow();
    const LPARAM where = Pack(screen);
    // The amount goes into the high word as a signed 16-bit value: one notch down, -120, becomes
    // 0xFF88 there.
    const WPARAM how = MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(static_cast<short>(amount)));
    if (target) {
        // A disabled focus window swallows the wheel; it is not passed on to the window under the
        // pointer.
        if (IsWindowEnabled(target))
            Post(target, WM_MOUSEWHEEL, how, where);
        return;
    }
    // With neither focus nor active window the wheel goes to whatever lies under the pointer,
    // looked up on the thread of the reporting window.
    RunInputOnWindowThread(top, [top, screen, how, where] {
        int hit = 0;
        const HWND under = HitWindow(POINT{screen.x(), screen.y()}, top, &hit);
        if (under && IsWindowEnabled(under))
            Post(under, WM_MOUSEWHEEL, how, where);
    });
}

// Updates the key state, works out the message parameters and leaves the choice of window to the
// target thread. True means the key was accepted, even if that thread later finds no window to
// post it to. False leaves the key to the caller: during a replay, for a key with neither code nor
// text, or with no window to start from.
bool KeyEventFromQt(HWND from, const QKeyEvent& event, QObject* receiver)
{
    if (ReplayingKey())
        return false;
    const bool press = event.type() == QEvent::KeyPress;
    const int vk = VirtualKeyOf(event.key(), event.modifiers());
    const QString text = event.text();
    if (vk == 0 && text.isEmpty())
        return false;
    const bool right = RightHand(event);
    if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU)
        FeedModifiers(event.modifiers());
    // Read before the state is set below; afterwards a pressed key would always look as if it had
    // been down already.
    const bool wasDown = vk && Down(vk);
    if (vk) {
        SetSidedKey(vk, right, press);
        // The lock keys flip on the first press only. Counting auto-repeats would make the state
        // flicker while the key is held.
        if (press && !event.isAutoRepeat() && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL))
            SetKeyToggled(vk, !(GetKeyState(vk) & 1));
    }
    // The focus of whichever thread owns it: its windows show on this thread's widgets.
    const HWND focus = FocusWindow();
    const HWND anchor = from ? from : focus ? focus : ActiveWindow();
    if (!anchor)
        return false;
    const bool alt = Down(VK_MENU);
    const bool control = Down(VK_CONTROL);
    // Window, message and lParam are still empty here; the closure fills them in on its own copy.
    KeyRecord record{nullptr, 0, static_cast<WPARAM>(vk), 0, text, event.key(), event.modifiers(),
                     event.nativeScanCode(), event.nativeVirtualKey(), event.nativeModifiers(),
                     event.isAutoRepeat(), receiver};
    // Alt with Ctrl is left out because AltGr can be reported that way, and it types ordinary
    // characters. The release of Alt is named separately, since by then the state above already
    // says Alt is up.
    const bool forceSystem = (alt && !control) || vk == VK_F10 || (vk == VK_MENU && !press);
    const bool previous = press ? (event.isAutoRepeat() || wasDown) : true;
    // For the A key (scan code 0x1E) a first press gives 0x001E0001 and the release 0xC01E0001:
    // repeat count 1 in the low word, scan code from bit 16, and bits 30 and 31 set on release.
    const auto lParam = static_cast<LPARAM>(static_cast<DWORD>(
        1u | (ScanOf(vk) << 16) | (Extended(vk, event, right) ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u) |
        (previous ? 1u << 30 : 0u) | (press ? 0u : 1u << 31)));
    // Keys typed right after a click go to the window the click focused:
    // the window is picked once the click has been handled.
    RunKeyOnWindowThread(anchor, [from, focus, vk, press, forceSystem, lParam, record]() mutable {
        const HWND now = FocusWindow();
        // The window that reported the key keeps it only while the focus is where it was at the
        // time of the event. If a click handled in between moved the focus, the new focus window
        // gets the key.
        HWND target = now == focus && from && IsWindow(from) ? from : now;
        bool system = forceSystem;
        if (!target) {
            target = ActiveWindow();
            system = true;  // no focus: the active window gets system keys
        }
        if (!target)
            return;
        if (!vk) {
            // A character without a key of a US keyboard: only the character.
            if (press)
                for (uint code : record.text.toUcs4())
                    Post(target, system ? WM_SYSCHAR : WM_CHAR, code, 1);
            return;
        }
        const UINT message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        record.hwnd = target;
        record.message = message;
        record.lParam = lParam;
        {
            // The record must be stored before the message is posted, or the thread that takes the
            // message could look for it too early.
            std::lock_guard lock(g_keyMutex);
            auto& records = KeyRecords();
            records.push_back(record);
            // A key still in the queue keeps its record (its character and
            // modifiers as they were typed), however far the window thread
            // lags behind; messages a window never takes out are dropped at
            // a bound.
            while (records.size() > kKeptKeyRecords && (records.front().taken || records.size() > kMaxKeyRecords))
                records.pop_front();
        }
        Post(target, message, static_cast<WPARAM>(vk), lParam);
    });
    return true;
}

// Posts text that comes without a key, one WM_CHAR per code point, so a character made of two
// UTF-16 units still arrives as one message. No key records are made.
void TextFromQt(HWND, const QString& text, HWND to)
{
    const HWND focus = FocusWindow();
    const HWND anchor = to ? to : focus ? focus : ActiveWindow();
    if (!anchor)
        return;
    // Like a key: to the focus once a click before it has been handled.
    RunKeyOnWindowThread(anchor, [to, focus, text] {
        const HWND now = FocusWindow();
        HWND target = now == focus && to && IsWindow(to) ? to : now;
        if (!target)
            target = ActiveWindow();
        if (!target)
            return;
        for (uint code : text.toUcs4())
            Post(target, WM_CHAR, code, 1);
    });
}

void MouseLeftTop(HWND)
{
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;  // still pressed: Qt keeps reporting to the pressed widget
    // With nothing under the pointer a tracked window gets its leave message, unless it holds the
    // capture.
    UpdateUnder(nullptr, HTNOWHERE);
}

// Gives a key message the window did not want back to the Qt widget it hosts. True means the
// message is dealt with; false that there is no widget taking keys, the call is not on the GUI
// thread, or no Qt key matches.
bool ReplayKeyToWidget(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    QPointer<QWidget> hosted;
    {
        // The widget is copied into a guarded pointer and the lock released before any event is
        // sent, as the widget's handlers may call back into the window functions.
        std::lock_guard lock(TableMutex());
        DisplayPeer* peer = PeerLocked(hWnd);
        if (!peer || !peer->hosted || !peer->hostOptions.routeKeys)
            return false;
        hosted = peer->hosted;
    }
    if (!IsGuiThread() || !hosted)
        return false;
    const auto record = FindKey(hWnd, message, wParam, lParam);
    // The widget that first got the key comes first, then the focus widget inside the hosted one,
    // then the hosted widget itself.
    QObject* receiver = record && record->receiver ? record->receiver.data() : nullptr;
    if (!receiver)
        receiver = hosted->focusWidget() ? static_cast<QObject*>(hosted->focusWidget()) : hosted.data();
    std::unique_ptr<QKeyEvent> event;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        // The key without its text: the text comes with WM_CHAR, which the
        // window may refuse.
        if (record)
            event = std::make_unique<QKeyEvent>(press ? QEvent::KeyPress : QEvent::KeyRelease, record->qtKey,
                                                record->modifiers, record->scanCode, record->virtualKey,
                                                record->nativeModifiers, QString(), record->autoRepeat);
        else if (int key = QtKeyOf(static_cast<int>(wParam)))
            event = std::make_unique<QKeyEvent>(press ? QEvent::KeyPress : QEvent::KeyRelease, key, ModifiersNow());
        break;
    }
    case WM_CHAR:
    case WM_SYSCHAR: {
        const char32_t code = static_cast<char32_t>(wParam);
        // Enter, Tab and Backspace already reached the widget as key presses, so their characters
        // are reported as handled and not sent a second time.
        if (code < 0x20 || code == 0x7F)
            return true;  // control characters act through their keys
        // Sent as a press with text and no particular key, so the widget inserts the character but
        // sees no shortcut key.
        event = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_unknown, ModifiersNow(),
                                            QString::fromUcs4(&code, 1));
        break;
    }
    default:
        return false;
    }
    if (!event)
        return false;
    ++t_replaying;
    // Lowers the count even if the receiver throws; a count left above zero would block all
    // further keys on this thread.
    struct Done {
        ~Done() { --t_replaying; }
    } done;
    QCoreApplication::sendEvent(receiver, event.get());
    return true;
}

// Clears every stored handle to the window or to one of its descendants. IsChild needs the parent
// links, so this has to run while the window tree is still intact.
void ForgetMouseWindow(HWND hWnd)
{
    std::lock_guard lock(g_mouseMutex);
    MouseState& m = Mouse();
    auto gone = [&](HWND h) { return h && (h == hWnd || IsChild(hWnd, h)); };
    if (gone(m.under))
        m.under = nullptr;
    if (gone(m.lastTarget))
        m.lastTarget = nullptr;
    // Without this, a new window that was given the same handle value could complete a double
    // click begun on the old one.
    if (gone(m.clicks.FirstWindow()))
        m.clicks.Reset();
    if (gone(m.track)) {
        m.track = nullptr;
        m.trackFlags = 0;
    }
    if (gone(m.drag))
        m.drag = nullptr;
}

// Begins a move or resize by mouse. `hit` is the HT code of the part grabbed: HTCAPTION moves the
// window, the edge and corner codes size it. If the window manager takes over, no drag is stored
// and no WM_ENTERSIZEMOVE is sent here.
void StartMoveSize(HWND hWnd, int hit, QPoint screen)
{
    if (!Offscreen() && IsGuiThread()) {
        // A window manager moves and sizes best; without one (a bare X
        // server) the moves below do it.
        QWidget* widget = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & WS_CHILD ? nullptr
                                                                                         : TopLevelWidget(hWnd);
        if (QWindow* window = widget ? widget->windowHandle() : nullptr) {
            Qt::Edges edges;
            if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
                edges |= Qt::LeftEdge;
            if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
                edges |= Qt::RightEdge;
            if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT)
                edges |= Qt::TopEdge;
            if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
                edges |= Qt::BottomEdge;
            // Both calls return false where the platform cannot do it, and the code then falls
            // through to its own drag.
            if (hit == HTCAPTION ? window->startSystemMove() : window->startSystemResize(edges))
                return;
        }
    }
    RECT rect{};
    ::GetWindowRect(hWnd, &rect);
    HWND parent = ::GetAncestor(hWnd, GA_PARENT);
    // Turns the screen rectangle into the parent's client coordinates, which Dragging expects and
    // SetWindowPos takes for a child.
    if (parent && parent != ::GetDesktopWindow()) {
        POINT origin{0, 0};
        ::ClientToScreen(parent, &origin);
        ::OffsetRect(&rect, -origin.x, -origin.y);
    }
    {
        std::lock_guard lock(g_mouseMutex);
        MouseState& m = Mouse();
        m.drag = hWnd;
        m.dragHit = hit;
        m.dragStart = screen;
        m.dragRect = rect;
    }
    // Sent last and outside the lock, so the handler already finds the drag in place and may
    // itself call mouse functions.
    SendMessageA(hWnd, WM_ENTERSIZEMOVE, 0, 0);
}

// Fills in the modifiers as they were when the key was typed, not as they are now. For a key
// without a record it returns false and leaves the three outputs alone.
bool ReadKeyModifiers(const MSG& msg, bool& shift, bool& control, bool& alt)
{
    // Overwritten with each call, with nothing if there is no record, so FindKey cannot match a
    // key left over from an earlier message.
    t_handled = TakeKey(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    const auto& record = t_handled;
    if (!record)
        return false;
    shift = record->modifiers & Qt::ShiftModifier;
    control = record->modifiers & Qt::ControlModifier;
    alt = record->modifiers & Qt::AltModifier;
    // A modifier's own key: its state after the key, as the message leaves it.
    const bool press = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    switch (msg.wParam) {
    case VK_SHIFT: shift = press; break;
    case VK_CONTROL: control = press; break;
    case VK_MENU: alt = press; break;
    default: break;
    }
    return true;
}

// The two belong together: the reader sets the record for the message in hand, and the translator
// then takes its text from it.
void InstallKeyTranslator()
{
    SetKeyTranslator(&TranslateKey);
    SetKeyModifierReader(&ReadKeyModifiers);
}

}  // namespace tidemark::window::detail

// ---------------------------------------------------------------------------
// Cursors

namespace {

struct SystemCursor {
    int id;
    Qt::CursorShape shape;
};

constexpr SystemCursor kSystemCursors[] = {
    {32512, Qt::ArrowCursor},   {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},      {32515, Qt::CrossCursor},
    {32516, Qt::UpArrowCursor}, {32640, Qt::SizeAllCursor},   {32641, Qt::ArrowCursor},     {32642, Qt::SizeFDiagCursor},
    {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor}, {32645, Qt::SizeVerCursor},   {32646, Qt::SizeAllCursor},
    {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor}, {32650, Qt::BusyCursor}, {32651, Qt::WhatsThisCursor},
};

// Guards both maps below, which SystemCursorHandle fills together: from id to handle, and from
// handle to Qt shape.
std::mutex g_cursorMutex;

std::map<int, HCURSOR>& SystemCursorHandles()
{
    static auto* handles = new std::map<int, HCURSOR>;
    return *handles;
}

std::map<HCURSOR, Qt::CursorShape>& SystemCursorShapes()
{
    static auto* shapes = new std::map<HCURSOR, Qt::CursorShape>;
    return *shapes;
}

// A plain picture of a system cursor, for DrawIcon and GetIconInfo.
QImage DrawSystemCursor(Qt::CursorShape shape, POINT* hotspot)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    // The hotspot defaults to the centre of the 32 by 32 picture. Shapes with a tip replace it:
    // (0, 0) for the arrows, (14, 2) for the finger of the hand.
    p.setBrush(Qt::white);
    *hotspot = POINT{16, 16};
    switch (shape) {
    case Qt::ArrowCursor:
    case Qt::UpArrowCursor:
    case Qt::WhatsThisCursor:
    case Qt::BusyCursor: {
        const QPointF arrow[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}};
        p.drawPolygon(arrow, 7);
        *hotspot = POINT{0, 0};
        break;
    }
    case Qt::IBeamCursor:
        p.drawLine(16, 6, 16, 26);
        p.drawLine(13, 6, 19, 6);
        p.drawLine(13, 26, 19, 26);
        break;
    case Qt::PointingHandCursor:
        p.drawRoundedRect(10, 10, 12, 14, 3, 3);
        p.drawRect(12, 2, 4, 10);
        *hotspot = POINT{14, 2};
        break;
    case Qt::SizeHorCursor:
        p.drawLine(4, 16, 28, 16);
        break;
    case Qt::SizeVerCursor:
        p.drawLine(16, 4, 16, 28);
        break;
    case Qt::SizeFDiagCursor:
        p.drawLine(6, 6, 26, 26);
        break;
    case Qt::SizeBDiagCursor:
        p.drawLine(26, 6, 6, 26);
        break;
    case Qt::SizeAllCursor:
        p.drawLine(4, 16, 28, 16);
        p.drawLine(16, 4, 16, 28);
        break;
    case Qt::ForbiddenCursor:
        p.drawEllipse(6, 6, 20, 20);
        p.drawLine(9, 23, 23, 9);
        break;
    default:
        p.drawLine(4, 16, 28, 16);
        p.drawLine(16, 4, 16, 28);
        break;
    }
    return image;
}

// Makes the cursor on the first request and returns the same handle from then on. The lock stays
// held while it is made, so two threads asking at once cannot create two handles for one id. Null
// for an id not in the table.
HCURSOR SystemCursorHandle(int id)
{
    for (const SystemCursor& c : kSystemCursors) {
        if (c.id != id)
            continue;
        std::lock_guard lock(g_cursorMutex);
        HCURSOR& handle = SystemCursorHandles()[id];
        if (!handle) {
            POINT hotspot{};
            QImage image = DrawSystemCursor(c.shape, &hotspot);
            handle = tidemark::gdi::detail::NewIcon(std::move(image), false, hotspot);
            SystemCursorShapes()[handle] = c.shape;
        }
        return handle;
    }
    return nullptr;
}

// A null handle gives an invisible pointer. System cursors use Qt's own shape and not the picture
// drawn above; others are built from the icon's image and hotspot, and an unknown handle falls
// back to the arrow.
QCursor CursorFor(HCURSOR cursor)
{
    if (!cursor)
        return QCursor(Qt::BlankCursor);
    {
        std::lock_guard lock(g_cursorMutex);
        auto it = SystemCursorShapes().find(cursor);
        if (it != SystemCursorShapes().end())
            return QCursor(it->second);
    }
    auto icon = tidemark::gdi::detail::LookupIcon(cursor);
    if (!icon || icon->image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(icon->image), icon->hotspot.x, icon->hotspot.y);
}

}  // namespace

namespace tidemark::window::detail {

// Puts the current cursor on the top-level widget of the window under the mouse or, when there is
// a capture, of the capturing window. Off the GUI thread it passes itself on there, as widgets may
// only be touched on that thread.
void ApplyCursor()
{
    if (!QGuiApplication::instance())
        return;
    if (!IsGuiThread()) {
        RunOnGui([] { ApplyCursor(); });
        return;
    }
    HCURSOR cursor = nullptr;
    int showCount = 0;
    HWND over = nullptr;
    {
        std::lock_guard lock(g_mouseMutex);
        cursor = Mouse().cursor;
        showCount = Mouse().showCount;
        over = Mouse().under;
    }
    if (HWND capture = CaptureWindow())
        over = capture;
    QWidget* widget = over ? TopLevelWidget(over) : nullptr;
    if (!widget)
        return;
    // Hidden is 0 and a shown cursor is its handle plus 1, so a null cursor (1) differs from a
    // hidden pointer. RouteMouse calls this on nearly every move, and the stored key spares a
    // setCursor when nothing changed.
    const qulonglong key = showCount < 0 ? 0 : static_cast<qulonglong>(reinterpret_cast<uintptr_t>(cursor)) + 1;
    const QVariant applied = widget->property("tidemarkCursor");
    if (applied.isValid() && applied.toULongLong() == key)
        return;
    widget->setProperty("tidemarkCursor", key);
    widget->setCursor(showCount < 0 ? QCursor(Qt::BlankCursor) : CursorFor(cursor));
}

}  // namespace tidemark::window::detail

// Tries the module's resources first, so a program's own cursor wins over a system one with the
// same number. Only integer names can reach the system table.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (!name)
        return nullptr;
    if (auto cursor = static_cast<HCURSOR>(::LoadImageA(instance, name, IMAGE_CURSOR, 0, 0, LR_SHARED)))
        return cursor;
    if (IS_INTRESOURCE(name))
        if (HCURSOR system = SystemCursorHandle(static_cast<int>(reinterpret_cast<ULONG_PTR>(name))))
            return system;
    SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = nullptr;
    {
        std::lock_guard lock(g_mouseMutex);
        old = std::exchange(Mouse().cursor, cursor);
    }
    // Window procedures tend to set the same cursor on every WM_SETCURSOR, so work goes to the GUI
    // thread only for a change.
    if (old != cursor)
        RunOnGui([] { ApplyCursor(); });
    return old;
}

HCURSOR GetCursor()
{
    std::lock_guard lock(g_mouseMutex);
    return Mouse().cursor;
}

int ShowCursor(BOOL show)
{
    int count = 0;
    {
        std::lock_guard lock(g_mouseMutex);
        // Calls add up: from 0, one hide gives -1 and the pointer disappears, and after two hides
        // it takes two shows to bring it back.
        count = Mouse().showCount += show ? 1 : -1;
    }
    RunOnGui([] { ApplyCursor(); });
    return count;
}

BOOL ClipCursor(const RECT* rect)
{
    {
        std::lock_guard lock(g_mouseMutex);
        // A null or empty rectangle lifts the limit.
        if (rect && rect->right > rect->left && rect->bottom > rect->top)
            Mouse().clip = ToQRect(*rect);
        else
            Mouse().clip.reset();
    }
    POINT now{};
    ::GetCursorPos(&now);
    // The limit applies at once: a pointer outside it is moved to the nearest point inside,
    // without waiting for the next mouse event.
    const QPoint inside = ClampToClip(QPoint(now.x, now.y));
    if (inside != QPoint(now.x, now.y))
        ::SetCursorPos(inside.x(), inside.y());
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect)
{
    if (!rect)
        return FALSE;
    std::lock_guard lock(g_mouseMutex);
    *rect = Mouse().clip ? ToRect(*Mouse().clip)
                         : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    // Cursors come from LoadCursor, which shares them for the process.
    return cursor ? TRUE : FALSE;
}

BOOL SetCursorPos(int x, int y)
{
    const QPoint p = ClampToClip(QPoint(x, y));
    display::SetCursorState(p.x(), p.y());
    // The window under the pointer hears of the move, as from the mouse.
    RunOnGui([p] {
        if (!Offscreen())
            QCursor::setPos(p);
        // Time 0 does no harm here, since RouteMouse uses the time only to pair presses.
        RouteMouse(nullptr, MouseKind::Move, Qt::NoButton, KeysNow(), p, 0);
    });
    return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track || track->cbSize < sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A query overwrites the caller's structure with the open request and changes nothing; without
    // one, the flags are 0 and the window null.
    if (track->dwFlags & TME_QUERY) {
        std::lock_guard lock(g_mouseMutex);
        const MouseState& m = Mouse();
        track->dwFlags = m.track ? m.trackFlags : 0;
        track->hwndTrack = m.track;
        track->dwHoverTime = m.hoverMs;
        return TRUE;
    }
    if (!IsWindow(track->hwndTrack)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const DWORD kinds = track->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT);
    if (track->dwFlags & TME_CANCEL) {
        std::lock_guard lock(g_mouseMutex);
        MouseState& m = Mouse();
        if (m.track == track->hwndTrack) {
            // Only the kinds named are cancelled; when neither hover nor leave remains, the whole
            // request goes. A timer still running is harmless, as OnHoverTimeout checks the flags.
            m.trackFlags &= ~(kinds & (TME_HOVER | TME_LEAVE));
            if (!(m.trackFlags & (TME_HOVER | TME_LEAVE))) {
                m.track = nullptr;
                m.trackFlags = 0;
            }
        }
        return TRUE;
    }
    const bool nonClient = kinds & TME_NONCLIENT;
    bool inside = false;
    QPoint where;
    {
        std::lock_guard lock(g_mouseMutex);
        MouseState& m = Mouse();
        inside = m.under == track->hwndTrack && ((m.underHit == HTCLIENT) != nonClient);
        POINT pt{};
        ::GetCursorPos(&pt);
        where = QPoint(pt.x, pt.y);
        if (inside) {
            // A request for a new window starts from no flags. For the same window the flags add
            // up, so asking for hover keeps an earlier request for leave.
            if (m.track != track->hwndTrack)
                m.trackFlags = 0;
            m.track = track->hwndTrack;
            m.trackFlags |= kinds;
            m.hoverMs = track->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : track->dwHoverTime;
            m.hoverBox = QRect(where - QPoint(kHoverBox / 2, kHoverBox / 2), QSize(kHoverBox, kHoverBox));
        }
    }
    if (!inside) {
        // Not over the window now: the leave is due at once.
        if (kinds & TME_LEAVE)
            Post(track->hwndTrack, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    // The box was centred on the pointer above, so the wait begins from where the pointer is now.
    if (kinds & TME_HOVER)
        StartHover(track->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : track->dwHoverTime);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Keys

UINT MapVirtualKeyA(UINT code, UINT mapType)
{
    switch (mapType) {
    case MAPVK_VK_TO_VSC:
        return ScanOf(static_cast<int>(code));
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
        if (code == 0)
            return 0;
        // The keys of the main block first, then the keypad's and the rest.
        const int preferred[] = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_HOME, VK_UP, VK_PRIOR, VK_LEFT, VK_CLEAR,
                                 VK_RIGHT, VK_END, VK_DOWN, VK_NEXT, VK_INSERT, VK_DELETE, VK_OEM_2, VK_MULTIPLY,
                                 VK_NUMLOCK};
        // Several keys share a scan code, and the plain search further down would return the
        // lowest: for 0x35 that is VK_DIVIDE, while this list gives VK_OEM_2, the slash of the
        // main block. For 0x45 it picks VK_NUMLOCK over VK_PAUSE.
        for (int vk : preferred)
            if (ScanOf(vk) == code) {
                if (mapType == MAPVK_VSC_TO_VK_EX && vk == VK_SHIFT)
                    return VK_LSHIFT;
                return static_cast<UINT>(vk);
            }
        // The right Shift has a scan code of its own (0x36), which the list does not cover. Only
        // the EX form names the side; the plain one answers VK_SHIFT.
        if (code == ScanOf(VK_RSHIFT))
            return mapType == MAPVK_VSC_TO_VK_EX ? VK_RSHIFT : VK_SHIFT;
        for (int vk = 1; vk < 256; ++vk)
            if (ScanOf(vk) == code)
                return static_cast<UINT>(vk);
        return 0;
    }
    // Gives the character of the key without Shift, so VK_OEM_1 is ';' and not ':'. Letters come
    // back as capitals because their virtual keys are the capital letters, and keys that make no
    // character give 0.
    case MAPVK_VK_TO_CHAR: {
        const int vk = static_cast<int>(code);
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
            return code;
        if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
            return static_cast<UINT>('0' + vk - VK_NUMPAD0);
        const std::pair<int, char> chars[] = {
            {VK_SPACE, ' '},       {VK_RETURN, '\r'},    {VK_BACK, '\b'},     {VK_TAB, '\t'},      {VK_ESCAPE, 27},
            {VK_OEM_1, ';'},       {VK_OEM_PLUS, '='},   {VK_OEM_COMMA, ','}, {VK_OEM_MINUS, '-'}, {VK_OEM_PERIOD, '.'},
            {VK_OEM_2, '/'},       {VK_OEM_3, '`'},      {VK_OEM_4, '['},     {VK_OEM_5, '\\'},    {VK_OEM_6, ']'},
            {VK_OEM_7, '\''},      {VK_MULTIPLY, '*'},   {VK_ADD, '+'},       {VK_SUBTRACT, '-'},  {VK_DECIMAL, '.'},
            {VK_DIVIDE, '/'},
        };
        for (auto [vkOf, c] : chars)
            if (vkOf == vk)
                return static_cast<UINT>(static_cast<unsigned char>(c));
        return 0;
    }
    default:
        return 0;
    }
}
