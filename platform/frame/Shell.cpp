// Shell pieces: documents and addresses opened with the desktop's handler,
// outside programs started directly (never through a shell), tray icons and
// hot keys.

#include "platform/frame/Shell.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QUrl>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/PathMap.h"
#include "platform/base/ProfileBurst.h"
#include "platform/frame/detail/GlobalHotKeyGrab.h"

// Opens addresses and documents, starts programs, and keeps the process's tray icons and hot keys.
// ShellExecuteA sorts its file argument into address, program or document: programs go to Spawn,
// which WinExec shares, and the rest go to OpenWithDesktop. OpenWebAddress applies a stricter
// check first and has no path to Spawn. Tray icons sit in one map and hot keys in one list, each
// behind its own mutex. DispatchHotKey matches key-down messages against the list that
// RegisterHotKey and UnregisterHotKey maintain.
extern char** environ;

namespace {

// Splits a command line as the program's callers write them: blanks
// separate words, double quotes group them.
std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Tracks whether a word has begun, apart from its text, so that "" still yields an empty word.
    // For example, a "b c"d "" gives three words: a, then b cd, then an empty one.
    bool inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // A run of blanks adds nothing, because inWord is already false after the first of
            // them.
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to push it. A quote left open ends here too, with the
    // rest of the line in one word.
    if (inWord)
        words.push_back(word);
    return words;
}

// A loose, case-sensitive test: "://" may stand anywhere in the text, while the other two forms
// must come at the start (rfind with position 0 is a starts-with test).
bool IsUrl(const std::string& text)
{
    return text.find("://") != std::string::npos || text.rfind("www.", 0) == 0 || text.rfind("mailto:", 0) == 0;
}

// The regular-file test matters because directories usually carry the execute bit as well.
bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Starts the program with the arguments; the child is reaped when it ends.
bool Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& directory)
{
    // Owns the text that argv points into, so it must stay alive and unchanged until the spawn
    // call returns. The program itself goes first, as argv[0].
    std::vector<std::string> all;
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    // The spawn functions find the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    // A program started from a handler reads the settings it just wrote.
    tidemark::FlushProfileWrites();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of directory happens in the child only; an empty directory leaves it in ours.
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    // A bare name such as "gedit" is looked up through PATH; a name with a slash is used as the
    // path it is.
    const bool path = program.find('/') == std::string::npos;
    const int rc = path ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                        : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // On failure there is no child, so this must return before a thread waits on pid.
    if (rc != 0)
        return false;
    // Waiting on its own thread lets the caller go on at once. A true result therefore says that
    // the program started, not how it ended.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

// Under the tests the desktop is not asked: the address goes to the log.
bool LogInsteadOfOpening(const QUrl& url)
{
    const char* log = std::getenv("TIDEMARK_SHELL_OPEN_LOG");
    if (!log || !*log)
        return false;
    if (FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "%s\n", url.toString().toUtf8().constData());
        std::fclose(file);
    }
    // True even when the log could not be opened, so with the variable set the desktop is never
    // asked.
    return true;
}

bool OpenWithDesktop(const QUrl& url)
{
    // Checked before the application object, so logging works in a process that has no
    // QGuiApplication.
    if (LogInsteadOfOpening(url))
        return true;
    if (!QGuiApplication::instance())
        return false;
    return QDesktopServices::openUrl(url);
}

bool IsWebAddress(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        return false;
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (lower.rfind(scheme, 0) == 0)
            return lower.size() > std::strlen(scheme);
    return lower.rfind("mailto:", 0) == 0 && lower.size() > 7;
}

// Callers only compare with 32, so any larger value would do as success.
constexpr intptr_t kShellOk = 42;

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, INT)
{
    auto result = [](intptr_t code) { return reinterpret_cast<HINSTANCE>(code); };
    if (!lpFile || !*lpFile)
        return result(SE_ERR_FNF);
    const std::string file = lpFile;
    // A missing verb becomes the empty one, which is accepted. Verbs are compared
    // case-sensitively, and an unknown one is refused before the file is looked at.
    const std::string verb = lpOperation ? lpOperation : "";
    if (!verb.empty() && verb != "open" && verb != "explore" && verb != "print")
        return result(SE_ERR_NOASSOC);
    // Must come before the path mapping: an address is no file, and the stat below would answer
    // SE_ERR_FNF.
    if (IsUrl(file))
        return result(OpenWithDesktop(QUrl::fromUserInput(QString::fromUtf8(file.c_str()))) ? kShellOk
                                                                                            : SE_ERR_NOASSOC);
    const std::string path = ::ToNativePath(file);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return result(SE_ERR_FNF);
    // A program starts with the parameters; a document opens with its handler.
    if (!S_ISDIR(st.st_mode) && IsExecutableFile(path)) {
        // Null and empty both become "", which Spawn takes as no change of directory.
        const std::string directory = lpDirectory && *lpDirectory ? ::ToNativePath(lpDirectory) : "";
        return result(Spawn(path, SplitCommandLine(lpParameters ? lpParameters : ""), directory) ? kShellOk
                                                                                                 : SE_ERR_ACCESSDENIED);
    }
    return result(OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(path))) ? kShellOk : SE_ERR_NOASSOC);
}

