// Every routine with awkward arguments: numbers where series are read,
// series shorter than the bars, the invalid value, no bars and no data
// source. Nothing may read outside a series (the sanitizer build checks),
// and the series marker always comes with a series.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formula/engine/HostLink.h"
#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

class RobustnessTest : public BuiltinTest {
protected:
    // The texts of calls of every name that has a routine, with each of the
    // argument shapes in every position.
    std::vector<std::string> Calls() const
    {
        // STROUT gives a series of two elements, shorter than the bars.
        const std::vector<std::string> shapes = {"C", "3", "0", "-1", "0.5", "2147483647", "STROUT('a','b')", "C>2"};
        const std::vector<std::string> parsedAsOperators = {"SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN",
                                                            "EXP", "SQRT", "TG", "CTG", "ATG"};
        std::vector<std::string> calls;
        for (int32_t i = 0; i < m_builtins->GetOrderSize(); ++i) {
            auto* entry = DYNAMIC_DOWNCAST(CFunExpresion, m_builtins->GetOrderAt(i));
            const std::string name = entry->GetName().str();
            // A name ends at an underscore: formulas cannot name the sector routines.
            if (!entry->GetRoutine() || name.find('_') != std::string::npos ||
                std::find(parsedAsOperators.begin(), parsedAsOperators.end(), name) != parsedAsOperators.end())
                continue;
            const int argc = entry->GetArgCount();
            if (argc == 0) {
                calls.push_back(name);
                continue;
            }
            for (size_t position = 0; position < static_cast<size_t>(argc); ++position) {
                for (const std::string& shape : shapes) {
                    std::string text = name + "(";
                    for (int k = 0; k < argc; ++k)
                        text += (k ? "," : "") + (static_cast<size_t>(k) == position ? shape : std::string("C"));
                    calls.push_back(text + ")");
                }
            }
        }
        return calls;
    }

    void EvaluateAll(const char* world)
    {
        // Names without a computation whose value is the number 1610612735.
        const std::vector<std::string> markerNumbers = {"DLLINPUT", "DRAWSL", "CM(", "ANGLELINE", "PKLINE"};
        for (const std::string& text : Calls()) {
            const bool numberOnly = std::any_of(markerNumbers.begin(), markerNumbers.end(),
                                                [&](const std::string& name) { return text.rfind(name, 0) == 0; });
            for (uint32_t flags : {0u, static_cast<uint32_t>(kResultSingleBar)}) {
                const Evaluation e = Evaluate(text, flags, 2);
                if (e.value == kSeriesMarker && !numberOnly) {
                    EXPECT_TRUE(e.hasSeries) << world << ": " << text << " answered a series it does not hold";
                }
            }
        }
    }
};

TEST_F(RobustnessTest, OverBars)
{
    LoadCloses({1, X, 3, 0, 5, 6, 7});
    EvaluateAll("seven bars");
}

TEST_F(RobustnessTest, OverNoBars)
{
    LoadBars({});
    EvaluateAll("no bars");
}

TEST_F(RobustnessTest, WithoutDataSource)
{
    SetDefaultDataSource(nullptr);
    EvaluateAll("no data source");
}

}  // namespace
