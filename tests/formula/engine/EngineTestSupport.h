#pragma once
// A small world for the engine's tests: the host's hook pair installed,
// three fresh shared tables, a handful of test built-ins (not the product's
// library) and a default data source over a few bars.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"
#include "tests/formula/EngineTables.h"

namespace engine_test {

// One 40-byte bar record, written field by field.
struct Bar {
    int32_t date = 20240101;
    int32_t open = 0;
    int32_t high = 0;
    int32_t low = 0;
    int32_t close = 0;
    int32_t amount = 0;
    uint32_t volume = 0;
    int32_t netValue = 0;
};
std::vector<uint8_t> MakeBars(const std::vector<Bar>& bars);
inline const KLineRecord* AsBars(const std::vector<uint8_t>& bytes)
{
    return reinterpret_cast<const KLineRecord*>(bytes.data());
}

// The values of a series (kInvalidValue where invalid); empty without one.
std::vector<double> Values(const CalcValue* series, int32_t count);
inline constexpr double X = kInvalidValue;

// Registers the test built-ins into a table: C, CLOSE, O (bar fields), TWO
// (scalar 2), MA(x,n), SUMOF(...) (variable, at least 1), FIRST(x) (one
// argument, returns it), COLORRED (255), NOROUTINE (no routine), REFUSE
// (status 0), ARGCOUNT(...) (number of its arguments, at least 0), SHORT3
// (a series 1, 2, 3 shorter than the bars).
void RegisterTestBuiltins(CSymbolMap* table);

class EngineTest : public ::testing::Test, protected EngineTables {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads closes (price unit 1) into the default source.
    void LoadCloses(const std::vector<int32_t>& closes);
    // Compiles text into a new formula; the queue then holds its errors.
    std::unique_ptr<CExpression> Compile(const std::string& text);
    std::vector<int> ErrorCodes() const;
    // Calculates every local of a compiled formula in definition order into
    // fresh output lines (as a formula reference does) and returns each line's
    // values by name.
    std::map<std::string, std::vector<double>> Run(CExpression& formula);
    // Compiles (expecting success) and returns the values of the last line.
    std::vector<double> LastLine(const std::string& text);
    // Adds a compiled-on-demand formula to the formula table.
    CExpression* AddFormula(const std::string& name, uint8_t type, const std::string& source);

    std::vector<uint8_t> m_bars;
};

}  // namespace engine_test
