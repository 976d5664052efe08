/*
 * Runs the page dialog modally while a callback plays the user. A test sets the mode and page
 * fields, registers the callback with OnNextDialog and then calls DoModal, during which the
 * callback fills in controls and clicks. What it sees goes into captured locals that are checked
 * after DoModal returns. Answers to message boxes are registered before the click that raises
 * them. The fixture supplies the main frame, the settings file that lists the pages and the
 * template that opens them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/testing/Dialogs.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/PageViewBase.h"
#include "pages/PymDlgNewPage.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace pages_test;
namespace tt = tidemark::testing;

namespace {

// The focus is in the control or in one of its children (a combo's edit).
bool FocusIn(tt::DialogDriver& d, int id)
{
    HWND item = d.Item(id);
    HWND focus = ::GetFocus();
    // The item is tested first because a missing control and an absent focus are both null and
    // would compare equal.
    return item && (focus == item || ::IsChild(item, focus));
}

constexpr int kNameCombo = 10269;
constexpr int kHotKeyEdit = 10151;
constexpr int kDescriptionEdit = 10268;

class PageDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        GetPublicData()->InitDefaults();
        settingsPath = std::string(GetPageFolder().GetString()) + "页面设置.cfg";
        // Two ordinary pages surround one that is kept off the main menu; the open-mode test
        // depends on that mix.
        WriteFile(settingsPath, "[自选一]\r\n页面ID=26201\r\n快键=ZXY\r\n描述=第一页\r\n"
                                "[隐藏页]\r\n页面ID=26201\r\n在主菜单里显示=0\r\n"
                                "[自选二]\r\n页面ID=26201\r\n快键=ZXE\r\n描述=第二页\r\n");
        tmpl = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CPageFrameBase),
                                       RUNTIME_CLASS(CPageViewBase));
        // Drops message boxes recorded earlier, so that a later take returns this test's own.
        tt::TakeShownMessageBoxes();
    }
    void TearDown() override
    {
        // The closing flag is static and would carry over into the next test, so it is set just
        // around the closing of the frames. The template is deleted after the frames it opened are
        // closed.
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
        delete tmpl;
        // A test may have created none of these files; deleting a missing one simply fails.
        for (const char* name : {"自选一", "自选二", "隐藏页", "打开的页"})
            DeleteFileA(GetPageFilePath(name));
    }
    CPageFrameBase* OpenPage(const char* name)
    {
        PageInfo page;
        page.m_strName = name;
        tmpl->OpenDocumentFile(nullptr, TRUE, &page);
        // Looks the frame up by name afterwards, so a page that did not open shows as null.
        return CPageFrameBase::FindFrameByPageName(name);
    }

    MainFrameScope main;
    CQKMultiDocTemplate* tmpl = nullptr;
    std::string settingsPath;
};

TEST_F(PageDialogTest, SystemPageNamesAreRefusedWithTheListOfAllTwenty)
{
    CPymDlgNewPage dialog(main.get());
    tt::MessageBoxSeen seen;
    bool focus = false;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.SetText(kNameCombo, "技术分析");
        d.SetText(kHotKeyEdit, "JSFX");
        tt::AnswerNextMessageBox(IDOK, &seen);
        d.Click(IDOK);
        // Read between the refused OK and the end of the dialog, while its controls still exist.
        focus = FocusIn(d, kNameCombo);
        d.End(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "the dialog stays open after the message";
    EXPECT_EQ(seen.caption, "提示");
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the text; the twentieth name is looked for separately.
    EXPECT_EQ(seen.text.rfind("\r\n1、抱歉！\"技术分析\"是系统页面名称，请换一个名称。\r\n\r\n2、以下为系统页面名称:\r\n"
                              "   ( 1)、技术分析\r\n   ( 2)、动态显示牌\r\n",
                              0),
              0u)
        << seen.text;
    EXPECT_NE(seen.text.find("   (20)、沃澜股票池\r\n"), std::string::npos);
    EXPECT_TRUE(focus) << "the name is to be mended";
}

TEST_F(PageDialogTest, NewPageNamesAreChecked)
{
    ASSERT_TRUE(OpenPage("打开的页"));
    // Each row breaks one rule and names the control that must get the focus for mending it. The
    // last row relies on the page opened above.
    struct Case {
        const char* name;
        const char* hotKey;
        const char* message;
        int focus;
    } cases[] = {
        {"", "ABC", "页面名称不能为空，请输入。", kNameCombo},
        {"a:b", "ABC", "页面名称不能包含下列任何字符之一:\r\\/:*\"<>|", kNameCombo},
        {"新页", "", "键盘精灵不能为空，请输入。", kHotKeyEdit},
        {"打开的页", "DKD", "该页面已经打开,无法产生", kNameCombo},
    };
    for (const Case& c : cases) {
        CPymDlgNewPage dialog(main.get());
        tt::MessageBoxSeen seen;
        bool focus = false;
        tt::OnNextDialog([&](tt::DialogDriver& d) {
            d.SetText(kNameCombo, c.name);
            d.SetText(kHotKeyEdit, c.hotKey);
            tt::AnswerNextMessageBox(IDOK, &seen);
            d.Click(IDOK);
            focus = FocusIn(d, c.focus);
            // A refused OK leaves the dialog running, so the callback has to end it or DoModal
            // would not return.
            d.End(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.name;
        EXPECT_EQ(seen.text, c.message) << c.name;
        EXPECT_TRUE(focus) << c.name;
    }

    CPymDlgNewPage dialog(main.get());
    // The name is preset and never typed, so getting it back on OK also shows that the dialog
    // takes its starting values from m_page.
    dialog.m_page.m_strName = "新页";
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.SetText(kHotKeyEdit, "XY");
        d.SetText(kDescriptionEdit, "描述一");
        // Ticking this control is what makes m_nNotOverwritable 1 in the result.
        d.Check(10131);
        d.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_page.m_strName, "新页");
    EXPECT_EQ(dialog.m_page.m_strHotKey, "XY");
    EXPECT_EQ(dialog.m_page.m_strDescription, "描述一");
    EXPECT_EQ(dialog.m_page.m_nNotOverwritable, 1);
}

// The simple name combo keeps its height: its list would otherwise lie
// over the key and description edits below it.
TEST_F(PageDialogTest, TheSimpleNameComboLeavesTheEditsBelowItFree)
{
    for (int mode : {CPymDlgNewPage::kNewPage, CPymDlgNewPage::kSaveAs, CPymDlgNewPage::kProperties}) {
        CPymDlgNewPage dialog(main.get());
        dialog.m_nMode = mode;
        bool over = false;
        tt::OnNextDialog([&](tt::DialogDriver& d) {
            RECT combo{}, edit{};
            ::GetWindowRect(d.Item(kNameCombo), &combo);
            ::GetWindowRect(d.Item(kHotKeyEdit), &edit);
            // Touching edges are allowed: the bottom of a window rectangle lies just past its last
            // row.
            over = combo.bottom > edit.top;
            d.End(IDCANCEL);
        });
        dialog.DoModal();
        EXPECT_FALSE(over) << "mode " << mode;
    }
}

TEST_F(PageDialogTest, OpenModeListsTheMenuPagesAndOpensWithoutChecks)
{
    // The settings list three pages. One is hidden and this one becomes the active page, which
    // leaves a single name to offer.
    ASSERT_TRUE(OpenPage("自选二"));
    CPymDlgNewPage dialog(main.get());
    dialog.m_nMode = CPymDlgNewPage::kOpen;
    std::vector<std::string> listed;
    std::string hotKey;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        CComboBox& combo = dialog.NameCombo();
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString text;
            combo.GetLBText(i, text);
            listed.emplace_back(text.GetString());
        }
        // Nothing was typed, so this key was filled in from the settings of the preselected page.
        hotKey = d.Text(kHotKeyEdit);
        d.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(listed, (std::vector<std::string>{"自选一"})) << "hidden pages and the active page are left out";
    EXPECT_EQ(hotKey, "ZXY");
    EXPECT_EQ(dialog.m_page.m_strName, "自选一");
}

TEST_F(PageDialogTest, PropertiesAcceptACaseChangeAndRefuseAnotherPagesName)
{
    // The page being edited is "abc". The first name belongs to another page in the settings and
    // is refused; the second differs from its own name in case alone and is accepted.
    for (const char* name : {"自选二", "AbC"}) {
        // Without this, the box shown for the refused name would still be recorded when the second
        // pass expects none.
        tt::TakeShownMessageBoxes();
        CPymDlgNewPage dialog(main.get());
        dialog.m_nMode = CPymDlgNewPage::kProperties;
        dialog.m_page.m_strName = "abc";
        dialog.m_page.m_strHotKey = "ABC";
        tt::MessageBoxSeen seen;
        tt::OnNextDialog([&](tt::DialogDriver& d) {
            d.SetText(kNameCombo, name);
            d.SetText(kHotKeyEdit, "ABC");
            const bool refused = std::string(name) != "AbC";
            // An answer is registered only when a box is due, so none is left over for a later
            // one. Likewise, the accepted name closes the dialog by itself and needs no End.
            if (refused)
                tt::AnswerNextMessageBox(IDOK, &seen);
            d.Click(IDOK);
            if (refused)
                d.End(IDCANCEL);
        });
        const INT_PTR result = dialog.DoModal();
        if (std::string(name) == "AbC") {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(tt::TakeShownMessageBoxes().empty());
        } else {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(seen.text, "页面 [自选二] 已经存在,请换个名称。");
        }
    }
}

TEST_F(PageDialogTest, DeletingTheLastListedPageEmptiesTheDialog)
{
    // Replaces the fixture's settings with a single page, so that one deletion empties the list.
    WriteFile(settingsPath, "[自选一]\r\n页面ID=26201\r\n快键=ZXY\r\n描述=第一页\r\n");
    CPymDlgNewPage dialog(main.get());
    dialog.m_nMode = CPymDlgNewPage::kOpen;
    // The starting values are the opposite of what is expected, so the test fails if the callback
    // never runs.
    bool okEnabled = true;
    bool deleteEnabled = true;
    std::string hotKey = "x";
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // Deleting asks for confirmation, and control 3 is the button that starts it.
        tt::AnswerNextMessageBox(IDYES);
        d.Click(3);
        okEnabled = ::IsWindowEnabled(d.Item(IDOK));
        deleteEnabled = ::IsWindowEnabled(d.Item(3));
        hotKey = d.Text(kHotKeyEdit);
        d.End(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(hotKey, "");
    PageInfo page;
    // The comma expression sets the name and then yields the page, whose address is passed. The
    // result 0 shows that the deletion reached the settings and not just the dialog's list.
    EXPECT_EQ(GetPageSettings().IsUserPage(&(page.m_strName = "自选一", page)), 0);
}

}  // namespace
