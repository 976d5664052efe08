#include "core/OutsideLibraries.h"

namespace {

template <typename Fn>
Fn Export(HMODULE module, const char* name)
{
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
    return TRUE;
}

CWnd* CQkjyLib::CreateJyWindow(HWND parent, int reserved) { return m_create ? m_create(parent, reserved) : nullptr; }
