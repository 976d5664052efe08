/*
 * Hosts controls in CWnd objects and carries their events to sink map handlers. CreateControl has
 * a registered factory make the window, then puts SiteProcedure over the control's own procedure
 * and the CWnd's over that; at WM_NCDESTROY SiteProcedure drops the control's reference.
 * FireControlEvent goes the other way, from a control's window to the handler. Everything shares
 * one registry, whose mutex is not recursive and is therefore released before factories, handlers,
 * window procedures or Release run.
 */
#include "platform/window/ControlSite.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

struct SinkMap {
    const CRuntimeClass* owner;
    const AFX_EVENTSINKMAP_ENTRY* (*entries)();
};

struct ControlClass {
    CLSID clsid;
    tidemark::com::ControlFactory create;
};

struct Registry {
    std::mutex lock;
    std::vector<SinkMap> sinkMaps;
    std::vector<ControlClass> classes;
    std::map<HWND, IUnknown*> controls;  // one reference each
    std::map<HWND, WNDPROC> procedures;  // the control's own, under the site's
};

Registry& TheRegistry()
{
    // Created on first use, whatever order the initialisers run in, and never deleted, so it
    // outlasts static destructors.
    static auto* registry = new Registry;  // registrations run in static initialisers
    return *registry;
}

// Returns the function that yields the class's table, or null when the class has no sink map of
// its own.
const AFX_EVENTSINKMAP_ENTRY* (*SinkMapOf(const CRuntimeClass* cls))()
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    for (const SinkMap& map : r.sinkMaps)
        if (map.owner == cls)
            return map.entries;
    return nullptr;
}

// The handler of the object's class chain for the control id and event.
bool Dispatch(CWnd* object, UINT id, DISPID dispid, DISPPARAMS* params)
{
    if (!object)
        return false;
    for (const CRuntimeClass* cls = object->GetRuntimeClass(); cls; cls = cls->m_pBaseClass) {
        auto entries = SinkMapOf(cls);
        if (!entries)
            continue;
        for (const AFX_EVENTSINKMAP_ENTRY* e = entries(); e->invoke; ++e)
            if (e->nCtlID == id && e->dispid == dispid) {
                // Finding an entry counts as handling the event: invoke reports nothing back, so
                // neither base classes nor the parent are tried afterwards.
                e->invoke(object, params);
                return true;
            }
    }
    return false;
}

// Sits under the window object's procedure: after the control's own
// procedure has seen the window's end, the site lets the control go.
LRESULT SiteProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC own = nullptr;
    {
        Registry& r = TheRegistry();
        std::lock_guard guard(r.lock);
        auto it = r.procedures.find(hWnd);
        if (it != r.procedures.end())
            own = it->second;
        // The entry goes now because the handle is ending; own already holds the procedure for
        // this last call.
        if (message == WM_NCDESTROY && it != r.procedures.end())
            r.procedures.erase(it);
    }
    const LRESULT result = own ? ::CallWindowProcA(own, hWnd, message, wParam, lParam)
                               : ::DefWindowProcA(hWnd, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        tidemark::com::ForgetControlWindow(hWnd);
    return result;
}

}  // namespace

namespace tidemark::com {

// The result lets BEGIN_EVENTSINK_MAP register from the initialiser of a static variable.
bool RegisterEventSinkMap(const CRuntimeClass* owner, const AFX_EVENTSINKMAP_ENTRY* (*entries)())
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.sinkMaps.push_back({owner, entries});
    return true;
}

BOOL FireControlEvent(HWND hControl, DISPID dispid, DISPPARAMS* params)
{
    if (!::IsWindow(hControl))
        return FALSE;
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(hControl));
    // The parent's maps are searched with the control's id too, not the parent's. A window without
    // a permanent CWnd is passed over.
    if (Dispatch(CWnd::FromHandlePermanent(hControl), id, dispid, params))
        return TRUE;
    return Dispatch(CWnd::FromHandlePermanent(::GetParent(hControl)), id, dispid, params) ? TRUE : FALSE;
}

void RegisterControlClass(REFCLSID clsid, ControlFactory create)
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Registering a class id again replaces its factory, so each id has one entry.
    for (ControlClass& c : r.classes)
        if (c.clsid == clsid) {
            c.create = create;
            return;
        }
    r.classes.push_back({clsid, create});
}

IUnknown* ControlOfWindow(HWND hWnd)
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    auto it = r.controls.find(hWnd);
    return it == r.controls.end() ? nullptr : it->second;
}

void ForgetControlWindow(HWND hWnd)
{
    IUnknown* control = nullptr;
    {
        Registry& r = TheRegistry();
        std::lock_guard guard(r.lock);
        auto it = r.controls.find(hWnd);
        if (it == r.controls.end())
            return;
        control = it->second;
        // Erased before Release, so a repeated call finds nothing and the reference is dropped
        // once.
        r.controls.erase(it);
    }
    control->Release();
}

}  // namespace tidemark::com

BOOL CWnd::CreateControl(const GUID& clsid, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParentWnd, UINT nID)
{
    tidemark::com::ControlFactory create = nullptr;
    {
        Registry& r = TheRegistry();
        std::lock_guard guard(r.lock);
        for (const ControlClass& c : r.classes)
            if (c.clsid == clsid)
                create = c.create;
    }
    // An object that already has a window is refused before the factory makes anything.
    if (!create || m_hWnd)
        return FALSE;
    CREATESTRUCTA cs{};
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = rect.left;
    cs.y = rect.top;
    // The rectangle becomes position and size: left 10, right 110 gives x 10, cx 100.
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    // A child window's id travels in hMenu; FireControlEvent reads it back with GetDlgCtrlID.
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID));
    IUnknown* control = nullptr;
    HWND hWnd = create(cs, &control);
    // A factory that returns a window must also have set control, since the site later calls
    // Release on it.
    if (!hWnd)
        return FALSE;
    {
        Registry& r = TheRegistry();
        std::lock_guard guard(r.lock);
        r.controls[hWnd] = control;
        // Saved before SiteProcedure is installed, which would otherwise find no entry and send
        // messages to DefWindowProcA.
        r.procedures[hWnd] = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    }
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SiteProcedure));
    // SiteProcedure is already in place here, so destroying the window also clears both map
    // entries and releases the control.
    if (!SubclassWindow(hWnd)) {
        ::DestroyWindow(hWnd);
        return FALSE;
    }
    return TRUE;
}

LPUNKNOWN CWnd::GetControlUnknown() { return tidemark::com::ControlOfWindow(m_hWnd); }
