#pragma once
// Controls of the ActiveX kind inside our windows: CWnd::CreateControl makes
// a control of a class the layer provides (the web browser, registered by
// the library that implements it) and the CWnd becomes the control's window.
// Events of a control reach the event sink maps of the window objects:
// first the control's own window object, then its parent's; the first map
// with an entry for the control's id and the event's number handles it.
//
//     DECLARE_EVENTSINK_MAP()                         in the class
//     BEGIN_EVENTSINK_MAP(CMyWnd, CWnd)               in its source file
//         ON_EVENT(CMyWnd, AFX_IDW_PANE_FIRST, 250, OnBeforeNavigate2,
//                  VTS_DISPATCH VTS_PVARIANT ... VTS_PBOOL)
//     END_EVENTSINK_MAP()
//
// A handler's parameters are taken from the event's arguments by their C++
// types: LPDISPATCH, LPDISPATCH* (out), VARIANT*, BOOL* (copied back to the
// event's Boolean), long, BOOL, LPCSTR and BSTR. The VTS_ list documents the
// signature. The class needs run-time class information (DECLARE_DYNAMIC or
// richer): maps are found along the class chain.

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/base/Com.h"
#include "platform/base/Object.h"
#include "platform/window/Wnd.h"

#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_PI4 "\x43"
#define VTS_PBSTR "\x48"
#define VTS_PDISPATCH "\x49"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"
#define VTS_NONE ""

class CCmdTarget;

struct AFX_EVENTSINKMAP_ENTRY {
    UINT nCtlID;
    DISPID dispid;
    // Unpacks the arguments and calls the handler on the object.
    void (*invoke)(CCmdTarget* target, DISPPARAMS* params);
};

