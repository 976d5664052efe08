// The interval statistics dialog's controls filled by the K-line figure:
// for the dragged interval or for the dates of the dialog's pickers.
#include "core/DateValues.h"
#include "draw/figures/TechKLine.h"
#include "platform/controls/DateTimeCtrl.h"

namespace {

// Control slots 0 to 19 take texts; the two date pickers follow at 20 and 21.
constexpr int kTextControls = 20;
constexpr int kStartPicker = 20;
constexpr int kEndPicker = 21;

CDateTimeCtrl* Picker(CWnd* const* controls, int count, int index)
{
    // A short array, an empty slot or a control of another class gives null, which both picker
    // helpers accept.
    return index < count ? dynamic_cast<CDateTimeCtrl*>(controls[index]) : nullptr;
}

// Packs the date as decimal digits: 5 March 2024 becomes 20240000 + 300 + 5 = 20240305. A missing
// picker or one without a valid date gives 0, which the by-dates fill rejects.
int32_t PickerDate(const CDateTimeCtrl* picker)
{
    SYSTEMTIME t{};
    if (!picker || picker->GetTime(&t) != GDT_VALID)
        return 0;
    return t.wYear * 10000 + t.wMonth * 100 + t.wDay;
}

// The reverse of PickerDate, splitting 20240305 into 2024, 3 and 5. A time of 0 leaves the picker
// showing what it had.
void SetPickerDate(CDateTimeCtrl* picker, int64_t time)
{
    const int32_t date = time ? TimeToYYYYMMDD(time) : 0;
    if (!picker || date <= 0)
        return;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(date / 10000);
    t.wMonth = static_cast<WORD>(date / 100 % 100);
    t.wDay = static_cast<WORD>(date % 100);
    picker->SetTime(&t);
}

void SetTexts(CWnd* const* controls, int count, const IntervalStatsTexts* texts)
{
    for (int i = 0; i < kTextControls && i < count; ++i)
        if (controls[i])
            controls[i]->SetWindowText(texts ? (*texts)[static_cast<size_t>(i)].GetString() : "");
}

}  // namespace

// Dates of -1 ask GetIntervalStats for the dragged interval. On success the pickers take its first
// and last times, so a later fill by dates starts from the same range; on failure only the texts
// are cleared.
BOOL CDrawTechKLine::FillIntervalStatsBySelection(CWnd* const* controls, int count, int priceUnit,
                                                  int decimals) const
{
    if (!controls || count <= 0)
        return FALSE;
    IntervalStatsRecord record;
    record.fromDate = -1;
    record.toDate = -1;
    if (!GetIntervalStats(&record)) {
        SetTexts(controls, count, nullptr);
        return FALSE;
    }
    const IntervalStatsTexts texts = MakeIntervalStatsTexts(record, priceUnit, decimals, false);
    SetTexts(controls, count, &texts);
    SetPickerDate(Picker(controls, count, kStartPicker), record.firstTime);
    SetPickerDate(Picker(controls, count, kEndPicker), record.lastTime);
    return TRUE;
}

// Reads the pickers and never writes them, so the dates the user chose stay in place even when the
// texts are emptied.
BOOL CDrawTechKLine::FillIntervalStatsByDates(CWnd* const* controls, int count, int priceUnit, int decimals) const
{
    if (!controls || count <= 0)
        return FALSE;
    IntervalStatsRecord record;
    record.fromDate = PickerDate(Picker(controls, count, kStartPicker));
    record.toDate = PickerDate(Picker(controls, count, kEndPicker));
    if (record.fromDate <= 0 || record.toDate <= 0 || !GetIntervalStats(&record)) {
        SetTexts(controls, count, nullptr);
        return FALSE;
    }
    const IntervalStatsTexts texts = MakeIntervalStatsTexts(record, priceUnit, decimals, true);
    SetTexts(controls, count, &texts);
    return TRUE;
}
