/*
 * Creates raw controls with no C++ object of their own and checks that the parent hands each one
 * out as an object of the matching wrapper class. The loop makes a control, looks it up by id and
 * tests its dynamic type. The header check after it reuses the list view the loop created, so it
 * depends on the ids given there.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/controls/Button.h"
#include "platform/controls/Edit.h"
#include "platform/controls/HeaderCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/RichEditCtrl.h"
#include "platform/controls/ScrollBar.h"
#include "platform/controls/TabCtrl.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

class TemporaryWrapperTest : public ControlsTest {
protected:
    CRecorderWnd parent;

    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(300, 200));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    // Calls the system directly, so no wrapper object is attached to the new window. For a child
    // window the menu argument carries the control id that GetDlgItem searches for.
    HWND Make(const char* windowClass, int id)
    {
        return ::CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 60, parent.m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
};

}  // namespace

// Code casts what GetDlgItem gives to the control's class; the object must
// be one, or every call through the cast is undefined.
TEST_F(TemporaryWrapperTest, AControlWithoutAnObjectIsHandedOutAsItsWrapperClass)
{
    struct Case {
        const char* windowClass;
        std::function<bool(CWnd*)> isWrapper;
    } cases[] = {
        {"Edit", [](CWnd* w) { return dynamic_cast<CEdit*>(w) != nullptr; }},
        {"BUTTON", [](CWnd* w) { return dynamic_cast<CButton*>(w) != nullptr; }},  // any case
        {"ScrollBar", [](CWnd* w) { return dynamic_cast<CScrollBar*>(w) != nullptr; }},
        {WC_TABCONTROL, [](CWnd* w) { return dynamic_cast<CTabCtrl*>(w) != nullptr; }},
        {WC_LISTVIEW, [](CWnd* w) { return dynamic_cast<CListCtrl*>(w) != nullptr; }},
        {RICHEDIT_CLASS10A, [](CWnd* w) { return dynamic_cast<CRichEditCtrl*>(w) != nullptr; }},
    };
    // The id is incremented before use, so the cases get 101 to 106 and the list view, fifth in
    // the table, is 105. The lookup below the loop relies on that order.
    int id = 100;
    for (const Case& c : cases) {
        const HWND control = Make(c.windowClass, ++id);
        ASSERT_NE(control, nullptr) << c.windowClass;
        CWnd* object = parent.GetDlgItem(id);
        ASSERT_NE(object, nullptr) << c.windowClass;
        EXPECT_EQ(object->m_hWnd, control);
        EXPECT_TRUE(c.isWrapper(object)) << c.windowClass;
        EXPECT_EQ(CWnd::FromHandlePermanent(control), nullptr) << "still a temporary: " << c.windowClass;
    }

    // A part of a control: the list view's header.
    auto* list = static_cast<CListCtrl*>(parent.GetDlgItem(105));
    list->ModifyStyle(0, LVS_REPORT);
    list->InsertColumn(0, "A", LVCFMT_LEFT, 40);
    CHeaderCtrl* header = list->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    // The upcast to CWnd makes this a runtime check; a dynamic_cast from CHeaderCtrl* to itself
    // would prove nothing.
    EXPECT_NE(dynamic_cast<CHeaderCtrl*>(static_cast<CWnd*>(header)), nullptr);
    EXPECT_EQ(header->GetItemCount(), 1);

    // A window of an unwrapped class stays a plain window object.
    const HWND plain = Make(WC_DIALOG, 200);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(typeid(*CWnd::FromHandle(plain)), typeid(CWnd));
}
