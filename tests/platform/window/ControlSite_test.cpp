/*
 * Hosts a stand-alone control object in a window and checks how its events reach handlers written
 * in C++. A factory is registered for a class id during static initialisation; CreateControl with
 * that id then yields a STATIC child window backed by the shared g_control. The tests play the
 * control's part by passing DISPPARAMS to FireControlEvent, which tries the control's own window
 * object first and then the container's event maps. Since g_control is shared by the tests, its
 * reference count is compared with an earlier reading, not with a fixed number.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/window/ControlSite.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

constexpr CLSID kTestControl = {0x7E1D0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x18}};
constexpr UINT kControlId = 7;

// A control object that only counts its references.
struct CountingControl final : IUnknown {
    // The object is static, so Release only counts down and deletes nothing. The initial 1 keeps
    // the count above zero when the last hosted window lets go.
    int refs = 1;
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        // The out pointer is cleared before failing, as COM requires of QueryInterface.
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
};
CountingControl g_control;

// Makes the window and hands out one counted reference to the control with it. That reference is
// given back when the window is destroyed. If no window could be made, `control` is left alone and
// no reference is taken.
HWND MakeTestControl(const CREATESTRUCTA& cs, IUnknown** control)
{
    HWND hWnd = ::CreateWindowExA(0, "STATIC", "", static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, nullptr, nullptr);
    if (hWnd) {
        g_control.AddRef();
        *control = &g_control;
    }
    return hWnd;
}

// The comma expression turns the registering call into an initialiser, so it runs before the
// tests; the value itself is just true.
const bool g_registered = (tidemark::com::RegisterControlClass(kTestControl, &MakeTestControl), true);

// The container: a price event whose handler may cancel, a text event.
class CHostWnd : public CWnd {
    DECLARE_DYNAMIC(CHostWnd)
public:
    std::string price;
    std::string text;
    long number = 0;
    bool cancelPrice = false;

protected:
    void OnPrice(VARIANT* code, BOOL* cancel)
    {
        // The "?" shows up in the comparison when the argument is missing or does not arrive as a
        // string.
        price = code && code->vt == VT_BSTR ? tidemark::com::BstrToUtf8(code->bstrVal) : "?";
        *cancel = cancelPrice ? TRUE : FALSE;
    }
    void OnText(LPCSTR value, long n)
    {
        text = std::string("host:") + value;
        number = n;
    }
    DECLARE_EVENTSINK_MAP()
};
// An entry is found by control id and event number. Its VTS list has to match the handler's
// parameters in type and order, since the event's arguments are converted according to it.
IMPLEMENT_DYNAMIC(CHostWnd, CWnd)
BEGIN_EVENTSINK_MAP(CHostWnd, CWnd)
    ON_EVENT(CHostWnd, kControlId, 1, OnPrice, VTS_PVARIANT VTS_PBOOL)
    ON_EVENT(CHostWnd, kControlId, 2, OnText, VTS_BSTR VTS_I4)
END_EVENTSINK_MAP()

// The control's own window object hears the text event first.
class CControlWnd : public CWnd {
    DECLARE_DYNAMIC(CControlWnd)
public:
    std::string text;

protected:
    void OnText(LPCSTR value, long) { text = std::string("own:") + value; }
    DECLARE_EVENTSINK_MAP()
};
IMPLEMENT_DYNAMIC(CControlWnd, CWnd)
BEGIN_EVENTSINK_MAP(CControlWnd, CWnd)
    ON_EVENT(CControlWnd, kControlId, 2, OnText, VTS_BSTR VTS_I4)
END_EVENTSINK_MAP()

// A class without a map of its own uses its base class's.
class CDerivedHostWnd : public CHostWnd {};

class ControlSiteTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGui(); }
    template <typename Host>
    void Make(Host& host, CWnd& control)
    {
        // The ASSERTs leave only this helper, not the test that called it. The host must come
        // first, as it is the control's parent.
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
        ASSERT_TRUE(control.CreateControl(kTestControl, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &host, kControlId));
    }
};

// A price event: the first argument by reference, the cancel flag last
// (arguments travel last first, as events carry them).
struct PriceEvent {
    VARIANT code;
    VARIANT_BOOL cancelled = VARIANT_FALSE;
    VARIANT args[2];
    // Points into this same object, so a PriceEvent has to stay where it was built; a copy would
    // still refer to the original's arguments.
    DISPPARAMS params{args, nullptr, 2, 0};

    explicit PriceEvent(const char* text)
    {
        VariantInit(&code);
        code.vt = VT_BSTR;
        code.bstrVal = tidemark::com::AllocBstr(text);
        VariantInit(&args[1]);
        args[1].vt = VT_BYREF | VT_VARIANT;
        args[1].pvarVal = &code;
        VariantInit(&args[0]);
        args[0].vt = VT_BYREF | VT_BOOL;
        // The handler writes a BOOL while the event carries a VARIANT_BOOL, so TRUE (1) has to
        // arrive here as VARIANT_TRUE (-1).
        args[0].pboolVal = &cancelled;
    }
    // Only the string is owned; both arguments are by-reference pointers and need no clearing.
    ~PriceEvent() { VariantClear(&code); }
};

TEST_F(ControlSiteTest, EventsReachTheContainersHandlerAndItsCancelComesBack)
{
    CHostWnd host;
    CWnd control;
    Make(host, control);
    EXPECT_EQ(control.GetControlUnknown(), &g_control);
    EXPECT_EQ(::GetParent(control.m_hWnd), host.m_hWnd);
    EXPECT_EQ(::GetDlgCtrlID(control.m_hWnd), static_cast<int>(kControlId));

    for (bool cancel : {false, true}) {
        host.cancelPrice = cancel;
        PriceEvent event("600000");
        EXPECT_TRUE(tidemark::com::FireControlEvent(control.m_hWnd, 1, &event.params));
        EXPECT_EQ(host.price, "600000");
        EXPECT_EQ(event.cancelled, cancel ? VARIANT_TRUE : VARIANT_FALSE) << "the handler's answer reaches the control";
    }
    PriceEvent unknown("x");
    EXPECT_FALSE(tidemark::com::FireControlEvent(control.m_hWnd, 99, &unknown.params)) << "no handler for event 99";
    host.DestroyWindow();
}

TEST_F(ControlSiteTest, TheControlsOwnWindowObjectHearsFirstThenItsBaseClassesMapsServe)
{
    VARIANT args[2];
    VariantInit(&args[0]);
    // Last parameter first: args[0] feeds `n` and args[1] feeds `value`.
    args[0].vt = VT_I4;
    args[0].lVal = 42;
    VariantInit(&args[1]);
    args[1].vt = VT_BSTR;
    args[1].bstrVal = tidemark::com::AllocBstr("行情");
    DISPPARAMS params{args, nullptr, 2, 0};
    {
        CHostWnd host;
        CControlWnd control;
        Make(host, control);
        EXPECT_TRUE(tidemark::com::FireControlEvent(control.m_hWnd, 2, &params));
        EXPECT_EQ(control.text, "own:行情");
        // Both objects have a handler for event 2, so an empty host text shows that the search
        // stopped at the first.
        EXPECT_EQ(host.text, "") << "handled once, by the control's own object";
        host.DestroyWindow();
    }
    {
        CDerivedHostWnd host;
        CWnd control;
        Make(host, control);
        EXPECT_TRUE(tidemark::com::FireControlEvent(control.m_hWnd, 2, &params));
        EXPECT_EQ(host.text, "host:行情");
        EXPECT_EQ(host.number, 42);
        host.DestroyWindow();
    }
    // The same string served both firings, so it is freed once, here, after the last use.
    VariantClear(&args[1]);
}

TEST_F(ControlSiteTest, TheSiteReleasesTheControlWithItsWindowAndRefusesUnknownClasses)
{
    const int before = g_control.refs;
    CHostWnd host;
    CWnd control;
    Make(host, control);
    EXPECT_EQ(g_control.refs, before + 1);
    // Saved because the window object no longer holds the handle once the window is destroyed.
    HWND hWnd = control.m_hWnd;
    host.DestroyWindow();
    EXPECT_EQ(g_control.refs, before) << "released with the window";
    EXPECT_EQ(tidemark::com::ControlOfWindow(hWnd), nullptr);

    CWnd other;
    constexpr CLSID kNobody = {0x7E1D0002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    // No factory is registered for this id, so creation fails and the object stays without a
    // window.
    EXPECT_FALSE(other.CreateControl(kNobody, nullptr, WS_CHILD, CRect(0, 0, 1, 1), nullptr, 1));
    EXPECT_EQ(other.m_hWnd, nullptr);
}

}  // namespace
