// formula_eval: compiles a formula text and evaluates it over bars from a CSV
// file or a day history file, printing every output line per bar as CSV
// (an invalid value is an empty field), or the compile errors with their
// numbers and texts. A test-support tool, and how formulas are checked by hand.
//
//   formula_eval [--csv FILE | --history FILE [--price-unit N]] [--period N] [-f FORMULA_FILE | FORMULA]
//
// A history file given by a relative path that does not exist is looked for
// below the data root (--root DIR, else TIDEMARK_ROOT).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/formula_eval/BarFile.h"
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

constexpr int kExitInput = 1;
constexpr int kExitCompile = 2;

struct Options {
    std::string csv;
    std::string history;
    std::string root;
    std::string formula;
    int32_t priceUnit = 1000;
    int32_t period = 0;  // 0: daily (6) for day codes, one-minute (1) for minute codes
};

void Usage()
{
    std::fprintf(stderr,
                 "usage: formula_eval [--csv FILE | --history FILE [--price-unit N]] [--root DIR] [--period N]\n"
                 "                    [-f FORMULA_FILE | FORMULA]\n");
}

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream all;
    all << file.rdbuf();
    text = all.str();
    return true;
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& value) {
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        std::string value;
        if (a == "--csv") {
            if (!next(o.csv))
                return false;
        } else if (a == "--history") {
            if (!next(o.history))
                return false;
        } else if (a == "--root") {
            if (!next(o.root))
                return false;
        } else if (a == "--price-unit" || a == "--period") {
            if (!next(value))
                return false;
            (a == "--period" ? o.period : o.priceUnit) = std::atoi(value.c_str());
        } else if (a == "-f") {
            if (!next(value) || !ReadText(value, o.formula)) {
                std::fprintf(stderr, "cannot read the formula file\n");
                return false;
            }
        } else if (!a.empty() && a[0] == '-' && a.size() > 1 && !(a[1] >= '0' && a[1] <= '9')) {
            return false;
        } else {
            o.formula = a;
        }
    }
    return !o.formula.empty() && (o.csv.empty() != o.history.empty());
}

std::string HistoryPath(const Options& o)
{
    if (o.history.empty() || o.history[0] == '/' || std::ifstream(o.history).good())
        return o.history;
    std::string root = o.root;
    if (root.empty()) {
        if (const char* env = std::getenv("TIDEMARK_ROOT"))
            root = env;
    }
    return root.empty() ? o.history : root + "/" + o.history;
}

std::string FormatValue(double v)
{
    if (v == kInvalidValue)
        return std::string();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return buffer;
}

int PrintCompileErrors()
{
    for (int i = 0; i < GetCompileErrorCount(); ++i) {
        const CompileError* e = GetCompileError(i);
        std::string line = "error " + std::to_string(e->code) + ": " + FormulaErrorText(e->code).str();
        if (!e->message.IsEmpty())
            line += " (" + e->message.str() + ")";
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return kExitCompile;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return kExitInput;
    }
    BarSet bars;
    std::string error;
    const bool read = options.csv.empty() ? ReadHistoryBars(HistoryPath(options), options.priceUnit, bars, error)
                                          : ReadCsvBars(options.csv, bars, error);
    if (!read) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitInput;
    }

    // The library alone: its own hooks and tables, the built-ins registered once.
    SetHostHooks(HostAllocHook, ReleaseTyped);
    SetupHostLinks(nullptr, RegisterBuiltinFunctions);
    auto source = std::make_unique<CQKDataSource>(nullptr, bars.minuteBars ? kSourceMinuteBars : kSourceDayBars);
    source->SetStock(nullptr, options.period ? options.period : (bars.minuteBars ? 1 : 6));
    source->LoadBars(bars.bars.data(), static_cast<int32_t>(bars.bars.size()), 1, 1, 0, bars.priceUnit, 3, kFieldAll,
                     0);
    SetDefaultDataSource(source.get());

    ClearCompileErrors();
    auto formula = std::make_unique<CExpression>();
    formula->ParseFormula(CString(options.formula));
    if (GetCompileErrorCount() > 0)
        return PrintCompileErrors();

    // Every symbol in definition order, so later lines find the series of
    // the names they use; the output lines are printed.
    CSymbolMap* locals = formula->GetLocals();
    std::vector<std::unique_ptr<IndicatorLine>> lines;
    std::vector<std::string> names;
    std::vector<const IndicatorLine*> outputs;
    for (int32_t i = 0; locals && i < locals->GetOrderSize(); ++i) {
        CValue* value = locals->GetOrderAt(i);
        if (!value)
            continue;
        lines.push_back(std::make_unique<IndicatorLine>());
        value->CalculateLine(lines.back().get(), 0, 0, nullptr, nullptr);
        if (value->IsOutputLine()) {
            names.push_back(locals->FindKeyOf(value).str());
            outputs.push_back(lines.back().get());
        }
    }

    std::string header = "date";
    for (const std::string& name : names)
        header += "," + name;
    std::printf("%s\n", header.c_str());
    for (size_t bar = 0; bar < bars.bars.size(); ++bar) {
        std::string row = std::to_string(bars.bars[bar].MinuteTime());
        for (const IndicatorLine* line : outputs) {
            const double v = (line->series && static_cast<int32_t>(bar) < line->count) ? line->series[bar].value
                                                                                      : kInvalidValue;
            row += "," + FormatValue(v);
        }
        std::printf("%s\n", row.c_str());
    }

    // No range may keep pointing into the lines that go now.
    for (int32_t i = 0; locals && i < locals->GetOrderSize(); ++i) {
        if (auto* value = DYNAMIC_DOWNCAST(CExpValue, locals->GetOrderAt(i)))
            value->GetRange() = LineRange{};
    }
    lines.clear();
    formula.reset();
    SetDefaultDataSource(nullptr);
    source.reset();
    ResetHostLinks();
    return 0;
}
