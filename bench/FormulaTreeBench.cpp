// Building a formula manager tree of 2,000 indicators: from the formula
// table (no package file yet), and from its package file in the settings
// folder, whose formulas take over the table's entries of the same names.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/FolderTable.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/window/Window.h"

namespace {

constexpr int kFormulas = 2000;
constexpr const char* kTree = "技术指标";

struct BenchTable {
    BenchTable()
    {
        SetEngineTables(&formulas, &shared, &builtins);
        for (int i = 0; i < kFormulas; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%04d", (i * 7919) % kFormulas);
            auto* formula = new CExpression;
            formula->SetName(CString(name));
            formula->SetType(1);
            formula->SetDescription(CString(i % 3 ? "均线指标" : ""));
            formula->SetSource(CString("MA1: MA(CLOSE, 5);\nMA2: MA(CLOSE, 10);"));
            auto* entry = new CExpValue;
            entry->SetData(formula);
            formulas.AddFormula(formula->GetKey(), entry);
        }
    }
    ~BenchTable()
    {
        CSymbolMap::DeleteAll(&formulas, false);
        ResetHostLinks();
    }
    CSymbolMap formulas;
    CSymbolMap shared;
    CSymbolMap builtins;
};

// The bench's own data root, so that no user's settings folder is touched.
void UseOwnDataRoot()
{
    static const bool made = [] {
        char dir[] = "/tmp/bench_formula_treeXXXXXX";
        if (::mkdtemp(dir))
            ::setenv("TIDEMARK_ROOT", dir, 1);
        return CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE) != FALSE;
    }();
    (void)made;
}

std::string PackagePath() { return ToNativePath(std::string(GetFolderPath(FOLDER_SETTING).GetString()) + kTree + ".exp"); }

void BM_LoadTree(benchmark::State& state)
{
    const bool fromPackage = state.range(0) != 0;
    UseOwnDataRoot();
    BenchTable table;
    CWnd host;
    host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 400, 600, nullptr, nullptr);
    std::remove(PackagePath().c_str());
    if (fromPackage) {
        CFormulaTreeCtrl writer{CString(kTree)};
        writer.Create(WS_CHILD, CRect(0, 0, 300, 500), &host, 1001);
        writer.SetMode(kTreeManager);
        writer.LoadTree(CString(kTree), 1, 0);
        writer.SaveTree();
        writer.DestroyWindow();
    }
    int items = 0;
    for (auto _ : state) {
        CFormulaTreeCtrl tree{CString(kTree)};
        tree.Create(WS_CHILD, CRect(0, 0, 300, 500), &host, 1002);
        tree.SetMode(kTreeManager);
        tree.LoadTree(CString(kTree), 1, 0);
        items = static_cast<int>(tree.GetCount());
        tree.DestroyWindow();
    }
    state.counters["items"] = items;
    std::remove(PackagePath().c_str());
    host.DestroyWindow();
}
// Argument 0: from the formula table; 1: from the tree's package file.
BENCHMARK(BM_LoadTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
