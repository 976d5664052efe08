/*
 * Turns the browser control's BeforeNavigate2 event into plain strings, a number and a byte array,
 * and passes them to the parent window if it implements IBrowseNavigationSink. The event map
 * routes the event of the control with the id AFX_IDW_PANE_FIRST to the handler. The last address
 * and the seen flag are shared by all browse windows of the process, so a first navigation in one
 * window also counts for the others.
 */
#include "frames/QKBrowseWnd.h"

#include <cstring>

#include "platform/frame/FrameDefs.h"
#include "platform/web/WebBrowser.h"

namespace {

struct NavigationState {
    CString lastUrl;
    BOOL seen = FALSE;
};

NavigationState& State()
{
    static NavigationState state;
    return state;
}

CString TextOf(const VARIANT* value)
{
    if (!value || value->vt != VT_BSTR)
        return {};
    return CString(tidemark::com::BstrToUtf8(value->bstrVal).c_str());
}

// Converts into a separate variant and leaves the argument unchanged. A VT_I4 result owns no
// memory, so it needs no clearing; a failed conversion gives 0.
DWORD NumberOf(VARIANT* value)
{
    if (!value)
        return 0;
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, value, 0, VT_I4)))
        return 0;
    return static_cast<DWORD>(converted.lVal);
}

}  // namespace

IMPLEMENT_DYNCREATE(CQKBrowseWnd, CWnd)

BEGIN_EVENTSINK_MAP(CQKBrowseWnd, CWnd)
    ON_EVENT(CQKBrowseWnd, AFX_IDW_PANE_FIRST, DISPID_BEFORENAVIGATE2, BeforeNavigate2,
             VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
END_EVENTSINK_MAP()

const CString& CQKBrowseWnd::LastUrl() { return State().lastUrl; }
BOOL CQKBrowseWnd::HasSeenNavigation() { return State().seen; }
void CQKBrowseWnd::ResetNavigationState() { State() = NavigationState{}; }

// Looks through one level of variant reference, then copies the array's bytes. Bounds of 0 to 99
// with one-byte elements give 100 bytes. A variant that holds no array is left as it was.
void TakePostedBytes(VARIANT* postData, CByteArray& bytes)
{
    bytes.RemoveAll();
    if (!postData)
        return;
    VARIANT* value = postData->vt == (VT_BYREF | VT_VARIANT) ? postData->pvarVal : postData;
    if (!value || !(value->vt & VT_ARRAY))
        return;
    SAFEARRAY* array = (value->vt & VT_BYREF) ? (value->pparray ? *value->pparray : nullptr) : value->parray;
    LONG low = 0;
    LONG high = -1;
    void* data = nullptr;
    if (array && SafeArrayGetDim(array) >= 1 && SUCCEEDED(SafeArrayGetLBound(array, 1, &low)) &&
        SUCCEEDED(SafeArrayGetUBound(array, 1, &high)) && high >= low &&
        SUCCEEDED(SafeArrayAccessData(array, &data))) {
        // Bytes of the first dimension only: a form posts a flat byte array.
        const size_t count = static_cast<size_t>(high - low + 1) * SafeArrayGetElemsize(array);
        bytes.SetSize(static_cast<INT_PTR>(count));
        std::memcpy(bytes.GetData(), data, count);
        // The array must be unlocked before VariantClear, which cannot free a locked one.
        SafeArrayUnaccessData(array);
    }
    VariantClear(value);
}

// The address is stored before the seen flag is tested, so LastUrl also reports the first
// navigation, which is not handed on. This method never writes to cancel itself; only the sink can
// stop the navigation.
void CQKBrowseWnd::BeforeNavigate2(LPDISPATCH, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                   VARIANT* postData, VARIANT* headers, BOOL* cancel)
{
    CByteArray posted;
    TakePostedBytes(postData, posted);
    const CString target = TextOf(targetFrameName);
    State().lastUrl = TextOf(url);
    const DWORD flagValue = NumberOf(flags);
    const CString headerText = TextOf(headers);

    // The control's own start page is not the user's navigation.
    if (State().seen) {
        // The cast gives null for a missing parent or one without the interface, and the
        // navigation then simply goes on.
        auto* sink = dynamic_cast<IBrowseNavigationSink*>(GetParent());
        if (sink)
            sink->OnBeforeNavigate2(State().lastUrl, flagValue, target, posted, headerText, cancel);
    }
    State().seen = TRUE;
}
