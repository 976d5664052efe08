// Formula find: the keyword in the fields asked for, of the types asked
// for, found on the worker and listed in the dialog the manager's
// "查找&F" opens; a hit goes to the host as "Compile Drag Data" 0x1002.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaFind.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/manager/FormulaFind.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace {

using namespace formgate_test;

// Formulas whose texts sit in one field each, to tell the fields apart.
void AddSearchFormulas(FormulaTable& table)
{
    // The types 1, 2, 4 and 8 are separate bits, so a search can combine them in a mask. MA
    // carries no other text, while MTX has MA in its source alone, which lets one keyword tell a
    // name search from a source search.
    CExpValue* boll = table.Add("BOLL", 1);
    boll->GetFormula()->SetFullName("布林线");
    CExpValue* upn = table.Add("UPN", 2);
    upn->GetFormula()->SetDescription("连涨数天");
    CExpValue* mtx = table.Add("MTX", 4);
    mtx->GetFormula()->SetSource("BUY:CROSS(MA(CLOSE,5),MA(CLOSE,10));");
    CExpValue* star = table.Add("KSTAR", 8);
    star->GetFormula()->SetNotes("早晨之星出现时看多");
    table.Add("MA", 1);
}

// One snapshot of the table serves all cases, since they differ in the keyword and in the two
// masks for fields and types. A type mask of 0xFFFF lets every formula of the sample through.
TEST(FormulaFind, FindsTheKeywordInTheFieldsAndTypesAskedFor)
{
    EnsureGui();
    FormulaTable table;
    AddSearchFormulas(table);
    const std::vector<FormulaFindEntry> entries = SnapshotFormulas(&table.Formulas());
    struct Case {
        const char* what;
        const char* keyword;
        uint16_t fields;
        uint16_t types;
        size_t hits;
        const char* name;  // of the one hit, when one
    } cases[] = {
        {"lower case finds upper-case names", "ma", SEARCH_IN_NAME, 0xFFFF, 1, "MA"},
        {"the full name alone", "布林", SEARCH_IN_FULL_NAME, 0xFFFF, 1, "BOLL"},
        {"a description is not searched for names", "连涨", SEARCH_IN_NAME, 0xFFFF, 0, nullptr},
        {"the description", "连涨", SEARCH_IN_DESCRIPTION, 0xFFFF, 1, "UPN"},
        {"the notes", "早晨", SEARCH_IN_NOTES, 0xFFFF, 1, "KSTAR"},
        {"the source", "cross(", SEARCH_IN_SOURCE, 0xFFFF, 1, "MTX"},
        {"every field", "早晨", SEARCH_IN_ALL, 0xFFFF, 1, "KSTAR"},
        {"a condition is not listed for indicators", "连涨", SEARCH_IN_ALL, 1, 0, nullptr},
        {"trading systems and indicators", "ma", SEARCH_IN_ALL, 1 | 4, 2, nullptr},
    };
    // The last case finds two: MA by its name, of type 1, and MTX by the "MA(" in its source, of
    // type 4. The case before it finds none, because 连涨 belongs to UPN of type 2 and the mask is
    // 1.
    for (const Case& c : cases) {
        // The search runs while this is not zero. Here it is constant, so a case cannot stop
        // early, and the empty callback before the last one means that progress is not reported.
        const std::atomic<int> running{1};
        std::vector<FormulaFindHit> hits;
        FindFormulas(entries, c.keyword, c.fields, c.types, running, {},
                     [&](const FormulaFindHit& hit) { hits.push_back(hit); });
        // The test must end here on a wrong count, because hits[0] is read below.
        ASSERT_EQ(hits.size(), c.hits) << c.what;
        if (c.name)
            EXPECT_EQ(std::string(hits[0].name.GetString()), c.name) << c.what;
    }
}

TEST(FormulaFind, AHitCarriesTheTextsTheListShows)
{
    EnsureGui();
    FormulaTable table;
    AddSearchFormulas(table);
    const std::atomic<int> running{1};
    std::vector<FormulaFindHit> hits;
    FindFormulas(SnapshotFormulas(&table.Formulas()), "boll", SEARCH_IN_NAME, 0xFFFF, running, {},
                 [&](const FormulaFindHit& hit) { hits.push_back(hit); });
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(std::string(hits[0].name.GetString()), "BOLL");
    // BOLL has a full name and no description of its own, and the list's description column is
    // expected to show that full name.
    EXPECT_EQ(std::string(hits[0].description.GetString()), "布林线");
    EXPECT_EQ(std::string(hits[0].place.GetString()), "技术指标");
    CValue* entry = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("BOLL"), 1, entry));
    // The hit points at the table's own expression, not at a copy, so it can be handed to the host
    // and compared by address.
    EXPECT_EQ(hits[0].formula, entry->GetFormula());
}