HINSTANCE OpenWebAddress(HWND, LPCSTR lpAddress)
{
    auto result = [](intptr_t code) { return reinterpret_cast<HINSTANCE>(code); };
    const std::string address = lpAddress ? lpAddress : "";
    if (!IsWebAddress(address))
        return result(SE_ERR_ACCESSDENIED);
    const QUrl url(QString::fromUtf8(address.c_str()), QUrl::TolerantMode);
    // A second look after parsing, since the prefix test alone does not show that the whole text
    // forms a valid URL.
    if (!url.isValid() || url.isLocalFile())
        return result(SE_ERR_ACCESSDENIED);
    return result(OpenWithDesktop(url) ? kShellOk : SE_ERR_NOASSOC);
}

UINT WinExec(LPCSTR lpCmdLine, UINT)
{
    std::vector<std::string> words = SplitCommandLine(lpCmdLine ? lpCmdLine : "");
    if (words.empty())
        return 2;
    std::string program = words.front();
    words.erase(words.begin());
    // Only a name with a separator is mapped as a path. A bare name stays as it is, so that Spawn
    // searches PATH for it.
    if (program.find('\\') != std::string::npos || program.find('/') != std::string::npos)
        program = ::ToNativePath(program);
    return Spawn(program, words, "") ? 33 : 2;
}

// ---------------------------------------------------------------------------
// Tray icons

namespace {

// One icon as last added or modified. The icon pointer stays null while there is no system tray,
// and the record alone then answers for the entry.
struct TrayEntry {
    NOTIFYICONDATAA data{};
    std::unique_ptr<QSystemTrayIcon> icon;
};

std::mutex g_trayMutex;
// Keyed by window and uID together, so two windows may use the same uID. Callers hold g_trayMutex
// for as long as they use the map or an entry in it.
std::map<std::pair<uint32_t, UINT>, TrayEntry>& TrayIcons()
{
    static std::map<std::pair<uint32_t, UINT>, TrayEntry> icons;
    return icons;
}

HWND WindowOf(uint32_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

// The system tray shows the icon when there is one; clicks come back as
// the record's callback message.
void ShowInSystemTray(TrayEntry& entry)
{
    // Leaves the entry without an icon. A later NIM_MODIFY comes through here again and can still
    // create it.
    if (!QGuiApplication::instance() || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!entry.icon) {
        entry.icon = std::make_unique<QSystemTrayIcon>();
        const NOTIFYICONDATAA data = entry.data;
        QObject::connect(entry.icon.get(), &QSystemTrayIcon::activated,
                         [data](QSystemTrayIcon::ActivationReason reason) {
                             if (!(data.uFlags & NIF_MESSAGE) || !data.uCallbackMessage)
                                 return;
                             // Reasons other than Context and DoubleClick are all reported as a
                             // left button release.
                             UINT mouse = WM_LBUTTONUP;
                             if (reason == QSystemTrayIcon::Context)
                                 mouse = WM_RBUTTONUP;
                             else if (reason == QSystemTrayIcon::DoubleClick)
                                 mouse = WM_LBUTTONDBLCLK;
                             ::PostMessageA(WindowOf(data.hWnd), data.uCallbackMessage, data.uID, mouse);
                         });
    }
    if (entry.data.uFlags & NIF_TIP)
        entry.icon->setToolTip(QString::fromUtf8(entry.data.szTip));
    // The window icon fills in only where none is set, so repeated calls do not replace it.
    if (entry.icon->icon().isNull())
        entry.icon->setIcon(QGuiApplication::windowIcon());
    entry.icon->show();
}

}  // namespace

BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData)
{
    if (!lpData)
        return FALSE;
    std::lock_guard lock(g_trayMutex);
    const auto key = std::make_pair(lpData->hWnd, lpData->uID);
    auto& icons = TrayIcons();
    switch (dwMessage) {
    case NIM_ADD: {
        // Adding an existing key fails and leaves the entry untouched; changes go through
        // NIM_MODIFY.
        if (icons.count(key))
            return FALSE;
        TrayEntry& entry = icons[key];
        entry.data = *lpData;
        // The caller's text may fill all 128 bytes, and later readers need a terminator.
        entry.data.szTip[sizeof entry.data.szTip - 1] = '\0';
        ShowInSystemTray(entry);
        return TRUE;
    }
    case NIM_MODIFY: {
        auto it = icons.find(key);
        if (it == icons.end())
            return FALSE;
        NOTIFYICONDATAA& data = it->second.data;
        if (lpData->uFlags & NIF_MESSAGE)
            data.uCallbackMessage = lpData->uCallbackMessage;
        if (lpData->uFlags & NIF_ICON)
            data.hIcon = lpData->hIcon;
        if (lpData->uFlags & NIF_TIP) {
            std::memcpy(data.szTip, lpData->szTip, sizeof data.szTip);
            data.szTip[sizeof data.szTip - 1] = '\0';
        }
        // Flags add up, so fields given earlier still count: an add with 5 (message and tip) and a
        // modify with 2 (icon) leave 7.
        data.uFlags |= lpData->uFlags;
        ShowInSystemTray(it->second);
        return TRUE;
    }
    case NIM_DELETE:
        // Erasing the entry destroys its QSystemTrayIcon, which takes the icon off the tray.
        return icons.erase(key) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

namespace tidemark::frame {

bool TrayIconExists(HWND hWnd, UINT uID, char* tip, int tipSize)
{
    std::lock_guard lock(g_trayMutex);
    // Cuts the handle to 32 bits, the form in which the record and therefore the map key hold it.
    const auto key = std::make_pair(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hWnd)), uID);
    auto it = TrayIcons().find(key);
    if (it == TrayIcons().end())
        return false;
    if (tip && tipSize > 0) {
        std::strncpy(tip, it->second.data.szTip, static_cast<size_t>(tipSize) - 1);
        // strncpy writes no terminator when the tip is as long as the room given.
        tip[tipSize - 1] = '\0';
    }
    return true;
}

}  // namespace tidemark::frame

