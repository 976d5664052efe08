/*
 * Gives the tests of built-in functions a small engine to run formulas in: bars packed into the
 * data source's record layout, a window that answers the engine's data requests, and helpers that
 * compile, evaluate and compare. SetUp installs fresh tables, registers the built-ins and loads
 * five bars; a test may load others before it calls Evaluate, which copies the results into plain
 * values. The tables, the error list, the request target and the field function are shared by the
 * process, so the fixtures put them up and take them down around each use.
 */
#include "tests/formula/builtins/BuiltinTestSupport.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "core/HostAlloc.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"

namespace builtin_test {

namespace {

// Prices are stored in thousandths: 5 becomes 5000. Rounding instead of cutting keeps a product
// just below a whole number from losing one. X is stored as the largest int32.
int32_t Scaled(double price)
{
    return price == X ? 2147483647 : static_cast<int32_t>(std::llround(price * 1000.0));
}

// Prints six significant digits, so 123456.7 and 123456.9 both read 123457 in a failure message
// although they compare as different.
std::string Show(double v)
{
    if (v == X)
        return "X";
    std::ostringstream out;
    out << v;
    return out.str();
}

// The window procedure returns the addresses of these buffers, so they have to outlive the
// message; locals would not do.
float g_finance[40] = {};
uint8_t g_quote[64] = {};

LRESULT FakeHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != GetFormulaMessages().compileData)
        return ::DefWindowProcA(window, message, wParam, lParam);
    switch (static_cast<int32_t>(wParam)) {
    case COMPILE_DATA_FINANCE:
        return reinterpret_cast<LRESULT>(g_finance);
    case COMPILE_DATA_QUOTE:
        return reinterpret_cast<LRESULT>(g_quote);
    // Matches the factor of 1000 that Scaled applies to prices.
    case COMPILE_DATA_PRICE_UNIT:
        return 1000;
    default:
        return 0;
    }
}

// Returns the field number itself, so a formula's result shows which field the engine asked for.
CalcValue FieldNumberAsValue(const void*, int32_t fieldNumber, double, int32_t)
{
    return static_cast<double>(fieldNumber);
}

}  // namespace

FakeHost::FakeHost(double tradableShares)
{
    AfxWinInit();
    // A window class name can be registered once per process, so the static runs this for the
    // first FakeHost only and later ones reuse the outcome.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &FakeHostProc;
        wc.lpszClassName = "BuiltinTestHost";
        return ::RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    std::memset(g_finance, 0, sizeof g_finance);
    // The first element holds an integer, not a float. Copying the bytes stores the bit pattern of
    // 1, where an assignment would store that of 1.0f.
    const uint32_t present = 1;
    std::memcpy(&g_finance[0], &present, sizeof present);
    // 1000000 shares are stored as 10000.
    g_finance[9] = static_cast<float>(tradableShares / 100.0);  // "流通A股", in hundreds of shares
    m_window = ::CreateWindowExA(0, "BuiltinTestHost", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(m_window, nullptr);
    SetDataRequestTarget(m_window);
    SetDynaFieldFunction(FieldNumberAsValue);
}

FakeHost::~FakeHost()
{
    // Both globals are cleared before the window goes, so no request is sent to a destroyed
    // window.
    SetDataRequestTarget(nullptr);
    SetDynaFieldFunction(nullptr);
    if (m_window)
        ::DestroyWindow(m_window);
}

::testing::AssertionResult SeriesNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    auto listing = [](const std::vector<double>& values) {
        std::string text;
        for (double v : values)
            text += (text.empty() ? "" : ", ") + Show(v);
        return "{" + text + "}";
    };
    // Sizes are compared first because the loop below indexes expected with the size of actual.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "got " << actual.size() << " elements " << listing(actual)
                                             << ", expected " << expected.size() << " " << listing(expected);
    for (size_t i = 0; i < actual.size(); ++i) {
        // X matches only X; other values may differ by less than 0.0001, so 1.00005 passes for 1
        // and 1.0002 does not.
        const bool same = (expected[i] == X || actual[i] == X) ? actual[i] == expected[i]
                                                                : std::fabs(actual[i] - expected[i]) < 1e-4;
        if (!same)
            return ::testing::AssertionFailure() << "bar " << i << " is " << Show(actual[i]) << ", expected "
                                                 << Show(expected[i]) << "; got " << listing(actual);
    }
    return ::testing::AssertionSuccess();
}

void BuiltinTest::SetUp()
{
    InstallEngineTables([](CSymbolMap*& table) { RegisterBuiltinFunctions(&table); });
    LoadCloses({1, 2, 3, 4, 5});
}

