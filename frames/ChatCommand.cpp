/*
 * Starts the chat library with the login and proxy stored for the quote site. RunChatCommand
 * checks that chat is available, creates the library object on first use, then loads and starts
 * it. A single slot owns the object between commands; it is emptied after a failure or by
 * ReleaseChatLibrary.
 */
#include "frames/ChatCommand.h"

#include <memory>

#include "comm/CommSiteConfig.h"
#include "core/FolderTable.h"
#include "core/OutsideLibraries.h"
#include "frames/FrameCommandActions.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"

namespace {

constexpr const char* kChatLibrary = "qkwin.dll";
// The name the library is built under on this system.
constexpr const char* kChatLibraryBuilt = "libqkwin.so";
constexpr const char* kQuoteSite = "行情站点信息";

std::unique_ptr<CQkwinLib>& ChatSlot()
{
    static std::unique_ptr<CQkwinLib> chat;
    return chat;
}

}  // namespace

BOOL IsChatAvailable()
{
    CWinApp* app = AfxGetApp();
    // Chat counts as switched on when the setting is missing; only a stored 0 turns it off.
    if (app && app->GetProfileInt("system", "聊天精灵", 1) == 0)
        return FALSE;
    const CString folder = GetProgramFolder();
    return PathFileExistsA(folder + kChatLibrary) || PathFileExistsA(folder + kChatLibraryBuilt);
}

ChatLogin ReadChatLogin(const char* siteFile)
{
    std::unique_ptr<CCommSiteConfig> config =
        siteFile ? std::make_unique<CCommSiteConfig>(siteFile) : std::make_unique<CCommSiteConfig>();
    ChatLogin login;
    AccountEntry account;
    // A negative result leaves user and password empty, but the proxy settings below are still
    // filled in.
    if (config->ReadAccount(kQuoteSite, account, -1) >= 0) {
        login.user = account.m_strUserId;
        // The password is passed on only if the account is marked to save it.
        if (account.m_bSavePassword)
            login.password = account.m_strPassword;
    }
    ProxySettings proxy;
    config->ReadProxySettings(kQuoteSite, proxy);
    login.useProxy = proxy.m_bUseProxy;
    login.proxyType = proxy.m_nType;
    login.proxyAddress = proxy.m_strAddress;
    login.proxyPort = proxy.m_nPort;
    login.proxyUser = proxy.m_strUser;
    login.proxyPassword = proxy.m_strPassword;
    return login;
}

BOOL RunChatCommand(HWND owner)
{
    if (!IsChatAvailable())
        return FALSE;
    std::unique_ptr<CQkwinLib>& chat = ChatSlot();
    // A library object left by an earlier successful command is used again, and Load and Start are
    // called on it once more.
    if (!chat)
        chat = std::make_unique<CQkwinLib>(kChatLibrary);
    // Opened, then started with the stored login; either failing says why.
    if (chat->Load() && chat->Start(ReadChatLogin()))
        return TRUE;
    // Taken before the reset below, which destroys the object that holds the error.
    const CString error = chat->ErrorText();
    if (!error.IsEmpty())
        ShowFrameMessageBox(owner, error, "错误", MB_OK | MB_ICONWARNING);
    // Emptied so that the next command begins with a new object and GetChatLibrary returns NULL
    // until then.
    chat.reset();
    return FALSE;
}

// The slot keeps ownership: callers must not delete the pointer or use it after
// ReleaseChatLibrary.
CQkwinLib* GetChatLibrary() { return ChatSlot().get(); }

void ReleaseChatLibrary() { ChatSlot().reset(); }