// ---------------------------------------------------------------------------
// Hot keys

namespace {

// The modifiers hold just the four MOD_ key bits, which lets DispatchHotKey compare them with
// ModifiersNow by plain equality.
struct HotKey {
    HWND hWnd;
    int id;
    UINT modifiers;
    UINT vk;
};

std::mutex g_hotKeyMutex;
std::vector<HotKey>& HotKeys()
{
    static std::vector<HotKey> keys;
    return keys;
}

// The high bit of GetKeyState means the key is down. Either Windows key counts as MOD_WIN.
UINT ModifiersNow()
{
    UINT mods = 0;
    if (::GetKeyState(VK_MENU) & 0x8000)
        mods |= MOD_ALT;
    if (::GetKeyState(VK_CONTROL) & 0x8000)
        mods |= MOD_CONTROL;
    if (::GetKeyState(VK_SHIFT) & 0x8000)
        mods |= MOD_SHIFT;
    if ((::GetKeyState(VK_LWIN) & 0x8000) || (::GetKeyState(VK_RWIN) & 0x8000))
        mods |= MOD_WIN;
    return mods;
}

}  // namespace

BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk)
{
    std::lock_guard lock(g_hotKeyMutex);
    // Drops MOD_NOREPEAT and other bits, which ModifiersNow never returns: 0x4002 becomes 0x0002.
    // Kept, they would stop the key from ever matching.
    const UINT mods = fsModifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN);
    for (const HotKey& key : HotKeys()) {
        if (key.hWnd == hWnd && key.id == id)
            return FALSE;  // the id is taken for this window
        if (key.modifiers == mods && key.vk == vk)
            return FALSE;  // the key belongs to another registration
    }
    HotKeys().push_back({hWnd, id, mods, vk});
    // Seen outside the program too where the window system allows it;
    // inside the program the key works either way.
    tidemark::frame::detail::GrabGlobalHotKey(hWnd, id, mods, vk);
    return TRUE;
}

BOOL UnregisterHotKey(HWND hWnd, int id)
{
    std::lock_guard lock(g_hotKeyMutex);
    // The size before and after tells whether anything was removed, which is the result.
    const auto before = HotKeys().size();
    std::erase_if(HotKeys(), [&](const HotKey& key) { return key.hWnd == hWnd && key.id == id; });
    tidemark::frame::detail::UngrabGlobalHotKey(hWnd, id);
    return HotKeys().size() != before;
}

namespace tidemark::frame {

bool DispatchHotKey(const MSG& msg)
{
    // Combinations with Alt arrive as WM_SYSKEYDOWN, so both messages count.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    const UINT mods = ModifiersNow();
    const UINT vk = static_cast<UINT>(msg.wParam);
    // A copy taken under the lock, so the message is posted with the mutex free. With
    // Ctrl+Shift+F5 the modifiers are 2 | 4 = 6 and the key is 0x74, so lParam is 0x00740006.
    HotKey hit{};
    {
        std::lock_guard lock(g_hotKeyMutex);
        // Modifiers must match exactly: Ctrl+Shift+F5 does not set off a key registered as
        // Ctrl+F5.
        auto it = std::find_if(HotKeys().begin(), HotKeys().end(),
                               [&](const HotKey& key) { return key.modifiers == mods && key.vk == vk; });
        if (it == HotKeys().end())
            return false;
        hit = *it;
    }
    ::PostMessageA(hit.hWnd, WM_HOTKEY, static_cast<WPARAM>(hit.id), MAKELPARAM(mods, vk));
    return true;
}

}  // namespace tidemark::frame