// The progress callback clears the flag during the third of ten matching formulas. That formula is
// still finished and counted, and the flag is seen before the fourth, so both numbers are 3.
TEST(FormulaFind, StoppingKeepsTheHitsFoundSoFar)
{
    EnsureGui();
    FormulaTable table;
    for (int i = 0; i < 10; ++i)
        table.Add(("MA" + std::to_string(i)).c_str(), 1);
    std::atomic<int> running{1};
    int searched = 0;
    const int hits = FindFormulas(
        SnapshotFormulas(&table.Formulas()), "MA", SEARCH_IN_NAME, 0xFFFF, running,
        [&](const CString&) {
            if (++searched == 3)
                running = 0;  // "停止" while the third is searched
        },
        {});
    EXPECT_EQ(searched, 3);
    EXPECT_EQ(hits, 3);
}

// Opens the manager over a small table of search formulas, with a host window to receive the hits.
// The find dialog is reached through the manager's button, as a user would reach it.
class FormulaFindDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        // The manager's tree files are removed before it opens and again after the test, so that a
        // tree saved by another test does not show up here and none is left behind.
        RemoveManagerTreeFiles();
        AddSearchFormulas(table);
        manager = new CDlgFormulaMan(&FormulaManSlot());
        // The manager is entered in the global slot before its window is created.
        FormulaManSlot() = manager;
        ASSERT_TRUE(manager->CreateManager(nullptr));
        manager->ShowWindow(SW_SHOW);
        // The host that takes the found formulas (the table is the test's own).
        ASSERT_TRUE(host.CreateHost(0, 0, 300, 200));
        SetFormgateHostWindow(host.m_hWnd);
    }
    void TearDown() override
    {
        // The find window is looked up by its title because a test may have closed it or not
        // opened it. It goes before the manager, and the host goes last, after pending messages
        // have been handled.
        if (HWND find = ::FindWindowA(nullptr, "公式查找"))
            ::DestroyWindow(find);
        if (CDlgFormulaMan* open = GetFormulaManDlg())
            open->DestroyWindow();
        tidemark::testing::DrainMessages();
        SetFormgateHostWindow(nullptr);
        host.DestroyWindow();
        RemoveManagerTreeFiles();
    }

    // "查找&F" on the manager: the new find dialog.
    CDlgFormulaFind* OpenFind()
    {
        CWnd* button = manager->GetDlgItem(CDlgFormulaMan::IDC_FIND);
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        tidemark::testing::Click(button->m_hWnd, POINT{5, 5});
        tidemark::testing::DrainMessages();
        HWND window = ::FindWindowA(nullptr, "公式查找");
        // The permanent lookup gives the dialog object attached to the window and makes no
        // temporary wrapper, so the cast can succeed. A missing window or another class gives
        // null.
        return window ? dynamic_cast<CDlgFormulaFind*>(CWnd::FromHandlePermanent(window)) : nullptr;
    }

    static std::string Text(CWnd* dialog, int id)
    {
        CString text;
        dialog->GetDlgItemText(id, text);
        return text.GetString();
    }

    // The keyword typed and "搜索" clicked; the count line once it is done.
    std::string Search(CDlgFormulaFind* find, const char* keyword)
    {
        find->SetDlgItemText(CDlgFormulaFind::IDC_KEYWORD, keyword);
        tidemark::testing::Click(find->GetDlgItem(CDlgFormulaFind::IDC_SEARCH)->m_hWnd, POINT{5, 5});
        // The search runs on a worker, so messages are pumped until the count line begins with 找到.
        // The wait ends after ten seconds, and a failure then prints the line as it stood.
        EXPECT_TRUE(testing_support::PumpUntil(
            [&] { return Text(find, CDlgFormulaFind::IDC_COUNT).rfind("找到", 0) == 0; }, std::chrono::seconds(10)))
            << Text(find, CDlgFormulaFind::IDC_COUNT);
        return Text(find, CDlgFormulaFind::IDC_COUNT);
    }

    CTestHostWnd host;
    FormulaTable table;
    // A plain pointer without a delete in the fixture. TearDown asks for the open manager again
    // instead of using this one, so a manager already gone is not touched.
    CDlgFormulaMan* manager = nullptr;
    // A formula the test took out of the table, freed after the manager went.
    std::unique_ptr<CValue> removed;
};

