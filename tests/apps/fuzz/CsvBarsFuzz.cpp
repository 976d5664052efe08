// Fuzz entry of the formula tool's CSV reader: the input is read as a bar
// file. What reads is written out again as CSV (a header, then every field,
// prices with their three decimals, missing values as empty fields), and
// that must read back to the very same bar records.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "apps/formula_eval/BarFile.h"
#include "tests/platform/fuzz/FuzzScratch.h"

namespace {

constexpr int32_t kInvalidField = 2147483647;

std::string Price(int32_t stored)
{
    if (stored == kInvalidField)
        return std::string();
    const int64_t v = stored;
    const uint64_t magnitude = static_cast<uint64_t>(v < 0 ? -v : v);
    char fraction[4];
    std::snprintf(fraction, sizeof fraction, "%03u", static_cast<unsigned>(magnitude % 1000));
    return (v < 0 ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

std::string Whole(int64_t value, int32_t stored)
{
    return stored == kInvalidField ? std::string() : std::to_string(value);
}

std::string ToCsv(const BarSet& set)
{
    std::string text = "date,open,high,low,close,volume,amount\n";
    for (const KLineRecord& bar : set.bars) {
        text += Whole(static_cast<uint32_t>(bar.m_nDate), bar.m_nDate) + ",";
        text += Price(bar.m_nOpen) + "," + Price(bar.m_nHigh) + "," + Price(bar.m_nLow) + "," + Price(bar.m_nClose);
        text += "," + Whole(static_cast<uint32_t>(bar.m_nVolume), bar.m_nVolume);
        text += "," + Whole(bar.m_nAmount, bar.m_nAmount) + "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const auto path = fuzz_support::ScratchFolder() / "bars.csv";
    fuzz_support::WriteBytes(path, data, size);
    BarSet bars;
    std::string error;
    if (!ReadCsvBars(path.string(), bars, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(!bars.bars.empty());

    const std::string text = ToCsv(bars);
    fuzz_support::WriteBytes(path, text.data(), text.size());
    BarSet back;
    const bool readBack = ReadCsvBars(path.string(), back, error);
    if (!readBack)
        std::fprintf(stderr, "%s\n", error.c_str());
    FUZZ_CHECK(readBack);
    FUZZ_CHECK(back.bars.size() == bars.bars.size());
    FUZZ_CHECK(std::memcmp(back.bars.data(), bars.bars.data(), bars.bars.size() * sizeof(KLineRecord)) == 0);
    FUZZ_CHECK(back.minuteBars == bars.minuteBars && back.priceUnit == bars.priceUnit);
    return 0;
}
