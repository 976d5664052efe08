/*
 * Turns stored bars into editable text and back, edits a list of bars, and packs bars for upload.
 * FormatBarFields and ReadBarFields are a pair and must use the same price unit and scales, or an
 * untouched bar would change on saving. The functions keep no state between calls.
 */
#include "comm/tools/KLineMaintenance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Prices are integers in fractions of the unit: 12345 with unit 100 and 2 decimals shows 123.45. A
// unit of 0 or less counts as 1, which avoids a division by zero.
CString FormatPrice(int32_t value, int unit, int decimals)
{
    CString text;
    text.Format("%.*f", decimals, static_cast<double>(value) / (unit > 0 ? unit : 1));
    return text;
}

// Rounds because binary fractions fall short: 0.29 * 100 is 28.999999999999996, which a plain cast
// would store as 28 instead of 29.
int32_t RoundedValue(const CString& text, double scale)
{
    const double value = std::atof(text) * scale;
    return static_cast<int32_t>(std::llround(value));
}

}  // namespace

int MaintainHistoryKind(int panePeriod)
{
    switch (panePeriod) {
    case MAINTAIN_PERIOD_ONE_MINUTE: return 0x00C0;
    case MAINTAIN_PERIOD_FIVE_MINUTE: return 0x0030;
    case MAINTAIN_PERIOD_DAY: return 0x0010;
    default: return 0;
    }
}

const char* MaintainSubfolder(int panePeriod)
{
    switch (panePeriod) {
    case MAINTAIN_PERIOD_ONE_MINUTE: return "一分钟\\";
    case MAINTAIN_PERIOD_FIVE_MINUTE: return "五分钟\\";
    case MAINTAIN_PERIOD_DAY: return "日线\\";
    default: return "";
    }
}

BarFields FormatBarFields(const KLineRecord& bar, int priceUnit, int decimals)
{
    BarFields fields;
    fields.date.Format("%06u", static_cast<uint32_t>(bar.m_nDate));
    fields.open = FormatPrice(bar.m_nOpen, priceUnit, decimals);
    fields.high = FormatPrice(bar.m_nHigh, priceUnit, decimals);
    fields.low = FormatPrice(bar.m_nLow, priceUnit, decimals);
    fields.close = FormatPrice(bar.m_nClose, priceUnit, decimals);
    // The amount is stored in thousands and shown in full, so 1234 becomes 1234000; reading it
    // back multiplies by 0.001.
    fields.amount.Format("%.0f", static_cast<double>(bar.m_nAmount) * 1000.0);
    fields.volume.Format("%.0f", static_cast<double>(static_cast<uint32_t>(bar.m_nVolume)));
    return fields;
}

KLineRecord ReadBarFields(const BarFields& fields, int priceUnit)
{
    KLineRecord bar{};
    // The date field is read unsigned: packed minute times pass 2^31.
    bar.m_nDate = static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(fields.date, nullptr, 10)));
    const double unit = priceUnit > 0 ? priceUnit : 1;
    bar.m_nOpen = RoundedValue(fields.open, unit);
    bar.m_nHigh = RoundedValue(fields.high, unit);
    bar.m_nLow = RoundedValue(fields.low, unit);
    bar.m_nClose = RoundedValue(fields.close, unit);
    bar.m_nAmount = RoundedValue(fields.amount, 0.001);
    // Goes through uint32_t so that volumes from 2^31 up keep their bits in the signed field.
    bar.m_nVolume = static_cast<int32_t>(static_cast<uint32_t>(std::llround(std::atof(fields.volume))));
    return bar;
}

CString BarTimeLabel(int panePeriod, int32_t date)
{
    CString label;
    if (panePeriod == MAINTAIN_PERIOD_DAY) {
        label.Format("%04d年%02d月%02d日", date / 10000, date / 100 % 100, date % 100);
    } else if (panePeriod == MAINTAIN_PERIOD_ONE_MINUTE || panePeriod == MAINTAIN_PERIOD_FIVE_MINUTE) {
        // Minute times need unsigned arithmetic. 3403150930 gives year 34 + 1990 = 2024, month and
        // day 0315, hour 09, minute 30.
        const uint32_t v = static_cast<uint32_t>(date);
        const uint32_t year = v / 100000000u + 1990;
        const uint32_t monthDay = v / 10000 % 10000;
        label.Format("%04u年%02u月%02u日-%02u:%02u", year, monthDay / 100, monthDay % 100, v / 100 % 100, v % 100);
    }
    return label;
}

std::vector<KLineRecord> EditBars(const std::vector<KLineRecord>& bars, int index, BarEdit edit,
                                  const KLineRecord& bar)
{
    // Insert puts the bar before the index, and the index must name an existing bar, so nothing
    // can be appended and an empty list comes back empty.
    if (index < 0 || index >= static_cast<int>(bars.size()))
        return bars;
    std::vector<KLineRecord> result = bars;
    switch (edit) {
    case BarEdit::Modify: result[static_cast<size_t>(index)] = bar; break;
    case BarEdit::Insert: result.insert(result.begin() + index, bar); break;
    case BarEdit::Delete: result.erase(result.begin() + index); break;
    }
    return result;
}

std::vector<uint8_t> BuildBarUploadPacket(uint16_t historyKind, const StockCode& code,
                                          const std::vector<KLineRecord>& bars)
{
    const size_t bodyLength = 20 + bars.size() * sizeof(KLineRecord);
    // Rounds the whole packet up to a multiple of 8, so 41 bytes would become 48. The length field
    // keeps the unpadded body length, and the padding stays zero.
    const size_t total = (20 + bodyLength + 7) / 8 * 8;
    std::vector<uint8_t> packet(total, 0);
    const uint16_t type = 0x0C01;
    const uint32_t length = static_cast<uint32_t>(bodyLength);
    const uint16_t all = 0xFFFF;
    const uint16_t option = 4;
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 4, &length, 4);
    std::memcpy(packet.data() + 16, &all, 2);
    std::memcpy(packet.data() + 18, &option, 2);
    uint8_t* body = packet.data() + 20;
    // The count field has 16 bits, so one packet can state at most 65535 bars.
    const uint16_t count = static_cast<uint16_t>(bars.size());
    std::memcpy(body + 8, &count, 2);
    std::memcpy(body + 10, &historyKind, 2);
    std::memcpy(body + 12, &code, sizeof code);
    if (!bars.empty())
        std::memcpy(body + 20, bars.data(), bars.size() * sizeof(KLineRecord));
    return packet;
}
