/*
 * Loads the container library at run time, looks up its entry points by name and holds them in one
 * program-wide binding, next to the container's window handle.
 */
#include "core/DealboxBinding.h"

#include "platform/base/Library.h"
#include "platform/window/WinUser.h"

namespace {

HWND g_dealboxWindow = nullptr;

}  // namespace

UINT DealboxMessage()
{
    // Windows gives the same number for the same text in the whole session, so one registration
    // serves all later calls.
    static const UINT message = ::RegisterWindowMessageA("TRAMSIG");
    return message;
}

CDealboxBinding::~CDealboxBinding() { Unload(); }

BOOL CDealboxBinding::Load(const char* fileName)
{
    if (m_module)
        return TRUE;
    m_module = ::LoadLibraryA(fileName);
    if (!m_module)
        return FALSE;
    m_create = reinterpret_cast<CreateFn>(::GetProcAddress(m_module, "DLLDealbox"));
    m_login = reinterpret_cast<void*>(::GetProcAddress(m_module, "Login"));
    m_loginEx = reinterpret_cast<void*>(::GetProcAddress(m_module, "LoginEx"));
    m_kill = reinterpret_cast<void*>(::GetProcAddress(m_module, "KillDealbox"));
    return m_create && m_login;
}

void CDealboxBinding::Unload()
{
    if (m_module)
        ::FreeLibrary(m_module);
    // The entry points lie inside the freed library, so they are cleared with it; a null module
    // lets Load start again.
    m_module = nullptr;
    m_create = nullptr;
    m_login = m_loginEx = m_kill = nullptr;
}

CDealboxBinding& GetDealboxBinding()
{
    static CDealboxBinding binding;
    return binding;
}

HWND GetDealboxWindow() { return g_dealboxWindow; }
void SetDealboxWindow(HWND window) { g_dealboxWindow = window; }
