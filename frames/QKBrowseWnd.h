#pragma once
// CQKBrowseWnd: the window that holds the browser control of an embedded
// web page view. It watches the control's navigations and hands each one to
// the web page view it sits in, which may cancel it. The very first
// navigation of a program run is the start page the control loads by itself
// and is not handed on; every later one, in any browse window, is.

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/Com.h"
#include "platform/window/ControlSite.h"
#include "platform/window/Wnd.h"

// What the web page view offers the browse window inside it. Setting
// *cancel to TRUE cancels the navigation in the control.
class IBrowseNavigationSink {
public:
    virtual ~IBrowseNavigationSink() = default;
    virtual void OnBeforeNavigate2(LPCSTR url, DWORD flags, LPCSTR targetFrameName, CByteArray& postedData,
                                   LPCSTR headers, BOOL* cancel) = 0;
};

class CQKBrowseWnd : public CWnd {
    DECLARE_DYNCREATE(CQKBrowseWnd)
public:
    CQKBrowseWnd() = default;

    // The address of the latest navigation any browse window saw.
    static const CString& LastUrl();
    // TRUE once the first navigation of the run has been seen.
    static BOOL HasSeenNavigation();
    // Back to the state of a fresh run (no navigation seen, no address).
    static void ResetNavigationState();

    // The control's BeforeNavigate2 event.
    void BeforeNavigate2(LPDISPATCH dispatch, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                         VARIANT* postData, VARIANT* headers, BOOL* cancel);

protected:
    DECLARE_EVENTSINK_MAP()
};

// The posted bytes of a navigation: the byte array a variant holds (also
// by reference), empty for anything else. The variant is cleared.
void TakePostedBytes(VARIANT* postData, CByteArray& bytes);
