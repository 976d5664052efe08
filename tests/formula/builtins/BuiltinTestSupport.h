#pragma once
// A world for the built-in library's tests: the host hooks, three fresh
// shared tables with the real built-in registry, and a default data source
// over a few hand-made bars.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"
#include "tests/formula/EngineTables.h"
#include "platform/base/WinTypes.h"

namespace builtin_test {

inline constexpr double X = 2147483647.0;

// One bar in prices (X for an invalid field); stored with three decimals.
struct Bar {
    int32_t date = 20050725;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    double amount = 0;
};

// The attachment of one element, copied out.
struct Record {
    bool present = false;
    int kind = 0;
    int p1 = 0, p2 = 0, p3 = 0;
    double value = 0.0;
    std::string text;
    bool hasText = false;
};

// What one evaluation gave: the value, and the series left in the record.
struct Evaluation {
    double value = 0.0;
    bool hasSeries = false;
    std::vector<double> series;
    std::vector<Record> records;
    uint32_t flags = 0;
    double scalar = 0.0;
};

// Element-wise comparison with invalid (X) compared exactly and numbers to
// within 1e-4; the message names the first differing bar.
::testing::AssertionResult SeriesNear(const std::vector<double>& actual, const std::vector<double>& expected);

// A host window answering the data requests of the engine: a finance block
// whose tradable shares are given (in shares), a quote whose every field n
// reads as n, and a price unit of 1000.
class FakeHost {
public:
    explicit FakeHost(double tradableShares);
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

private:
    HWND m_window = nullptr;
};

class BuiltinTest : public ::testing::Test, protected EngineTables {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the bars of the default source (price divisor 1000).
    void LoadBars(const std::vector<Bar>& bars, uint32_t periodFlags = 0, int32_t periodCode = 6);
    // Bars whose closes are given (open = close - 1, high = close + 1,
    // low = close - 2, volume 100); X makes every price of the bar invalid.
    void LoadCloses(const std::vector<double>& closes);

    // Compiles a one-expression formula (expecting no errors) and evaluates
    // its root into a record with the flags and bar index.
    Evaluation Evaluate(const std::string& text, uint32_t flags = 0, int32_t bar = 0);
    // The series of a one-expression formula (empty when it gave a number).
    std::vector<double> Series(const std::string& text) { return Evaluate(text).series; }
    // Compile errors of a text (codes).
    std::vector<int> CompileCodes(const std::string& text);

    CFunExpresion* Entry(const std::string& name) const;

    std::vector<uint8_t> m_bars;
};

}  // namespace builtin_test
