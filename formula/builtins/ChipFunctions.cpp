// WINNER: the share of the chips (the tradable capital spread over a price
// grid bar by bar) held below a price.

#include <algorithm>
#include <vector>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/RoutineKit.h"

namespace builtin {

TM_BUILTIN(FnWinner)
{
    if (!args || args->GetSize() == 0) {
        if (status)
            *status = 0;
        return 0.0;
    }
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source)
        return X;
    ExprNode* node = args->GetAt(0);
    if (!node || !formula) {
        if (status)
            *status = 0;
        return 0.0;
    }
    const int32_t n = source->GetBarCount();
    Operand price(result);
    price.Evaluate(formula, node);
    if (!price.IsSeries())
        price.Broadcast(n);

    const float capital = static_cast<float>(source->GetTradableCapital().value);
    const CalcValue* highs = source->GetSeries(kFieldHigh);
    const CalcValue* lows = source->GetSeries(kFieldLow);
    const CalcValue* volumes = source->GetSeries(kFieldVolume);
    if (!highs || !lows || !volumes || !MakeSeries(result, n))
        return X;

    float highest = 0.0f;
    float lowest = 90000000.0f;
    HighLowRange(highs, lows, n, &highest, &lowest);
    float scale = 0.0f;
    const int32_t cells = PriceGridSize(highest, lowest, &scale);
    if (cells < 1 || capital <= 0.0f)
        return X;

    std::vector<float> grid(static_cast<size_t>(cells), 0.0f);
    const int64_t lowCell = TruncSat(lowest * scale);
    CalcValue* out = result->series;
    for (int32_t i = 0; i < n; ++i) {
        const double high = highs[i].value;
        const double low = lows[i].value;
        const double volume = volumes[i].value;
        // The first bar lays out the whole capital; later bars turn over their volume.
        DistributeBarVolume(&high, &low, &volume, grid.data(), capital, highest, lowest, i != 0, 1.0f);
        // An invalid price lies above every high and counts as all chips below it.
        const float p = static_cast<float>(price.At(i));
        if (p > highest) {
            out[i].value = 1.0;
        } else if (p < lowest) {
            out[i].value = 0.0;
        } else {
            const int64_t k = std::clamp<int64_t>(TruncSat(p * scale) - lowCell, 0, cells - 1);
            float below = 0.0f;
            for (int64_t c = 0; c <= k; ++c)
                below += grid[static_cast<size_t>(c)];
            out[i].value = 1.0 - std::max(1.0 - static_cast<double>(below / capital), 0.0);
        }
    }
    return kSeriesMarker;
}

}  // namespace builtin