TEST_F(FormulaFindDialogTest, TheManagersFindListsTheHitsAndSendsTheChosenOneToTheHost)
{
    CDlgFormulaFind* find = OpenFind();
    ASSERT_NE(find, nullptr) << "查找&F opened no find dialog";
    EXPECT_EQ(Text(find, CDlgFormulaFind::IDC_COUNT), "０个对象");
    EXPECT_TRUE(find->IsDlgButtonChecked(CDlgFormulaFind::IDC_IN_ALL));
    // Stopping is possible only while a search runs, so the button starts disabled.
    EXPECT_FALSE(find->GetDlgItem(CDlgFormulaFind::IDC_STOP)->IsWindowEnabled());

    EXPECT_EQ(Search(find, "boll"), "找到 1 个对象");
    auto* list = static_cast<CListCtrl*>(find->GetDlgItem(CDlgFormulaFind::IDC_RESULTS));
    // The row's texts are read below, so a list without exactly one row must end the test here.
    // The first column holds the row's number counted from 1, while the row index starts at 0.
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(std::string(list->GetItemText(0, 0).GetString()), "1");
    EXPECT_EQ(std::string(list->GetItemText(0, 1).GetString()), "BOLL");
    EXPECT_EQ(std::string(list->GetItemText(0, 2).GetString()), "布林线");
    EXPECT_EQ(std::string(list->GetItemText(0, 3).GetString()), "技术指标");
    EXPECT_TRUE(find->GetDlgItem(CDlgFormulaFind::IDC_SEARCH)->IsWindowEnabled());
    find->UpdateWindow();
    tidemark::testing::DrainMessages();
    // The picture is saved for people to look at and no check depends on it. The window is painted
    // and the queue drained first, so that the picture shows the finished list.
    tidemark::testing::SaveWindowPng(find->m_hWnd, testing_support::PicturePath("formula-find-hits.png"));

    // The same keyword again keeps one entry in the keyword list.
    Search(find, "boll");
    EXPECT_EQ(find->SendDlgItemMessage(CDlgFormulaFind::IDC_KEYWORD, CB_GETCOUNT, 0, 0), 1);

    // The hit activated: its formula goes to the host.
    find->ActivateRow(0);
    CValue* entry = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("BOLL"), 1, entry));
    ASSERT_FALSE(host.drags.empty());
    EXPECT_EQ(host.drags.back().code, 0x1002u);
    // The host gets the address of the table's expression, so it must be the same object that a
    // fresh lookup finds.
    EXPECT_EQ(host.drags.back().lParam, reinterpret_cast<LPARAM>(entry->GetFormula()));

    // A formula gone from the table since the search is not handed on.
    host.drags.clear();
    ASSERT_TRUE(RemoveFormula(&table.Formulas(), CString("BOLL"), 1));
    removed.reset(entry);  // no longer the table's to delete; the manager's tree still names it
    // The row still stands in the list and the formula's memory is still valid, so nothing but a
    // check against the table at this moment can keep the message from being sent.
    find->ActivateRow(0);
    EXPECT_TRUE(host.drags.empty());
}

// StartSearch is called directly, and the two refusals are kept apart: first the keyword is empty
// with the scope at its default, then a keyword is given with the scope cleared.
TEST_F(FormulaFindDialogTest, AnEmptyKeywordOrScopeIsAskedFor)
{
    CDlgFormulaFind* find = OpenFind();
    ASSERT_NE(find, nullptr);
    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    find->SetDlgItemText(CDlgFormulaFind::IDC_KEYWORD, "");
    find->StartSearch();
    EXPECT_EQ(seen.text, "请输入要查找的关键字，谢谢！");

    // Searching everything is ticked at the start, so clearing that one box leaves a scope of 0.
    // Ticking the name box afterwards must give the name bit alone.
    find->CheckDlgButton(CDlgFormulaFind::IDC_IN_ALL, BST_UNCHECKED);
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    find->SetDlgItemText(CDlgFormulaFind::IDC_KEYWORD, "MA");
    find->StartSearch();
    EXPECT_EQ(seen.text, "请选择搜索范围，谢谢！");
    EXPECT_EQ(find->GetScope(), 0);
    find->CheckDlgButton(CDlgFormulaFind::IDC_IN_NAME, BST_CHECKED);
    EXPECT_EQ(find->GetScope(), SEARCH_IN_NAME);
}

}  // namespace