namespace tidemark::com {

// Registers the sink map of a class (done by BEGIN_EVENTSINK_MAP).
bool RegisterEventSinkMap(const CRuntimeClass* owner, const AFX_EVENTSINKMAP_ENTRY* (*entries)());

// Offers a control's event to the sink maps (see above); TRUE when a
// handler took it. Called by the control on the GUI thread.
BOOL FireControlEvent(HWND hControl, DISPID dispid, DISPPARAMS* params);

// A control class for CWnd::CreateControl: makes the control's window
// (a child of `parent` with the id, style and rectangle) and hands out the
// control's IUnknown (one reference, kept by the control site until the
// window is destroyed: released after the control's own procedure has
// handled WM_NCDESTROY). Null when it cannot.
using ControlFactory = HWND (*)(const CREATESTRUCTA& cs, IUnknown** control);
void RegisterControlClass(REFCLSID clsid, ControlFactory create);

// The control object of a control window (no reference added), or null.
IUnknown* ControlOfWindow(HWND hWnd);
// The site drops its reference (done at the window's end).
void ForgetControlWindow(HWND hWnd);

namespace detail {

template <typename T>
struct EventArg;

// The variant an argument points to, whether passed by value or by reference.
inline VARIANT* Target(VARIANT& arg) { return arg.vt == (VT_BYREF | VT_VARIANT) ? arg.pvarVal : &arg; }

template <>
struct EventArg<VARIANT*> {
    VARIANT* value = nullptr;
    void Take(VARIANT& arg) { value = Target(arg); }
    VARIANT* Get() { return value; }
    void Give(VARIANT&) {}
};
template <>
struct EventArg<LPDISPATCH> {
    LPDISPATCH value = nullptr;
    void Take(VARIANT& arg)
    {
        VARIANT* v = Target(arg);
        value = v->vt == VT_DISPATCH ? v->pdispVal : nullptr;
    }
    LPDISPATCH Get() { return value; }
    void Give(VARIANT&) {}
};
template <>
struct EventArg<LPDISPATCH*> {
    LPDISPATCH* value = nullptr;
    void Take(VARIANT& arg) { value = arg.vt == (VT_BYREF | VT_DISPATCH) ? arg.ppdispVal : nullptr; }
    LPDISPATCH* Get() { return value; }
    void Give(VARIANT&) {}
};
template <>
struct EventArg<BOOL*> {
    BOOL value = FALSE;
    void Take(VARIANT& arg)
    {
        VARIANT* v = Target(arg);
        if (v->vt == (VT_BYREF | VT_BOOL))
            value = *v->pboolVal != 0;
        else if (v->vt == VT_BOOL)
            value = v->boolVal != 0;
    }
    BOOL* Get() { return &value; }
    void Give(VARIANT& arg)
    {
        VARIANT* v = Target(arg);
        if (v->vt == (VT_BYREF | VT_BOOL))
            *v->pboolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
};
template <>
struct EventArg<long> {
    long value = 0;
    void Take(VARIANT& arg)
    {
        VARIANT converted;
        VariantInit(&converted);
        if (SUCCEEDED(VariantChangeType(&converted, Target(arg), 0, VT_I4)))
            value = converted.lVal;
    }
    long Get() { return value; }
    void Give(VARIANT&) {}
};
template <>
struct EventArg<int> : EventArg<long> {
    int Get() { return static_cast<int>(value); }
};
template <>
struct EventArg<BSTR> {
    BSTR value = nullptr;
    void Take(VARIANT& arg)
    {
        VARIANT* v = Target(arg);
        value = v->vt == VT_BSTR ? v->bstrVal : nullptr;
    }
    BSTR Get() { return value; }
    void Give(VARIANT&) {}
};
template <>
struct EventArg<LPCSTR> {
    std::string value;
    void Take(VARIANT& arg)
    {
        VARIANT* v = Target(arg);
        if (v->vt == VT_BSTR)
            value = BstrToUtf8(v->bstrVal);
    }
    LPCSTR Get() { return value.c_str(); }
    void Give(VARIANT&) {}
};

template <typename>
struct HandlerTraits;
template <typename C, typename R, typename... A>
struct HandlerTraits<R (C::*)(A...)> {
    using Class = C;
    using Args = std::tuple<std::remove_cv_t<A>...>;
};

template <typename Class, auto Handler>
void InvokeEvent(CCmdTarget* target, DISPPARAMS* params)
{
    using Args = typename HandlerTraits<decltype(Handler)>::Args;
    constexpr size_t count = std::tuple_size_v<Args>;
    if (!params || params->cArgs < count)
        return;
    auto* object = dynamic_cast<Class*>(target);
    if (!object)
        return;
    [&]<size_t... I>(std::index_sequence<I...>) {
        std::tuple<EventArg<std::tuple_element_t<I, Args>>...> args;
        // rgvarg holds the last argument first.
        (std::get<I>(args).Take(params->rgvarg[params->cArgs - 1 - I]), ...);
        (object->*Handler)(std::get<I>(args).Get()...);
        (std::get<I>(args).Give(params->rgvarg[params->cArgs - 1 - I]), ...);
    }(std::make_index_sequence<count>{});
}

}  // namespace detail
}  // namespace tidemark::com

#define DECLARE_EVENTSINK_MAP() \
public:                         \
    static const AFX_EVENTSINKMAP_ENTRY* GetThisEventSinkMap();

#define TM_SINK_CONCAT2(a, b) a##b
#define TM_SINK_CONCAT(a, b) TM_SINK_CONCAT2(a, b)

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                                        \
    static const bool TM_SINK_CONCAT(tm_eventSinkMapRegistered_, __LINE__) =                            \
        ::tidemark::com::RegisterEventSinkMap(RUNTIME_CLASS(theClass), &theClass::GetThisEventSinkMap); \
    const AFX_EVENTSINKMAP_ENTRY* theClass::GetThisEventSinkMap()                                       \
    {                                                                                                   \
        static const AFX_EVENTSINKMAP_ENTRY entries[] = {

#define ON_EVENT(theClass, id, dispid, pfnHandler, vtsParams)          \
    {static_cast<UINT>(id), static_cast<DISPID>(dispid),                \
     &::tidemark::com::detail::InvokeEvent<theClass, &theClass::pfnHandler>},

#define END_EVENTSINK_MAP() \
    {0, 0, nullptr}         \
    }                       \
    ;                       \
    return entries;         \
    }
