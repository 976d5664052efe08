// Fuzz entry of the formula engine: compiles any text, evaluates every line
// of what compiles over a small bar series, and round-trips the formula
// through its archive form. Nothing may crash, hang or read out of bounds.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/HostAlloc.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

namespace {

CalcValue Close(CExpression* formula, CalcArgList*, ExprResult* result, int32_t*)
{
    // The source given with the result takes precedence over the formula's own, and the default
    // source is the last resort.
    CQKDataSource* source = result && result->source ? result->source : formula ? formula->GetDataSource() : nullptr;
    if (!source)
        source = GetDefaultDataSource();
    CalcValue* series = source ? source->GetSeries(kFieldClose) : nullptr;
    if (!series || !result)
        return kInvalidValue;
    // The series is lent to the result rather than copied. The marker returned next tells the
    // caller to look for the values there and not in the return value.
    result->Borrow(series, source->GetBarCount());
    return kSeriesMarker;
}

// REF(X,N): X shifted by N bars; reads its arguments the way routines do.
CalcValue Ref(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status)
{
    if (!args || args->GetSize() < 2) {
        *status = 0;
        return kInvalidValue;
    }
    // Each argument is evaluated into its own result, so evaluating N cannot overwrite the series
    // of X.
    ExprResult x(result);
    const double v = formula->Evaluate(args->GetAt(0), &x);
    ExprResult n(result);
    const double shift = formula->Evaluate(args->GetAt(1), &n);
    // A scalar X has no bars to shift, so its value is returned as it is.
    if (!x.series || !result)
        return v;
    // Prefilling with the invalid value covers the bars that have no source. With 12 bars and a
    // shift of 1, bar 0 stays invalid and bar 1 takes X of bar 0.
    result->SetSize(x.count, CalcValue(kInvalidValue));
    // The range is tested before the cast, because converting a NaN or an oversized double to an
    // integer is undefined. Such shifts and negative ones count as 0; a shift beyond the series
    // leaves it wholly invalid.
    const int32_t k = shift >= 0 && shift < 1e6 ? static_cast<int32_t>(shift) : 0;
    for (int32_t i = k; result->series && i < x.count; ++i)
        result->series[i].CopyWithExtra(&x.series[i - k]);
    return kSeriesMarker;
}

CalcValue Count(CExpression*, CalcArgList* args, ExprResult*, int32_t*)
{
    return static_cast<double>(args ? args->GetSize() : 0);
}

// The tables, functions, sample formula and bars that inputs are compiled and evaluated against.
// The engine is given the addresses of its members, so it must outlive each use of the engine.
struct World {
    World()
    {
        SetHostHooks(HostAllocHook, ReleaseTyped);
        SetEngineTables(&formulas, &shared, &builtins);
        builtins.SetAt("C", new CFunExpresion(210, "C", 0, Close));
        builtins.SetAt("CLOSE", new CFunExpresion(210, "CLOSE", 0, Close));
        builtins.SetAt("REF", new CFunExpresion(247, "REF", 2, Ref));
        auto* count = new CFunExpresion(0xFFFF, "COUNTARGS", 0, Count);
        // The map stores the pointer, so the flag set on the next line also holds for the stored
        // function.
        builtins.SetAt("COUNTARGS", count);
        count->SetFlags(kValueVariableArgs);
        builtins.SetAt("NOROUTINE", new CFunExpresion(0xFFFF, "NOROUTINE", 1, nullptr));

        auto* kdj = new CExpression;
        kdj->SetName("KDJ");
        kdj->SetType(1);
        // Lines D and J use earlier lines and K uses the parameter N, so calling this formula
        // exercises name lookup across lines as well as parameters.
        kdj->SetSource("K:C*N;D:REF(K,1);J:3*K-2*D;");
        auto* n = new CNumericValue;
        n->SetValue(2);
        kdj->AddParameter("N", n);
        auto* entry = new CExpValue;
        entry->SetData(kdj);
        formulas.AddFormula(kdj->GetKey(), entry);

        std::vector<uint8_t> bytes(12 * kBarRecordSize, 0);
        for (int i = 0; i < 12; ++i) {
            const int32_t date = 20240101 + i;
            // Bars 3 and 8 get a close of 0, so that formulas meet zeros in the series; the others
            // rise from 1000 to 1407 at bar 11.
            const int32_t close = (i % 5 == 3) ? 0 : 1000 + 37 * i;
            std::memcpy(&bytes[i * kBarRecordSize], &date, 4);
            std::memcpy(&bytes[i * kBarRecordSize + 16], &close, 4);
        }
        bars = std::move(bytes);
        source.LoadBars(reinterpret_cast<const KLineRecord*>(bars.data()), 12, 1, 1, 0, 100, 2, kFieldAll, 0);
        SetDefaultDataSource(&source);
    }

    ~World()
    {
        // The engine lets go of its pointers before the tables are emptied, so it never points at
        // deleted entries.
        SetDefaultDataSource(nullptr);
        SetEngineTables(nullptr, nullptr, nullptr);
        CSymbolMap::DeleteAll(&formulas, false);
        CSymbolMap::DeleteAll(&builtins, false);
    }

    CSymbolMap formulas;
    CSymbolMap shared;
    CSymbolMap builtins;
    CQKDataSource source{nullptr, 0};
    std::vector<uint8_t> bars;
};

void Evaluate(CExpression& formula)
{
    CSymbolMap* locals = formula.GetLocals();
    if (!locals)
        return;
    // The lines are held by pointer, so an address passed to CalculateLine stays valid while the
    // vector grows.
    std::vector<std::unique_ptr<IndicatorLine>> lines;
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
        lines.push_back(std::make_unique<IndicatorLine>());
        locals->GetOrderAt(i)->CalculateLine(lines.back().get(), 0, 0, nullptr, nullptr);
    }
    // Ranges are put back to their defaults, so the later evaluation of the root starts without
    // leftovers from this pass.
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
        if (auto* value = DYNAMIC_DOWNCAST(CExpValue, locals->GetOrderAt(i)))
            value->GetRange() = LineRange{};
    }
}

void RoundTrip(CExpression& formula)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        formula.Serialize(ar);
        ar.Close();
    }
    // Writing left the position at the end of the file, so loading has to rewind first.
    file.SeekToBegin();
    CExpression back;
    CArchive ar(&file, CArchive::load);
    back.Serialize(ar);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    // Compile errors are kept outside the formula, so they are cleared before and after each input
    // to keep one run from affecting the next.
    ClearCompileErrors();
    CExpression formula;
    formula.SetName("FUZZ");
    // The text is built with its explicit size because the input has no terminator. Zero means
    // that it compiled; evaluation needs that, while the archive round trip below also runs on
    // formulas that failed.
    if (formula.ParseFormula(CString(std::string(reinterpret_cast<const char*>(data), size))) == 0) {
        Evaluate(formula);
        ExprResult result(0u);
        double value = 0;
        formula.EvaluateRoot(&value, &result);
    }
    RoundTrip(formula);
    ClearCompileErrors();
    return 0;
}
