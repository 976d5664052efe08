#pragma once
// What the formula tree, picker and manager tests share: a formula table of
// a few formulas of each kind, a tree written out as text,
// "root{group{formula,...},...},...", so a table of cases can say what a
// tree holds, and a formula manager opened over that table.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/FolderTable.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"

namespace formgate_test {

// Closing the manager saves its four trees in the settings folder, and the
// next manager made in the same process builds its trees from those files
// instead of its formula table: a test that closes one removes them.
inline void RemoveManagerTreeFiles()
{
    for (const char* name : {"技术指标", "交易系统", "条件选股", "五彩Ｋ线"})
        std::remove(ToNativePath(std::string(GetFolderPath(FOLDER_SETTING).GetString()) + name + ".exp").c_str());
}

// The first item, depth first, whose text begins with `text`, or null.
inline HTREEITEM FindItem(CTreeCtrl& tree, const char* text, HTREEITEM parent = TVI_ROOT)
{
    HTREEITEM child = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
    for (; child; child = tree.GetNextSiblingItem(child)) {
        if (tree.GetItemText(child).Find(text) == 0)
            return child;
        if (HTREEITEM found = FindItem(tree, text, child))
            return found;
    }
    return nullptr;
}

// The items below parent (the roots for TVI_ROOT), depth first.
inline std::string TreeText(const CTreeCtrl& tree, HTREEITEM parent = TVI_ROOT)
{
    std::string text;
    HTREEITEM child = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
    for (; child; child = tree.GetNextSiblingItem(child)) {
        if (!text.empty())
            text += ",";
        text += tree.GetItemText(child).GetString();
        if (tree.GetChildItem(child))
            text += "{" + TreeText(tree, child) + "}";
    }
    return text;
}

// The item of that text (name and description as shown) anywhere below parent.
inline HTREEITEM FindItem(const CTreeCtrl& tree, const std::string& text, HTREEITEM parent = TVI_ROOT)
{
    HTREEITEM child = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
    for (; child; child = tree.GetNextSiblingItem(child)) {
        if (std::string(tree.GetItemText(child).GetString()) == text)
            return child;
        if (HTREEITEM found = FindItem(tree, text, child))
            return found;
    }
    return nullptr;
}

// A formula table the engine takes as the shared one while it lives.
// Its entries are the manager's to delete when one is made over it.
class FormulaTable {
public:
    FormulaTable() { SetEngineTables(&m_formulas, &m_shared, &m_builtins); }
    ~FormulaTable()
    {
        CSymbolMap::DeleteAll(&m_formulas, false);
        ResetHostLinks();
    }
    FormulaTable(const FormulaTable&) = delete;
    FormulaTable& operator=(const FormulaTable&) = delete;

    CExpValue* Add(const char* name, uint8_t type, const char* description = "", uint32_t flags = 0)
    {
        auto* formula = new CExpression;
        formula->SetName(CString(name));
        formula->SetType(type);
        formula->SetFullName(CString(description));
        formula->SetFlags(flags);
        auto* entry = new CExpValue;
        entry->SetData(formula);
        m_formulas.AddFormula(formula->GetKey(), entry);
        return entry;
    }
    // The usual set: indicators (MA and KDJ used often, MA and BOLL over
    // the main chart), one formula of each other kind.
    void AddUsualFormulas()
    {
        Add("MA", 1, "均线", kFormulaCommon | kFormulaMainChart);
        Add("KDJ", 1, "随机指标", kFormulaCommon);
        Add("MACD", 1);
        Add("BOLL", 1, "布林线", kFormulaMainChart);
        Add("SELF", 1, "", kFormulaEditorOption);
        Add("UPN", 2, "连涨");
        Add("MTX", 4, "均线交易");
        Add("KSTAR", 8, "早晨之星");
    }
    CSymbolMap& Formulas() { return m_formulas; }

private:
    CSymbolMap m_formulas;
    CSymbolMap m_shared;
    CSymbolMap m_builtins;
};

// A formula manager over a table of the usual formulas, made the way the
// host's request makes it. A test that needs a host window or other state
// before the manager opens sets it up in BeforeManager.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        RemoveManagerTreeFiles();  // trees an earlier test of the process saved
        table.AddUsualFormulas();
        BeforeManager();
        if (HasFatalFailure())
            return;
        manager = new CDlgFormulaMan(&FormulaManSlot());
        FormulaManSlot() = manager;
        ASSERT_TRUE(manager->CreateManager(nullptr));
        if (showManager)
            manager->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        tidemark::testing::ClearPendingHooks();
        // The manager saves its trees as it goes: the next test builds its
        // own from the table, not from this one's files.
        if (CDlgFormulaMan* open = GetFormulaManDlg())
            open->DestroyWindow();
        tidemark::testing::DrainMessages();
        RemoveManagerTreeFiles();
    }
    virtual void BeforeManager() {}

    bool showManager = true;
    FormulaTable table;
    CDlgFormulaMan* manager = nullptr;
};

}  // namespace formgate_test
