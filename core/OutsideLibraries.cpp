/*
 * Binds four libraries at run time, so the program does not need them in order to start. Each
 * class keeps a module handle and the export pointers that Load looks up, and its wrappers call
 * through those pointers or answer zero. Load must come first; only PymOpenExpress does it on
 * demand. The chat window class is stricter: it refuses a library without its required exports,
 * records an error text, and can be unloaded and loaded again, where the others hold their library
 * until they are destroyed.
 */
#include "core/OutsideLibraries.h"

namespace {

template <typename Fn>
Fn Export(HMODULE module, const char* name)
{
    // A missing export gives null, which the callers can test. The cast checks nothing, so Fn must
    // match the export's real signature.
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

}  // namespace

CFormgateLib::~CFormgateLib()
{
    if (m_module)
        FreeLibrary(m_module);
}

BOOL CFormgateLib::Load()
{
    // A second LoadLibraryA would add a reference that the single FreeLibrary in the destructor
    // does not give back.
    if (m_module)
        return TRUE;
    m_module = LoadLibraryA("Formgate.dll");
    if (!m_module)
        return FALSE;
    m_closeCompile = Export<PymCloseCompileFn>(m_module, "PymCloseCompile");
    m_openExpress = Export<PymOpenExpressFn>(m_module, "PymOpenExpress");
    m_identity = Export<PymcedifExpressFn>(m_module, "PymcedifExpress");
    m_openCompile = Export<PymOpenCompileFn>(m_module, "PymOpenCompile");
    m_onMessage = Export<PymOnMessageFn>(m_module, "PymOnMessage");
    m_setControlColor = Export<SetControlColorFn>(m_module, "SetControlColor");
    m_showExpression = Export<QKShowExpressionFn>(m_module, "QKShowExpression");
    m_findExpression = Export<QKFindExpressionFn>(m_module, "QKFindExpression");
    return TRUE;
}

void CFormgateLib::PymCloseCompile(int reserved)
{
    if (m_closeCompile)
        m_closeCompile(reserved);
}

LRESULT CFormgateLib::PymOpenExpress(int command, ExpressRequest* request)
{
    if (!m_module)
        Load();
    return m_openExpress ? m_openExpress(command, request) : 0;
}

uint32_t CFormgateLib::PymcedifExpress() { return m_identity ? m_identity() : 0; }

void* CFormgateLib::PymOpenCompile(HWND owner, int** showFlag, int mode, int reserved)
{
    return m_openCompile ? m_openCompile(owner, showFlag, mode, reserved) : nullptr;
}

int CFormgateLib::PymOnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_onMessage ? m_onMessage(message, wParam, lParam) : 0;
}

void CFormgateLib::SetControlColor(int mode, ControlColorScheme* scheme)
{
    if (m_setControlColor)
        m_setControlColor(mode, scheme);
}

CExpression* CFormgateLib::QKFindExpression(const CString& name)
{
    return m_findExpression ? m_findExpression(name) : nullptr;
}

CDownloadLib::~CDownloadLib()
{
    if (m_module)
        FreeLibrary(m_module);
}

BOOL CDownloadLib::Load()
{
    if (m_module)
        return TRUE;
    m_module = LoadLibraryA("Download.dll");
    if (!m_module)
        return FALSE;
    m_start = GetProcAddress(m_module, "PymStart");
    m_end = GetProcAddress(m_module, "PymEnd");
    m_operator = Export<OperatorFn>(m_module, "OperatorA");
    m_setOption = GetProcAddress(m_module, "PymSetOption");
    return TRUE;
}

// A 0 may also be the library's own answer, so it does not prove that the export is missing.
int CDownloadLib::OperatorA(DownloadTaskInfo* task) { return m_operator ? m_operator(task) : 0; }

CQkjyLib::~CQkjyLib()
{
    if (m_module)
        FreeLibrary(m_module);
}

BOOL CQkjyLib::Load()
{
    if (m_module)
        return TRUE;
    m_module = LoadLibraryA("qkjy.dll");
    if (!m_module)
        return FALSE;
    m_create = Export<CreateJyWindowFn>(m_module, "CreateJyWindow");
    // The result speaks for the library alone; without the export, CreateJyWindow returns null.
    return TRUE;
}

CWnd* CQkjyLib::CreateJyWindow(HWND parent, int reserved) { return m_create ? m_create(parent, reserved) : nullptr; }

// --- the chat and account window ------------------------------------------------

BOOL CQkwinLib::Load()
{
    if (m_module)
        return TRUE;
    m_module = LoadLibraryA(m_fileName.GetString());
    if (!m_module) {
        m_error = "装载失败,文件" + m_fileName + "不存在或者已损坏!   ";
        return FALSE;
    }
    m_registerDialog = Export<VoidFn>(m_module, "QwRegisterDialog");
    m_autoLogin = Export<AutoLoginFn>(m_module, "QwAutoLoggin");
    m_unregister = Export<VoidFn>(m_module, "QwUnRegister");
    m_channelRoom = Export<ChannelRoomFn>(m_module, "QwChannalRoom");
    // Start calls the login without testing it, so a library lacking it must not stay bound. The
    // dialog and the channel room may be missing, and are tested where they are used.
    if (!m_autoLogin || !m_unregister) {
        m_error = "加载接口函数失败,可能使用了不匹配版本的" + m_fileName + "文件!   ";
        // Clears the handle too, so IsLoaded turns false and a later Load tries again; the error
        // text stays for the caller.
        Release();
        return FALSE;
    }
    return TRUE;
}

int CQkwinLib::ProxyMode(const ChatLogin& login)
{
    if (!login.useProxy)
        return 0;
    switch (login.proxyType) {
    case 0: return 1;
    case 1: return 3;
    default: return 2;
    }
}

BOOL CQkwinLib::Start(const ChatLogin& login)
{
    if (!m_module)
        return FALSE;
    try {
        // Without the dialog export, an incomplete login still goes to the automatic login, with
        // an empty string for what is missing.
        if (m_registerDialog && (login.user.IsEmpty() || login.password.IsEmpty())) {
            m_registerDialog();
        } else {
            // The export takes the port as text, 8080 as "8080"; this buffer is gone once the
            // block ends.
            CString port;
            port.Format("%d", login.proxyPort);
            m_autoLogin(login.user.GetString(), login.password.GetString(), ProxyMode(login),
                        login.proxyAddress.GetString(), port.GetString(), login.proxyUser.GetString(),
                        login.proxyPassword.GetString());
        }
        if (m_channelRoom)
            m_channelRoom(1);
        return TRUE;
    } catch (...) {
        m_error = "运行聊天精灵时出现无法预知的错误,请检查文件" + m_fileName + "的完整性!   ";
        // The library is let go here without its unregister call, which only Unload makes.
        Release();
        return FALSE;
    }
}

void CQkwinLib::Unload()
{
    // Unregistering must come first, as its code is gone once Release frees the library.
    if (m_module && m_unregister)
        m_unregister();
    Release();
    m_error.Empty();
}

void CQkwinLib::Release()
{
    if (m_module)
        FreeLibrary(m_module);
    // The pointers lead into the freed library, so they are nulled with the handle; a repeated
    // Release, such as the destructor's after a failed Start, then does nothing.
    m_module = nullptr;
    m_registerDialog = nullptr;
    m_autoLogin = nullptr;
    m_unregister = nullptr;
    m_channelRoom = nullptr;
}
