#pragma once
// The 40-byte bar record of the history files, the shared K-line memory and
// the bar buffers, and the buffer that holds an array of them. Bar answers
// carry only the first 32 bytes of each record (KLineItem).

#include <cstddef>
#include <cstdint>
#include <memory>

#pragma pack(push, 1)
struct KLineRecord {
    // YYYYMMDD for day and longer periods; for minute periods the packed
    // minute time, which passes 2^31 in 2012: read it through MinuteTime().
    int32_t m_nDate;
    int32_t m_nOpen;    // prices are scaled integers
    int32_t m_nHigh;
    int32_t m_nLow;
    int32_t m_nClose;
    int32_t m_nAmount;  // thousands of yuan
    int32_t m_nVolume;  // lots
    int32_t m_nLevel;   // not summed by merging; the last bar's value is kept
    uint16_t m_wFlags;  // KLINE_FLAG_EXTRA: m_nExtra is valid
    uint16_t m_wReserved;
    int32_t m_nExtra;

    uint32_t MinuteTime() const noexcept { return static_cast<uint32_t>(m_nDate); }
};

// The part of a record that K-line answers carry.
struct KLineItem {
    int32_t m_nDate;
    int32_t m_nOpen;
    int32_t m_nHigh;
    int32_t m_nLow;
    int32_t m_nClose;
    int32_t m_nAmount;
    int32_t m_nVolume;
    int32_t m_nLevel;
};
#pragma pack(pop)
static_assert(sizeof(KLineRecord) == 40, "KLineRecord is 40 bytes on disk");
static_assert(offsetof(KLineRecord, m_wFlags) == 32);
static_assert(offsetof(KLineRecord, m_nExtra) == 36);
static_assert(sizeof(KLineItem) == 32, "KLineItem is 32 bytes on the wire");

constexpr uint16_t KLINE_FLAG_EXTRA = 0x80;
constexpr int KLINE_RECORD_SIZE = 40;
constexpr int KLINE_ITEM_SIZE = 32;

// A pointer to records with their count. The storage is owned and reused:
// growing keeps the largest block seen, so a holder that serves many reads
// allocates only while its inputs grow.
class KLineBuffer {
public:
    KLineBuffer() = default;
    KLineBuffer(const KLineBuffer&) = delete;
    KLineBuffer& operator=(const KLineBuffer&) = delete;

    // count zero-filled records; false (and an empty buffer) for a count of
    // 0 or less or when the memory cannot be had.
    bool Resize(int count);
    // Room for count records whose content is undefined until written; the
    // count becomes 0. Same failures as Resize.
    bool Reserve(int count);
    void Free();

    KLineRecord* m_pRecords = nullptr;
    int m_nCount = 0;

private:
    std::unique_ptr<KLineRecord[]> m_storage;
    int m_nCapacity = 0;
};
