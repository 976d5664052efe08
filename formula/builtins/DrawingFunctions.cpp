// Drawing functions: icons, texts and numbers at points, segments, sticks,
// polylines, regions, bands, background colouring, vertical and horizontal
// lines, and the RGB colour constructor.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/DrawingKit.h"

namespace builtin {

namespace {

// Which function PointRoutine is serving. It decides the frame, the record attached to a bar and
// how strictly the condition is tested.
enum class Point { Icon, Text, Number };

// Decimals of DRAWNUMBER: at least 0 and at most what a double carries.
constexpr int32_t kMaxDecimals = 15;

// Decimals lose their fraction and are held within 0 to 15: 2.9 prints 2 decimals, -3 prints none
// and 40 prints 15.
CString FormatNumber(double number, double decimals)
{
    const int d = static_cast<int>(std::clamp<int64_t>(TruncSat(decimals), 0, kMaxDecimals));
    // Large enough for the longest case: a sign, 309 digits, the point and 15 decimals.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", d, number);
    return CString(buffer);
}

// DRAWICON, DRAWTEXT and DRAWNUMBER: records where condition and price meet.
CalcValue PointRoutine(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, Point point)
{
    const DrawingFrame frame = point == Point::Icon   ? DrawingFrame{3, 4, 4, false}
                               : point == Point::Text ? DrawingFrame{3, 3, 4, false}
                                                      : DrawingFrame{4, 3, 5, false};
    DrawingCall call(formula, args, result, status, frame);
    if (call.Refusal())
        return *call.Refusal();
    Operand& cond = call[0];
    Operand& price = call[1];
    // Stays null when the third argument is not a string literal; the record is then attached with
    // a null text.
    const CString* text = point == Point::Text ? LiteralText(call.Node(2)) : nullptr;

    // Shared by the two branches that handle a condition series and the one that handles a price
    // series alone, so a bar's record is the same whichever argument is a series. It leaves the
    // element's value alone, which each branch sets itself.
    auto attach = [&](CalcValue& element, int64_t bar) {
        switch (point) {
        case Point::Icon:
            if (CalcExtra* r = AttachDrawing(element, kDrawIcon)) {
                r->param1 = AsByte(call[2].Value());
                r->value = call[3].Value();
            }
            break;
        case Point::Text:
            if (CalcExtra* r = AttachDrawing(element, kDrawText, text))
                r->value = call[3].Value();
            break;
        case Point::Number: {
            // The number is read for each bar and may be a series, while the decimals are one
            // setting for the whole call. The result is stored as a text record, the same kind
            // DRAWTEXT uses.
            const CString printed = FormatNumber(call[2].ValueAt(bar), call[3].Value());
            if (CalcExtra* r = AttachDrawing(element, kDrawText, &printed))
                r->value = call[4].Value();
            break;
        }
        }
    };
    // DRAWNUMBER draws on a condition whose whole part is not 0.
    auto draws = [&](double c) { return point == Point::Number ? IsTruncatedTrue(c) : IsTrue(c); };

    // The three branches cover the series and number combinations of condition and price. Two
    // plain numbers match none of them and end in the invalid value at the bottom.
    if (cond.IsSeries() && price.IsSeries()) {
        if (!call.Start(result, std::max(cond.Count(), price.Count())))
            return X;
        CalcValue* out = result->series;
        for (int64_t i = 0; i < result->count; ++i) {
            // Set before the condition is tested, so the result carries the price on bars without
            // a drawing too.
            out[i].value = price.At(i);
            if (!IsTrue(cond.At(i)))
                continue;
            // DRAWNUMBER has two further demands: a condition of 0.5 has whole part 0 and draws
            // nothing, and an invalid number must not be printed as text.
            if (point == Point::Number && (!draws(cond.At(i)) || !Valid(call[2].ValueAt(i))))
                continue;
            attach(out[i], i);
        }
        return kSeriesMarker;
    }
    // A price equal to the marker without being a series holds no usable level, so it is kept out
    // of this branch.
    if (cond.IsSeries() && price.Value() != kSeriesMarker) {
        if (!call.Start(result, cond.Count()))
            return X;
        CalcValue* out = result->series;
        for (int64_t i = 0; i < result->count; ++i) {
            // Where the condition is false the element keeps its value (0.0).
            out[i].value = cond.At(i);
            if (draws(cond.At(i))) {
                // The price replaces the condition's value on drawn bars: with price 9.5,
                // conditions 0, 1, 0 give elements 0.0, 9.5, 0.0.
                out[i].value = price.Value();
                attach(out[i], i);
            }
        }
        return kSeriesMarker;
    }
    if (price.IsSeries() && cond.Value() != kSeriesMarker) {
        // The number as condition is not tested: every valid price draws.
        if (!call.Start(result, price.Count()))
            return X;
        CalcValue* out = result->series;
        for (int64_t i = 0; i < result->count; ++i) {
            out[i].value = price.At(i);
            if (Valid(price.At(i)))
                attach(out[i], i);
        }
        return kSeriesMarker;
    }
    return X;
}

// The first bar from each bar on (inclusive) where hit holds; count when none.
template <class Hit>
std::vector<int64_t> NextHits(int64_t count, Hit hit)
{
    // Filled from the back in one pass, so callers need not search ahead from each start. The
    // extra last slot holds count, which lets next[i + 1] be read even for the last bar. With 5
    // bars and hits at 1 and 3 the table is 1, 1, 3, 3, 5, 5.
    std::vector<int64_t> next(static_cast<size_t>(count) + 1, count);
    for (int64_t k = count - 1; k >= 0; --k)
        next[static_cast<size_t>(k)] = hit(k) ? k : next[static_cast<size_t>(k) + 1];
    return next;
}

// STICKLINE and FILLRGN: two levels on the bars where the condition holds.
CalcValue TwoLevels(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, bool stick)
{
    // The element holds one level and its record the other, so a reader needs both to know the
    // extent. Sticks carry two more settings, which the region form does not have.
    const DrawingFrame frame = stick ? DrawingFrame{2, 5, 5, false} : DrawingFrame{2, 3, 3, false};
    DrawingCall call(formula, args, result, status, frame);
    if (call.Refusal())
        return *call.Refusal();
    Operand& cond = call[0];
    Operand& first = call[1];
    Operand& second = call[2];
    if (!cond.IsSeries() || !call.Start(result, std::max(cond.Count(), first.Count())))
        return X;
    CalcValue* out = result->series;
    for (int64_t i = 0; i < result->count; ++i) {
        if (!IsTrue(cond.At(i)))
            continue;
        double element = 0.0;
        double other = 0.0;
        // With two series, a bar where either level is invalid is skipped, as there would be
        // nothing to span.
        if (first.IsSeries() && second.IsSeries()) {
            if (!Valid(first.At(i)) || !Valid(second.At(i)))
                continue;
            element = first.At(i);
            other = second.At(i);
        } else if (first.IsSeries() || second.IsSeries()) {
            // The series always supplies the element and the number goes to the record, whichever
            // order they were passed in. The levels are thus not kept as first and second.
            const Operand& series = first.IsSeries() ? first : second;
            const Operand& number = first.IsSeries() ? second : first;
            element = series.At(i);
            other = number.Value();
        } else {
            // Both levels appear among the element values, alternating.
            const bool odd = (i % 2) != 0;
            // With levels 10 and 20, bar 0 holds 20 and records 10, while bar 1 holds 10 and
            // records 20. Each bar still has the full pair.
            element = odd ? first.Value() : second.Value();
            other = odd ? second.Value() : first.Value();
        }
        out[i].value = element;
        if (CalcExtra* r = AttachDrawing(out[i], stick ? kDrawStick : kDrawRegion)) {
            r->value = other;
            if (stick) {
                // Scaled by 10 so that one decimal survives the byte: 1.5 is stored as 15.
                r->param1 = AsByte(call[3].Value() * 10.0);
                r->param2 = AsByte(call[4].Value());
            }
        }
    }
    return kSeriesMarker;
}

}  // namespace

TM_BUILTIN(FnDrawIcon) { return PointRoutine(formula, args, result, status, Point::Icon); }
TM_BUILTIN(FnDrawText) { return PointRoutine(formula, args, result, status, Point::Text); }
TM_BUILTIN(FnDrawNumber) { return PointRoutine(formula, args, result, status, Point::Number); }
TM_BUILTIN(FnStickLine) { return TwoLevels(formula, args, result, status, true); }
TM_BUILTIN(FnFillRgn) { return TwoLevels(formula, args, result, status, false); }

// Joins each bar where the first condition holds to the nearest later bar where the second holds.
// The start price goes into the element; the end is described by the record as a distance in bars
// and a price. All four of these arguments must be series.
TM_BUILTIN(FnDrawLine)
{
    DrawingCall call(formula, args, result, status, {2, 5, 5, false});
    if (call.Refusal())
        return *call.Refusal();
    Operand& cond1 = call[0];
    Operand& price1 = call[1];
    Operand& cond2 = call[2];
    Operand& price2 = call[3];
    if (!cond1.IsSeries() || !price1.IsSeries() || !cond2.IsSeries() || !price2.IsSeries())
        return X;
    if (!call.Start(result, std::max(cond1.Count(), price1.Count())))
        return X;
    const int64_t count = result->count;
    // An invalid second condition counts as not 0 here.
    const auto next = NextHits(count, [&](int64_t k) { return cond2.At(k) != 0.0 && Valid(price2.At(k)); });
    CalcValue* out = result->series;
    for (int64_t i = 0; i < count; ++i) {
        if (!IsTrue(cond1.At(i)) || !Valid(price1.At(i)))
            continue;
        // No later start bar could find an end either.
        if (i == count - 1 || next[static_cast<size_t>(i) + 1] == count)
            break;
        // Looking up i + 1 puts the end strictly after the start, so a bar meeting both conditions
        // does not end its own line. With starts at 2 and 4 and ends at 2 and 6, both lines run to
        // 6, with distances 4 and 2.
        const int64_t k = next[static_cast<size_t>(i) + 1];
        out[i].value = price1.At(i);
        if (CalcExtra* r = AttachDrawing(out[i], kDrawSegment)) {
            r->param1 = AsByte(static_cast<double>(k - i));
            r->param3 = AsByte(call[4].Value());
            // The price at the end bar, so the line may slope; DRAWLINE takes it from the second
            // price series.
            r->value = price2.At(k);
        }
    }
    return kSeriesMarker;
}

// Searches for the end as FnDrawLine does, but there is one price series and the line stays at the
// level of its start bar. The end bar needs no valid price, since only its position is used.
TM_BUILTIN(FnHoriLine)
{
    DrawingCall call(formula, args, result, status, {4, 4, 4, false});
    if (call.Refusal())
        return *call.Refusal();
    Operand& cond1 = call[0];
    Operand& price = call[1];
    Operand& cond2 = call[2];
    if (!cond1.IsSeries() || !price.IsSeries() || !cond2.IsSeries())
        return X;
    if (!call.Start(result, std::max({cond1.Count(), price.Count(), cond2.Count()})))
        return X;
    const int64_t count = result->count;
    // An invalid second condition counts as true here.
    const auto next = NextHits(count, [&](int64_t k) { return !Valid(cond2.At(k)) || IsTruncatedTrue(cond2.At(k)); });
    CalcValue* out = result->series;
    for (int64_t i = 0; i < count; ++i) {
        // Written before the start test, so bars that open no line still carry their price, up to
        // the bar where the scan stops.
        out[i].value = price.At(i);
        if (!IsTruncatedTrue(cond1.At(i)) || !Valid(price.At(i)))
            continue;
        // Without an end the scan stops: the later elements stay invalid.
        if (i == count - 1 || next[static_cast<size_t>(i) + 1] == count)
            break;
        const int64_t k = next[static_cast<size_t>(i) + 1];
        if (CalcExtra* r = AttachDrawing(out[i], kDrawHorizontal)) {
            r->param1 = AsByte(static_cast<double>(k - i));
            r->param3 = AsByte(call[3].Value());
            // The start bar's own price again, which is what keeps the line level; the price at
            // bar k plays no part.
            r->value = price.At(i);
        }
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnPolyLine)
{
    DrawingCall call(formula, args, result, status, {1, 2, 2, true});
    if (call.Refusal())
        return *call.Refusal();
    if (call.Source()->GetBarCount() < 1)
        return X;
    Operand& cond = call[0];
    Operand& price = call[1];
    // At least one of the two must be a series. The loop's last branch relies on this: once the
    // condition is known to be a number, the price must be a series.
    if (!cond.IsSeries() && !price.IsSeries())
        return X;
    if (!call.Start(result, std::max(cond.Count(), price.Count())))
        return X;
    CalcValue* out = result->series;
    for (int64_t i = 0; i < result->count; ++i) {
        // Starts invalid and is replaced only when condition and price both pass, so a failing bar
        // gets neither value nor record and remains a gap among the points.
        double value = X;
        if (cond.IsSeries() && price.IsSeries()) {
            if (IsTrue(cond.At(i)) && Valid(price.At(i)))
                value = price.At(i);
        } else if (cond.IsSeries()) {
            // A number as price gives the same level on each bar where the condition holds.
            if (price.Value() != kSeriesMarker && IsTrue(cond.At(i)) && Valid(price.Value()))
                value = price.Value();
        } else if (cond.Value() != kSeriesMarker && IsTrue(cond.Value()) && Valid(price.At(i))) {
            // A number as condition switches the whole line: when true, each valid price becomes a
            // point; when false, none does.
            value = price.At(i);
        }
        if (Valid(value)) {
            out[i].value = value;
            AttachDrawing(out[i], kDrawPolyline);
        }
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnDrawGbk)
{
    DrawingCall call(formula, args, result, status, {2, 4, 4, false});
    if (call.Refusal())
        return *call.Refusal();
    Operand& cond = call[0];
    Operand& price = call[1];
    if (!cond.IsSeries() || !call.Start(result, cond.Count()))
        return X;
    // Checked once before the loop, so an invalid price or colour number refuses the call instead
    // of marking bars. The loop reads the price again for each bar through ValueAt.
    const double priceValue = price.Value();
    const double colour = call[2].Value();
    if (!Valid(priceValue) || !Valid(colour))
        return X;
    const uint32_t rgb = static_cast<uint32_t>(static_cast<uint64_t>(TruncSat(colour)) & 0xFFFFFFFFu);
    CalcValue* out = result->series;
    for (int64_t i = 0; i < result->count; ++i) {
        if (!IsTrue(cond.At(i)))
            continue;
        // A number as price colours at that level.
        out[i].value = price.ValueAt(i);
        if (CalcExtra* r = AttachDrawing(out[i], kDrawBackground)) {
            // Takes the colour apart in the order FnRgb packs it, lowest byte first: 33023 gives
            // 255, 128 and 0.
            r->param1 = static_cast<uint8_t>(rgb & 0xFF);
            r->param2 = static_cast<uint8_t>((rgb >> 8) & 0xFF);
            r->param3 = static_cast<uint8_t>((rgb >> 16) & 0xFF);
            r->value = call[3].Value();
        }
    }
    // The series is the drawing; the value of the call is none.
    return X;
}

TM_BUILTIN(FnVertLine)
{
    DrawingCall call(formula, args, result, status, {1, 1, 1, true});
    if (call.Refusal())
        return *call.Refusal();
    Operand& cond = call[0];
    if (!cond.IsSeries() || !call.Start(result, cond.Count()))
        return X;
    // Marks the whole result in addition to the records on single bars.
    result->SetFlags(kResultVertLine);
    CalcValue* out = result->series;
    for (int64_t i = 0; i < result->count; ++i) {
        // Bars without a line hold 0.0 rather than an invalid value. A condition of 0.5 counts as
        // such a bar, because its whole part is 0.
        out[i].value = 0.0;
        if (IsTruncatedTrue(cond.At(i))) {
            // The condition's own value is kept, not a plain 1: a condition of 3 leaves 3 in the
            // element.
            out[i].value = cond.At(i);
            AttachDrawing(out[i], kDrawVertical);
        }
    }
    return kSeriesMarker;
}

// Each drawn bar describes its own link to the bar before it, so the line can be cut into parts by
// the condition without a search ahead.
TM_BUILTIN(FnPartLine)
{
    DrawingCall call(formula, args, result, status, {2, 2, 2, true});
    if (call.Refusal())
        return *call.Refusal();
    Operand& cond = call[0];
    Operand& price = call[1];
    if (!cond.IsSeries() || !price.IsSeries() || !call.Start(result, std::max(cond.Count(), price.Count())))
        return X;
    CalcValue* out = result->series;
    for (int64_t i = 0; i < result->count; ++i) {
        if (!IsTruncatedTrue(cond.At(i)) || !Valid(price.At(i)))
            continue;
        out[i].value = price.At(i);
        CalcExtra* r = AttachDrawing(out[i], kDrawPartLine);
        if (!r)
            continue;
        // Link state: 1 joined to the previous bar, 2 the first bar, 0 not joined.
        if (i > 0 && Valid(price.At(i - 1))) {
            // Joining depends on the previous price alone, not on the condition there. The first
            // bar of a part is therefore linked back to a bar that has no record itself, and that
            // bar's price travels in this record.
            r->param1 = 1;
            r->value = price.At(i - 1);
        } else if (i == 0) {
            r->param1 = 2;
        }
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnDrawBand)
{
    DrawingCall call(formula, args, result, status, {4, 4, 4, true});
    if (call.Refusal())
        return *call.Refusal();
    // Arguments 0 and 2 are the two edges of the band, and 1 and 3 their colours. The edges must
    // be series; the colours are read once for the whole band.
    Operand& first = call[0];
    Operand& second = call[2];
    if (!first.IsSeries() || !second.IsSeries() || !call.Start(result, std::max(first.Count(), second.Count())))
        return X;
    auto colourOf = [](double c) { return static_cast<uint32_t>(static_cast<uint64_t>(TruncSat(c)) & 0xFFFFFFu); };
    const uint32_t colour1 = colourOf(call[1].Value());
    const uint32_t colour2 = colourOf(call[3].Value());
    CalcValue* out = result->series;
    // The first bar has no predecessor to span from, so it gets a value but no record, and the
    // loop starts at 1.
    out[0].value = first.At(0);
    for (int64_t i = 1; i < result->count; ++i) {
        out[i].value = first.At(i);
        // Attached before the levels are checked. param1 is set to 1 only when all four corner
        // values are valid and the text was stored, so that mark tells a drawable piece from a
        // gap.
        CalcExtra* r = AttachDrawing(out[i], kDrawBand);
        if (!r)
            continue;
        if (Valid(first.At(i)) && Valid(first.At(i - 1)) && Valid(second.At(i)) && Valid(second.At(i - 1))) {
            // The record's single value has no room for the second edge and the colours, so they
            // travel as text. Colours 255 and 65280 with second levels 9.5 and 9.7 give "0x0000FF
            // 0x00FF00 9.500000 9.700000"; a reader depends on this order.
            char text[1024];
            std::snprintf(text, sizeof text, "0x%06X 0x%06X %lf %lf", colour1, colour2, second.At(i - 1),
                          second.At(i));
            if (r->SetText(text)) {
                r->param1 = 1;
                // Completes the four corners: the first edge's current value is in the element and
                // its previous one here.
                r->value = first.At(i - 1);
            }
        }
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnRgb)
{
    if (!args || args->GetSize() < 2) {
        if (status)
            *status = 0;
        return 0.0;
    }
    ExprNode* red = args->GetAt(0);
    ExprNode* green = args->GetAt(1);
    ExprNode* blue = args->GetAt(2);
    if (!red || !green || !blue || !formula)
        return 0.0;
    // Evaluated blue first, as the colour has always been read.
    Operand b(result);
    Operand g(result);
    Operand r(result);
    const uint32_t bb = AsByte(b.Evaluate(formula, blue));
    const uint32_t gg = AsByte(g.Evaluate(formula, green));
    const uint32_t rr = AsByte(r.Evaluate(formula, red));
    // Red takes the lowest byte: 255, 128, 0 gives 255 + 256 * 128 = 33023. Changing this order
    // would swap the colours in FnDrawGbk, which splits the number the same way.
    return static_cast<double>(rr + 256u * gg + 65536u * bb);
}

}  // namespace builtin
