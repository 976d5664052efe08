#include "formgate/manager/DlgFormulaMan.h"

#include <exception>

#include "core/HostAlloc.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/keyboard/WndKeyboard.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/window/WinUser.h"

BEGIN_MESSAGE_MAP(CDlgFormulaMan, CWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgFormulaMan::CDlgFormulaMan(CDlgFormulaMan** ownerSlot) : m_ownerSlot(ownerSlot) {}

CDlgFormulaMan::~CDlgFormulaMan()
{
    if (m_hWnd) {
        // Deleted with its window still there (the library's unload): the
        // window goes without deleting this object a second time.
        m_ownerSlot = nullptr;
        DestroyWindow();
    }
}

BOOL CDlgFormulaMan::CreateManager(HWND parent)
{
    if (!CreateEx(0, nullptr, "公式管理器", WS_POPUP | WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, parent, nullptr))
        return FALSE;
    // The library's own memory hooks until the host gives its pair.
    if (!GetHostAlloc() || !GetHostFree())
        SetHostHooks(HostAllocHook, ReleaseTyped);
    SetupHostLinks(nullptr);
    return TRUE;
}

CSymbolMap* CDlgFormulaMan::SetupHostLinks(HWND host)
{
    if (host)
        SetFormgateHostWindow(host);
    const bool linked = GetFormulaTable() != nullptr;
    HWND window = GetFormgateHostWindow();
    CSymbolMap* formulas = ::SetupHostLinks(window, RegisterBuiltinFunctions);
    // The engine takes a host's answer only when it is whole; otherwise it
    // falls back on tables of its own, which the host should hear of.
    if (!linked && window && ::IsWindow(window) && GetDataRequestTarget() != window)
        LogFormgateError(__FILE__, __LINE__,
                         "host link: the host's answer to \"Compile Data\" 0 is empty or short; "
                         "the library works on tables of its own");
    return formulas;
}

void CDlgFormulaMan::CreateKeyboardWizard()
{
    if (m_keyboard || !GetFormgateHostWindow() || !::IsWindow(GetFormgateHostWindow()))
        return;
    auto wizard = std::make_unique<CWndKeyboard>();
    if (!wizard->CreateWizard(GetFormgateHostWindow())) {
        LogFormgateError(__FILE__, __LINE__, "keyboard wizard: its window could not be created");
        return;
    }
    m_keyboard = std::move(wizard);
}

HWND CDlgFormulaMan::ShowKeyboardWizard(int showCommand, ExpressRequest* request)
{
    return m_keyboard ? m_keyboard->ShowFromRequest(showCommand, request) : nullptr;
}

void CDlgFormulaMan::UpdateKeyboardItems(int command, ExpressRequest* request)
{
    if (m_keyboard && m_keyboard->List().m_hWnd)
        m_keyboard->List().UpdateItems(command, request);
}

void CDlgFormulaMan::OnDestroy()
{
    TearDown();
    CWnd::OnDestroy();
}

// The singletons go first, then the shared tables are emptied: the library
// made every entry it deletes (the built-ins) or was handed them to manage.
void CDlgFormulaMan::TearDown()
{
    try {
        m_keyboard.reset();
        if (m_unloading)
            return;
        for (CSymbolMap* table : {GetFormulaTable(), GetSharedTable(), GetBuiltinTable()})
            if (table)
                CSymbolMap::DeleteAll(table, false);
        // Tables the library made itself go with it; a later open links anew.
        ResetHostLinks();
    } catch (const std::exception& error) {
        LogFormgateError(__FILE__, __LINE__, error.what());
    }
}

void CDlgFormulaMan::PostNcDestroy()
{
    CDlgFormulaMan** slot = m_ownerSlot;
    if (!slot)
        return;
    if (*slot == this)
        *slot = nullptr;
    delete this;
}
