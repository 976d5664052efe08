// The formula editor: one key typed at the end of a 2,000-line source (the
// view colours the touched line only, as a whole-text pass would after a
// block comment), a whole-text colouring pass for comparison, and the
// compile of a 200-line formula as the editor's compile button runs it.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "formgate/editor/ScriptEditViewFormula.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/window/Window.h"

namespace {

// Lines of a formula with names, numbers, strings and a comment each.
std::string Source(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        const std::string n = std::to_string(i);
        text += "V" + n + ":MA(CLOSE," + std::to_string(i % 30 + 2) + ")+EMA(HIGH,12)*0.5-REF(LOW,1); // 第" + n + "行\r\n";
    }
    return text;
}

struct BenchTables {
    CSymbolMap formulas;
    CSymbolMap shared;
    CSymbolMap builtins;
    BenchTables()
    {
        SetEngineTables(&formulas, &shared, &builtins);
        CSymbolMap* table = &builtins;
        RegisterBuiltinFunctions(&table);
    }
};

BenchTables& Tables()
{
    static BenchTables tables;
    return tables;
}

struct EditorView {
    CWnd host;
    CScriptEditViewFormula* view = nullptr;
    EditorView()
    {
        host.CreateEx(0, nullptr, "编辑", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr);
        view = new CScriptEditViewFormula;
        view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host, 1026);
        view->SetTables(&Tables().formulas, &Tables().shared, &Tables().builtins);
        view->BuildKeywords();
    }
    ~EditorView() { host.DestroyWindow(); }
};

void BM_ColourAfterOneKey(benchmark::State& state)
{
    EditorView editor;
    CRichEditCtrl& edit = editor.view->GetRichEditCtrl();
    edit.SetSel(0, -1);
    edit.ReplaceSel(Source(2000).c_str(), TRUE);
    editor.view->ColourRange(0, edit.GetTextLengthEx(GTL_NUMCHARS), 1);
    edit.SetSel(-1, -1);
    for (auto _ : state) {
        editor.view->SendMessage(WM_CHAR, 'x', 0);
        state.PauseTiming();
        editor.view->SendMessage(WM_CHAR, VK_BACK, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ColourAfterOneKey)->Unit(benchmark::kMillisecond);

void BM_ColourWholeText(benchmark::State& state)
{
    EditorView editor;
    CRichEditCtrl& edit = editor.view->GetRichEditCtrl();
    edit.SetSel(0, -1);
    edit.ReplaceSel(Source(2000).c_str(), TRUE);
    for (auto _ : state)
        editor.view->ColourRange(0, edit.GetTextLengthEx(GTL_NUMCHARS), 1);
}
BENCHMARK(BM_ColourWholeText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Compile200Lines(benchmark::State& state)
{
    const CString source(Source(200).c_str());
    for (auto _ : state) {
        auto formula = std::make_unique<CExpression>(&Tables().formulas, &Tables().shared, &Tables().builtins);
        benchmark::DoNotOptimize(formula->ParseFormula(source));
    }
}
BENCHMARK(BM_Compile200Lines)->Unit(benchmark::kMillisecond);

}  // namespace
