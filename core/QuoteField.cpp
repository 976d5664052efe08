/*
 * Computes one numbered quote field from the raw bytes of a stock snapshot. GetQuoteField settles
 * the price divisor and wraps the snapshot in a reader, which decodes integers, floats and doubles
 * at given offsets and scales prices and volumes. FieldValue then picks the formula by id, and
 * fields that cannot be computed come back as FINANCE_NO_VALUE.
 */
#include "core/QuoteField.h"

#include <cstring>

#include "core/FinanceTable.h"

namespace {

using namespace snapshot_offset;

class SnapshotReader {
public:
    // Prices are divided by unit, so it must not be zero; GetQuoteField replaces zero and negative
    // units with 1.
    SnapshotReader(const StockSnapshot* s, double unit) : m_bytes(reinterpret_cast<const uint8_t*>(s)), m_unit(unit)
    {
        int32_t volumeUnit = Signed(kVolumeUnit);
        // Volumes are divided by this, and a stored unit below 1 falls back to 100, which also
        // rules out division by zero.
        m_volumeUnit = volumeUnit < 1 ? 100.0 : volumeUnit;
    }
    int32_t Signed(int at) const { return Read<int32_t>(at); }
    uint32_t Unsigned(int at) const { return Read<uint32_t>(at); }
    // A stored 1234 with unit 100 is a price of 12.34.
    double Price(int at) const { return Signed(at) / m_unit; }
    double Volume(int at) const { return Unsigned(at) / m_volumeUnit; }
    double Amount() const { return Read<float>(kAmount); }
    double Double(int at) const { return Read<double>(at); }
    double VolumeUnit() const { return m_volumeUnit; }
    double Unit() const { return m_unit; }
    // Raw sums of the five bid and the five ask volumes.
    double BidSum() const { return SumVolumes(kBid1); }
    double AskSum() const { return SumVolumes(kAsk1); }

private:
    template <class T>
    T Read(int at) const
    {
        T v;
        // Copying bytes works at offsets that are not aligned for T. The offset itself is not
        // checked and must lie inside the snapshot.
        std::memcpy(&v, m_bytes + at, sizeof(T));
        return v;
    }
    double SumVolumes(int first) const
    {
        double sum = 0;
        // The five levels are 8 bytes apart, each with its price first and its volume 4 bytes on.
        // The same spacing gives the +4, +12 and +20 used for single levels below.
        for (int i = 0; i < 5; ++i)
            sum += Unsigned(first + 8 * i + 4);
        return sum;
    }
    const uint8_t* m_bytes;
    double m_unit;
    double m_volumeUnit;
};

// Many fields answer to two ids, a small one and one above 10000, with the same result.
double FieldValue(const SnapshotReader& r, int id)
{
    constexpr double M = FINANCE_NO_VALUE;
    switch (id) {
    case 3: case 10059: return r.Price(kPrevClose);
    case 4: case 10048: return r.Price(kOpen);
    case 5: case 10053: return r.Price(kHigh);
    case 6: case 10054: return r.Price(kLow);
    case 7: case 10049: return r.Price(kLast);
    case 8: case 10051: return r.Volume(kTotalVolume);
    case 9: case 10052: return r.Volume(kCurrentVolume);
    case 10: case 10067: return r.Amount() * 0.0001;
    case 11: case 10069: {
        // An average price needs a volume; without one it is undefined.
        double volume = r.Volume(kTotalVolume);
        return volume != 0 ? r.Amount() / volume : M;
    }
    // Converted to double before subtracting, so the difference cannot overflow an integer.
    case 12: case 10050: return (r.Signed(kLast) - static_cast<double>(r.Signed(kPrevClose))) / r.Unit();
    case 13: case 10070: {
        double prev = r.Price(kPrevClose);
        return prev == 0 ? M : (r.Price(kHigh) - r.Price(kLow)) * 100 / prev;
    }
    case 14: case 10057: {
        double prev = r.Price(kPrevClose);
        double last = r.Price(kLast);
        return prev == 0 || last == 0 ? M : (last - prev) * 100 / prev;
    }
    case 15: case 10071: {
        double b = r.BidSum();
        double a = r.AskSum();
        // Raw sums will do, as the volume unit cancels out. Bids of 600 against asks of 400 give
        // 20 percent; equal sums count as no value, not as 0.
        return b + a == 0 || b == a ? M : (b - a) * 10000 / (b + a) * 0.01;
    }
    case 16: case 10072: return (r.BidSum() - r.AskSum()) / r.VolumeUnit();
    case 17: case 10060: {
        double average = r.Volume(kAvgVolume5);
        if (average == 0)
            return M;
        double minutes = r.Signed(204);
        double index = static_cast<uint16_t>(r.Unsigned(kMinuteIndex) & 0xFFFF);
        // Adding 1 keeps the divisor above zero at index 0. With minutes 240, index 119, volume
        // 1200 and average 20 the result is 1.2.
        return minutes * r.Volume(kTotalVolume) * 100 / ((index + 1) * average) * 0.0001;
    }
    case 18: case 25: case 10062: return r.Volume(kBid1 + 4);
    case 26: return r.Volume(kBid1 + 12);
    case 27: return r.Volume(kBid1 + 20);
    case 20: case 28: case 10061: return r.Price(kBid1);
    case 29: return r.Price(kBid1 + 8);
    case 30: return r.Price(kBid1 + 16);
    case 19: case 31: case 10064: return r.Volume(kAsk1 + 4);
    case 32: return r.Volume(kAsk1 + 12);
    case 33: return r.Volume(kAsk1 + 20);
    case 21: case 34: case 10063: return r.Price(kAsk1);
    case 35: return r.Price(kAsk1 + 8);
    case 36: return r.Price(kAsk1 + 16);
    case 22: case 10065: return r.Volume(kInnerVolume);
    case 23: case 10066: return r.Volume(kOuterVolume);
    case 37: case 10122: {
        double shares = r.Double(188);
        double volume = r.Volume(kTotalVolume);
        // A value up to 10000 is taken as counted in ten thousands, hence the extra 0.0001 below.
        // Zero gives 0 here rather than no value.
        if (shares > 10000)
            return volume / shares;
        return shares == 0 ? 0 : volume / shares * 0.0001;
    }
    case 38: case 10123: return r.Volume(kAvgVolume5);
    case 39: case 10124: {
        double last = r.Signed(kLast);
        double earnings = r.Double(196);
        // The last price is still raw, so the unit goes into the divisor: 1500 with unit 100 and
        // earnings 0.5 gives 30.
        return last == 0 || earnings == 0 ? M : last / (r.Unit() * earnings);
    }
    // Raw prices share one unit, so they compare directly; a last price equal to the first bid
    // gives 0.
    case 40: case 10125: return r.Signed(kLast) > r.Signed(kBid1) ? 1 : 0;
    default: return M;
    }
}

}  // namespace

CalcValueLayout GetQuoteField(const StockSnapshot* snapshot, int fieldId, double priceUnit)
{
    if (!snapshot)
        return CalcValueLayout{FINANCE_NO_VALUE, nullptr};
    SnapshotReader reader(snapshot, priceUnit <= 0 ? 1.0 : priceUnit);
    return CalcValueLayout{FieldValue(reader, fieldId), nullptr};
}
