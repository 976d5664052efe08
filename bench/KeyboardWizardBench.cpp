// The keyboard wizard's list for one keystroke over 6,000 stocks and the
// built-in short-cut items: the wizard's matcher (texts prepared once per
// stock, a longer text narrowed from the previous one's hits) against a
// plain linear scan that reads and upper-cases every stock's texts for each
// keystroke.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "formgate/keyboard/KeyboardCommandItems.h"
#include "formgate/keyboard/KeyboardMatcher.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/keyboard/StockTextMatch.h"
#include "formgate/keyboard/WndKeyboard.h"
#include "platform/base/Array.h"
#include "platform/window/Window.h"

namespace {

constexpr int kStockCount = 6000;

// 6,000 stocks of the two exchanges' code ranges, with two-character names
// drawn from a small syllable table and their initials.
struct BenchStocks {
    BenchStocks()
    {
        static const char* const syllables[][2] = {
            {"中", "Z"}, {"国", "G"}, {"银", "Y"}, {"行", "H"}, {"浦", "P"}, {"发", "F"}, {"平", "P"}, {"安", "A"},
            {"东", "D"}, {"方", "F"}, {"华", "H"}, {"夏", "X"}, {"科", "K"}, {"技", "J"}, {"电", "D"}, {"子", "Z"},
            {"新", "X"}, {"能", "N"}, {"源", "Y"}, {"材", "C"}, {"医", "Y"}, {"药", "Y"}, {"汽", "Q"}, {"车", "C"},
        };
        constexpr int n = sizeof syllables / sizeof syllables[0];
        for (int i = 0; i < kStockCount; ++i) {
            auto stock = std::make_unique<CStockInfo>();
            char code[8];
            const bool shanghai = i % 2 == 0;
            std::snprintf(code, sizeof code, "%06d", shanghai ? 600000 + i / 2 : 1 + i / 2);
            stock->m_code.Set(shanghai ? 0x1101 : 0x1201, code);
            std::string name, pinyin;
            for (int k = 0; k < 4; ++k) {
                const auto& s = syllables[(i * 7 + k * 13 + i / n) % n];
                name += s[0];
                pinyin += s[1];
            }
            stock->SetName(name.c_str());
            std::snprintf(stock->m_szPinyin, sizeof stock->m_szPinyin, "%s", pinyin.c_str());
            array.Add(stock.get());
            stocks.push_back(std::move(stock));
        }
        KeyboardItem range;
        range.first = 0;
        range.count = kStockCount;
        range.stocks = &array;
        index = std::make_shared<KeyboardStockIndex>(std::vector<KeyboardItem>{range});
        items.AddBuiltins();
    }
    std::vector<std::unique_ptr<CStockInfo>> stocks;
    CPtrArray array;
    std::shared_ptr<KeyboardStockIndex> index;
    KeyboardCommandItems items;
};

BenchStocks& Stocks()
{
    static BenchStocks stocks;
    return stocks;
}

// What a user types: a code, initials, a name.
const std::vector<std::string>& Words()
{
    static const std::vector<std::string> words = {"600123", "ZGYH", "000345"};
    return words;
}

// The plain way: every keystroke reads every stock's texts and formats the lines.
std::vector<KeyboardLine> LinearList(const std::string& text, const BenchStocks& data)
{
    std::vector<KeyboardLine> lines;
    MatchCommandItems(text, data.items.Items(), lines);
    std::vector<const CStockInfo*> inside;
    for (INT_PTR i = 0; i < data.array.GetSize(); ++i) {
        const auto* stock = static_cast<const CStockInfo*>(data.array.GetAt(i));
        const int at = MatchStockText(*stock, text);
        if (at == 0) {
            lines.push_back({kKeyboardStock, stock->m_code, {}, 0, nullptr, StockLineText(*stock)});
        } else if (at > 0) {
            inside.push_back(stock);
        }
    }
    for (const CStockInfo* stock : inside)
        lines.push_back({kKeyboardStock, stock->m_code, {}, 0, nullptr, StockLineText(*stock)});
    return lines;
}

// One keystroke's list, averaged over the keystrokes of the words, as the user types them.
void BM_KeystrokeList_Wizard(benchmark::State& state)
{
    BenchStocks& data = Stocks();
    size_t lines = 0;
    int keystrokes = 0;
    for (auto _ : state) {
        for (const std::string& word : Words()) {
            KeyboardStockSearch search;
            search.SetIndex(data.index);
            for (size_t n = 1; n <= word.size(); ++n) {
                auto list = BuildKeyboardLines(word.substr(0, n), data.items.Items(), nullptr, search);
                lines += list.size();
                ++keystrokes;
                benchmark::DoNotOptimize(list);
            }
        }
    }
    // items_per_second counts keystrokes: one keystroke's list takes its inverse.
    state.SetItemsProcessed(keystrokes);
    state.counters["lines"] = static_cast<double>(lines) / std::max(1, keystrokes);
}
BENCHMARK(BM_KeystrokeList_Wizard)->Unit(benchmark::kMillisecond);

void BM_KeystrokeList_LinearScan(benchmark::State& state)
{
    BenchStocks& data = Stocks();
    size_t lines = 0;
    int keystrokes = 0;
    for (auto _ : state) {
        for (const std::string& word : Words()) {
            for (size_t n = 1; n <= word.size(); ++n) {
                auto list = LinearList(word.substr(0, n), data);
                lines += list.size();
                ++keystrokes;
                benchmark::DoNotOptimize(list);
            }
        }
    }
    state.SetItemsProcessed(keystrokes);
    state.counters["lines"] = static_cast<double>(lines) / std::max(1, keystrokes);
}
BENCHMARK(BM_KeystrokeList_LinearScan)->Unit(benchmark::kMillisecond);

// The first keystroke alone: no earlier hits to narrow from (the worst case).
void BM_FirstKeystroke_Wizard(benchmark::State& state)
{
    BenchStocks& data = Stocks();
    for (auto _ : state) {
        KeyboardStockSearch search;
        search.SetIndex(data.index);
        auto list = BuildKeyboardLines("6", data.items.Items(), nullptr, search);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_FirstKeystroke_Wizard)->Unit(benchmark::kMicrosecond);

void BM_FirstKeystroke_LinearScan(benchmark::State& state)
{
    BenchStocks& data = Stocks();
    for (auto _ : state) {
        auto list = LinearList("6", data);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_FirstKeystroke_LinearScan)->Unit(benchmark::kMicrosecond);

// The whole way on screen: a keystroke handed to the wizard's list until
// the list shows its lines (worker pass, hand-over, list filled).
void BM_KeystrokeOnScreen_Wizard(benchmark::State& state)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AfxWinInit();
    BenchStocks& data = Stocks();
    CWnd host;
    host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr);
    SetFormgateHostWindow(host.m_hWnd);
    CWndKeyboard wizard;
    wizard.CreateWizard(host.m_hWnd);
    KeyboardItem range;
    range.first = 0;
    range.count = kStockCount;
    range.stocks = &data.array;
    wizard.List().SetStockRanges({range});
    if (state.range(1))
        wizard.ShowWindow(SW_SHOW);
    const char* texts[] = {state.range(0) ? "6" : "60", state.range(0) ? "0" : "61"};
    // The list makes its index of the stocks at its first match: made here,
    // before the keystrokes are timed.
    wizard.List().StartMatch(texts[1]);
    MSG first;
    while (!wizard.List().IsIdle() && ::GetMessageA(&first, nullptr, 0, 0) > 0)
        ::DispatchMessageA(&first);
    int turn = 0;
    for (auto _ : state) {
        wizard.List().StartMatch(texts[turn++ % 2]);
        MSG msg;
        while (!wizard.List().IsIdle() && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageA(&msg);
        benchmark::DoNotOptimize(wizard.List().Lines().size());
    }
    state.counters["lines"] = static_cast<double>(wizard.List().Lines().size());
    wizard.DestroyWindow();
    host.DestroyWindow();
    SetFormgateHostWindow(nullptr);
}
// First argument 1: "6" and "0" in turn (3,814 and 6,001 lines); 0: "60" and "61" (3,061 and 121 lines).
// Second argument: shown (painted) or hidden.
BENCHMARK(BM_KeystrokeOnScreen_Wizard)->Args({1, 1})->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
