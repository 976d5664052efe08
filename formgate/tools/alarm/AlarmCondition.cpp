/*
 * Holds one alarm and converts it to and from its archive form. The stream has no field tags, so
 * the storing and loading halves of Serialize must keep the same order and widths. Stocks are
 * borrowed pointers, stored as code and market and resolved again on loading, while the conditions
 * are owned. The record also carries the program-wide period, so loading one alarm changes it for
 * the whole program.
 */
#include "formgate/tools/alarm/AlarmCondition.h"

#include <cstring>

#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "platform/base/Archive.h"

namespace {

// A stock count beyond every market's stocks is a damaged record.
constexpr int32_t kMaxStocks = 100000;

}  // namespace

AlarmCondition::AlarmCondition() : soundFile(GetFolderPath(FOLDER_SETTING) + "AlarmSound.wav") {}

int32_t& AlarmCalcPeriod()
{
    // One variable for the program, returned by reference so that callers can also assign it.
    static int32_t period = 5;
    return period;
}

void AlarmCondition::Serialize(CArchive& ar, const AlarmStockResolver& resolve)
{
    if (ar.IsStoring()) {
        ar << name << blockName << static_cast<WORD>(flags) << static_cast<int>(AlarmCalcPeriod()) << soundFile;
        ar << static_cast<int>(stocks.GetSize());
        for (void* entry : stocks) {
            const auto* stock = static_cast<const CStockInfo*>(entry);
            // A null entry is written as an empty code and market 0, which keeps the number of
            // pairs equal to the count.
            ar << (stock ? stock->GetCode() : CString()) << static_cast<WORD>(stock ? stock->m_code.m_wMarket : 0);
        }
        ar << static_cast<int>(kind);
        // Only the condition that fits `kind` is stored; the other one, if set, is not written.
        const bool present = kind != kAlarmCombined ? item != nullptr : unions != nullptr;
        ar << static_cast<int>(present ? 1 : 0);
        if (present) {
            if (kind != kAlarmCombined)
                item->Serialize(ar);
            else
                unions->Serialize(ar);
        }
        return;
    }
    WORD storedFlags = 0;
    int period = 0;
    int count = 0;
    ar >> name >> blockName >> storedFlags >> period >> soundFile >> count;
    // Checked before the loop relies on it. The name, block name and sound file are already
    // replaced by then, so a load that throws leaves the alarm half filled.
    if (count < 0 || count > kMaxStocks)
        AfxThrowArchiveException(CArchiveException::badIndex);
    flags = storedFlags;
    AlarmCalcPeriod() = period;
    stocks.RemoveAll();
    for (int i = 0; i < count; ++i) {
        CString code;
        WORD market = 0;
        ar >> code >> market;
        StockCode key;
        key.Set(market, code.Left(6).GetString());
        // A stock that does not resolve is left out, but its code and market have been read, so
        // the next pair still lines up.
        if (CStockInfo* stock = resolve ? resolve(key) : nullptr)
            stocks.Add(stock);
    }
    int storedKind = 0;
    int present = 0;
    ar >> storedKind >> present;
    kind = storedKind;
    // Without a stored condition, `item` and `unions` keep what they held before.
    if (present != 1)
        return;
    if (kind != kAlarmCombined) {
        if (!item)
            item = std::make_unique<ConditionItem>();
        item->Serialize(ar);
    } else {
        if (!unions)
            unions = std::make_unique<ConditionUnionList>();
        unions->Serialize(ar);
    }
}

int AlarmCondition::GetStocks(CPtrArray* out) const
{
    if (!out)
        return 0;
    out->Copy(stocks);
    return 1;
}

int AlarmCondition::SetStocks(const CPtrArray* in)
{
    if (!in)
        return 0;
    stocks.Copy(*in);
    return 1;
}

int AlarmCondition::SetUnion(std::unique_ptr<ConditionUnionList> list)
{
    if (!list)
        return 0;
    unions = std::move(list);
    return 1;
}

int AlarmCondition::SetItem(std::unique_ptr<ConditionItem> condition)
{
    if (!condition)
        return 0;
    item = std::move(condition);
    return 1;
}

CString AlarmCondition::KindText() const
{
    if (kind == kAlarmSingle && item)
        return item->formulaName;
    if (unions)
        return "组合条件";
    return "不可知的类型";
}

bool AlarmCondition::HasStock(const StockCode& code) const
{
    for (void* entry : stocks) {
        const auto* stock = static_cast<const CStockInfo*>(entry);
        // Only the code is compared, not the market.
        if (stock && std::memcmp(stock->m_code.m_szCode, code.m_szCode, sizeof code.m_szCode) == 0)
            return true;
    }
    return false;
}

CString FormatAlarmTime(uint32_t time)
{
    const auto t = static_cast<int32_t>(time);
    CString text;
    // The decimal digits are MMDDhhmm: 3151430 gives 3, 315 % 100 = 15, 31514 % 100 = 14 and 30,
    // shown as "03-15 14:30".
    text.Format("%02d-%02d %02d:%02d", t / 1000000, t / 10000 % 100, t / 100 % 100, t % 100);
    return text;
}