void BuiltinTest::TearDown() { RemoveEngineTables(); }

void BuiltinTest::LoadBars(const std::vector<Bar>& bars, uint32_t periodFlags, int32_t periodCode)
{
    // The records are kept in a member so the buffer outlives this call. Zero filling covers the
    // bytes after offset 28 that are not written here.
    m_bars.assign(bars.size() * kBarRecordSize, 0);
    for (size_t i = 0; i < bars.size(); ++i) {
        uint8_t* out = m_bars.data() + i * kBarRecordSize;
        const Bar& b = bars[i];
        // Five int32 values fill offsets 0 to 19; amount follows at 20 and volume at 24, both cut
        // to whole numbers.
        const int32_t fields[] = {b.date, Scaled(b.open), Scaled(b.high), Scaled(b.low), Scaled(b.close)};
        std::memcpy(out, fields, sizeof fields);
        const int32_t amount = b.amount == X ? 2147483647 : static_cast<int32_t>(b.amount);
        const uint32_t volume = b.volume == X ? 2147483647u : static_cast<uint32_t>(b.volume);
        std::memcpy(out + 20, &amount, 4);
        std::memcpy(out + 24, &volume, 4);
    }
    // Both period flags are cleared first, because SetUp has already loaded bars and its period
    // would otherwise stay set beside the new one.
    m_source->ClearFlags(kSourceDayBars | kSourceMinuteBars);
    m_source->SetFlags(periodFlags);
    m_source->SetStock(nullptr, periodCode);
    m_source->LoadBars(reinterpret_cast<const KLineRecord*>(m_bars.data()), static_cast<int32_t>(bars.size()), 1, 1,
                       0, 1000, 3, kFieldAll, 0);
}

void BuiltinTest::LoadCloses(const std::vector<double>& closes)
{
    std::vector<Bar> bars;
    for (size_t i = 0; i < closes.size(); ++i) {
        // The other prices follow from the close: 5 gives open 4, high 6 and low 3. A close of X
        // makes all four X.
        const double c = closes[i];
        Bar b;
        b.date = 20050725 + static_cast<int32_t>(i);
        b.close = c;
        b.open = c == X ? X : c - 1;
        b.high = c == X ? X : c + 1;
        b.low = c == X ? X : c - 2;
        b.volume = 100;
        bars.push_back(b);
    }
    LoadBars(bars);
}

Evaluation BuiltinTest::Evaluate(const std::string& text, uint32_t flags, int32_t bar)
{
    // The error list is shared, so errors of an earlier formula would be counted against this one.
    ClearCompileErrors();
    CExpression formula;
    formula.ParseFormula(CString(text));
    EXPECT_EQ(GetCompileErrorCount(), 0) << "compiling " << text;
    Evaluation e;
    ExprResult record(flags);
    // Chooses the bar the formula is evaluated at. The flags passed in may be changed by the
    // evaluation, which is why they are read back.
    record.barIndex = bar;
    e.value = formula.Evaluate(formula.GetRoot(), &record);
    e.flags = record.flags;
    e.scalar = record.scalar.value;
    e.hasSeries = record.series != nullptr;
    for (int32_t i = 0; record.series && i < record.count; ++i) {
        const CalcValue& element = record.series[i];
        e.series.push_back(element.value);
        // An element without extra data still adds a default Record, so records[i] belongs to
        // series[i].
        Record r;
        if (const CalcExtra* x = element.extra) {
            r.present = true;
            r.kind = x->kind;
            r.p1 = x->param1;
            r.p2 = x->param2;
            r.p3 = x->param3;
            r.value = x->value;
            if (x->text) {
                r.hasText = true;
                r.text = x->text->str();
            }
        }
        e.records.push_back(r);
    }
    return e;
}

std::vector<int> BuiltinTest::CompileCodes(const std::string& text)
{
    // Unlike Evaluate this expects nothing about errors: it returns their codes in list order, and
    // an empty vector when the text compiles.
    ClearCompileErrors();
    CExpression formula;
    formula.ParseFormula(CString(text));
    std::vector<int> codes;
    for (int i = 0; i < GetCompileErrorCount(); ++i)
        codes.push_back(GetCompileError(i)->code);
    return codes;
}

CFunExpresion* BuiltinTest::Entry(const std::string& name) const
{
    CValue* value = nullptr;
    // Null is returned for an unknown name and also for an entry that is not a CFunExpresion. The
    // entry belongs to the table, so the pointer is valid only until TearDown.
    if (!m_builtins->Lookup(CString(name), value))
        return nullptr;
    return DYNAMIC_DOWNCAST(CFunExpresion, value);
}

}  // namespace builtin_test
