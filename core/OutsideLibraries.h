#pragma once
// Bindings of the libraries the program drives without linking them: each
// is loaded by name on first need, its exports looked up by name, and every
// wrapper answers 0 (or NULL) while the library or the export is missing,
// so the program runs on without it.

#include <cstdint>

#include "core/FormgateAbi.h"
#include "outside/download/DownloadAbi.h"
#include "platform/base/CString.h"
#include "platform/base/Library.h"

class CWnd;

// The formula library ("Formgate.dll", the program's own libformgate.so).
class CFormgateLib {
public:
    CFormgateLib() = default;
    virtual ~CFormgateLib();
    CFormgateLib(const CFormgateLib&) = delete;
    CFormgateLib& operator=(const CFormgateLib&) = delete;

    // 1 at once when loaded (even with exports missing); else loads the
    // library and looks up the eight exports; 0 when it cannot be loaded.
    BOOL Load();
    BOOL IsLoaded() const { return m_module != nullptr; }

    void PymCloseCompile(int reserved);
    // Loads the library first when it is not; 0 while it stays unbound.
    LRESULT PymOpenExpress(int command, ExpressRequest* request);
    uint32_t PymcedifExpress();
    void* PymOpenCompile(HWND owner, int** showFlag, int mode, int reserved);
    int PymOnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void SetControlColor(int mode, ControlColorScheme* scheme);
    CExpression* QKFindExpression(const CString& name);

    HMODULE m_module = nullptr;
    PymCloseCompileFn m_closeCompile = nullptr;
    PymOpenExpressFn m_openExpress = nullptr;
    PymcedifExpressFn m_identity = nullptr;
    PymOpenCompileFn m_openCompile = nullptr;
    PymOnMessageFn m_onMessage = nullptr;
    SetControlColorFn m_setControlColor = nullptr;
    QKShowExpressionFn m_showExpression = nullptr;
    QKFindExpressionFn m_findExpression = nullptr;
};

// The background downloader ("Download.dll", outside; optional).
class CDownloadLib {
public:
    using OperatorFn = int (*)(DownloadTaskInfo* task);
    CDownloadLib() = default;
    virtual ~CDownloadLib();
    CDownloadLib(const CDownloadLib&) = delete;
    CDownloadLib& operator=(const CDownloadLib&) = delete;

    BOOL Load();
    int OperatorA(DownloadTaskInfo* task);

    HMODULE m_module = nullptr;
    FARPROC m_start = nullptr;
    FARPROC m_end = nullptr;
    OperatorFn m_operator = nullptr;
    FARPROC m_setOption = nullptr;
};

// The stored login of the quote site and its proxy, as the chat window's
// automatic login takes them (the caller reads them from the site file).
struct ChatLogin {
    CString user;
    CString password;  // empty unless saving the password is on
    BOOL useProxy = FALSE;
    int proxyType = 0;
    CString proxyAddress;
    int proxyPort = 0;
    CString proxyUser;
    CString proxyPassword;
};

// The chat and account window ("qkwin.dll", outside; optional). The only
// binding that reports its failures in words (ErrorText), for the caller's
// message box.
class CQkwinLib {
public:
    using VoidFn = void (*)();
    using AutoLoginFn = void (*)(const char* user, const char* password, int proxyMode, const char* address,
                                 const char* port, const char* proxyUser, const char* proxyPassword);
    using ChannelRoomFn = void (*)(int);

    explicit CQkwinLib(const char* fileName = "qkwin.dll") : m_fileName(fileName) {}
    ~CQkwinLib() { Unload(); }
    CQkwinLib(const CQkwinLib&) = delete;
    CQkwinLib& operator=(const CQkwinLib&) = delete;

    // 1 when loaded with its login and unregister functions; else the
    // library is let go and the error text says why.
    BOOL Load();
    // The registration dialog when no full login is stored (and the library
    // has one), else the automatic login; then the channel room. 0 when not
    // loaded, or when the library failed (then let go, with the error text).
    BOOL Start(const ChatLogin& login);
    // Unregisters and lets the library go; clears the error text.
    void Unload();
    BOOL IsLoaded() const { return m_module != nullptr; }
    const CString& ErrorText() const { return m_error; }

    // The proxy mode passed to the automatic login: 0 without a proxy, else
    // 1 for type 0, 3 for type 1, 2 for any other type.
    static int ProxyMode(const ChatLogin& login);

private:
    void Release();

    CString m_fileName;
    HMODULE m_module = nullptr;
    VoidFn m_registerDialog = nullptr;
    AutoLoginFn m_autoLogin = nullptr;
    VoidFn m_unregister = nullptr;
    ChannelRoomFn m_channelRoom = nullptr;
    CString m_error;
};

// The trading window library ("qkjy.dll", outside; optional).
class CQkjyLib {
public:
    using CreateJyWindowFn = CWnd* (*)(HWND parent, int reserved);
    CQkjyLib() = default;
    virtual ~CQkjyLib();
    CQkjyLib(const CQkjyLib&) = delete;
    CQkjyLib& operator=(const CQkjyLib&) = delete;

    BOOL Load();
    CWnd* CreateJyWindow(HWND parent, int reserved);

    HMODULE m_module = nullptr;
    CreateJyWindowFn m_create = nullptr;
    CWnd* m_tradingWindow = nullptr;  // kept by the caller for the page views
};
