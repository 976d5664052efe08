// Fuzz entry of the formula compiler with the whole built-in library: any
// text is compiled as a chart compiles a user's formula, and every line of
// what compiles is evaluated over a day series whose prices rise, fall,
// repeat and touch zero, so the window functions, the statistics and the
// drawing functions run on what a user may write.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/HostAlloc.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"

namespace {

constexpr int kBars = 80;

struct World {
    World()
    {
        SetHostHooks(HostAllocHook, ReleaseTyped);
        SetEngineTables(&formulas, &shared, builtins);
        RegisterBuiltinFunctions(&builtins);
        bytes.assign(static_cast<size_t>(kBars) * kBarRecordSize, 0);
        for (int i = 0; i < kBars; ++i) {
            // date, open, high, low, close, volume, amount, open interest
            const int32_t close = i % 17 == 5 ? 0 : 1000 + ((i * 37) % 23 - 11) * (i % 7);
            const std::array<int32_t, 8> bar = {20240101 + i, close - 3, close + 9, close - 8, close,
                                                i % 11 == 4 ? 0 : 5000 + 131 * (i % 13), 700000 + 999 * i, i};
            std::memcpy(&bytes[static_cast<size_t>(i) * kBarRecordSize], bar.data(), sizeof(int32_t) * bar.size());
        }
        source.LoadBars(reinterpret_cast<const KLineRecord*>(bytes.data()), kBars, 1, 1, 0, 100, 2, kFieldAll, 0);
        SetDefaultDataSource(&source);
    }

    CSymbolMap formulas;
    CSymbolMap shared;
    CSymbolMap* builtins = new CSymbolMap;  // lives for the whole run
    std::vector<uint8_t> bytes;
    CQKDataSource source{nullptr, 0};
};

void EvaluateLines(CExpression& formula)
{
    CSymbolMap* locals = formula.GetLocals();
    if (!locals)
        return;
    std::vector<std::unique_ptr<IndicatorLine>> lines;
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
        lines.push_back(std::make_unique<IndicatorLine>());
        locals->GetOrderAt(i)->CalculateLine(lines.back().get(), 0, 0, nullptr, nullptr);
    }
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
        if (auto* value = DYNAMIC_DOWNCAST(CExpValue, locals->GetOrderAt(i)))
            value->GetRange() = LineRange{};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static World world;
    ClearCompileErrors();
    CExpression formula;
    formula.SetName("FUZZ");
    if (formula.ParseFormula(CString(std::string(reinterpret_cast<const char*>(data), size))) == 0) {
        EvaluateLines(formula);
        ExprResult result(0u);
        double value = 0;
        formula.EvaluateRoot(&value, &result);
    }
    ClearCompileErrors();
    return 0;
}
