// Fuzz entry for the day databases (".bso", ".ten", ".tik"). The input is
// opened as a database of every format: a reader reads its days and never
// changes the file; a writer stores a day, which reads back as written,
// also after reopening. Then the input, taken as a list of stores, is
// played into a fresh database and checked against a model after each
// store: every day kept reads back as last written, the oldest giving way
// when the database is full.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "comm/local/HisDataBaseFile.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "tests/comm/local/fuzz/FuzzDataRoot.h"
#include "tests/support/FuzzCheck.h"

namespace {

struct Format {
    int32_t id;
    int capacity;
    int itemSize;
    int dayHeaderSize;
};
constexpr Format kFormats[] = {
    {HISDB_DETAIL, 250, 96, 16}, {HISDB_TREND, 250, 20, 140}, {HISDB_TICK, 250, 24, 16},
    {HISDB_TICK16, 250, 16, 16}, {HISDB_SHORT, 12, 16, 16},
};

std::vector<uint8_t> FileBytes(const CString& path)
{
    std::vector<uint8_t> bytes;
    ReadWholeFileBytes(path, bytes);
    return bytes;
}

std::vector<uint8_t> DayItems(CHisDataBaseFile& db, int32_t date)
{
    std::vector<uint8_t> items;
    db.ReadDay(&items, nullptr, date, -1, 0, 0);
    return items;
}

// Reads what a reader can of the file, which stays as it was.
void ReadAll(const CString& path, const Format& format, const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> before = FileBytes(path);
    CHisDataBaseFile db(path, format.id, false);
    if (db.Open(FALSE)) {
        const int used = db.GetUsedDays();
        FUZZ_CHECK(used >= 0 && used <= format.capacity);
        std::vector<uint8_t> header(256);
        for (int slot = 0; slot < used; ++slot) {
            int32_t date = 0;
            std::memcpy(&date, db.DaySlot(slot) + 4, 4);
            std::vector<uint8_t> items;
            if (db.ReadDay(&items, header.data(), date, -1, 0, 0))
                FUZZ_CHECK(!items.empty() && items.size() <= 0xFFFFu * format.itemSize);
        }
        const int16_t skip = size >= 2 ? static_cast<int16_t>(data[0] | data[1] << 8) : 0;
        const int16_t count = size >= 4 ? static_cast<int16_t>(data[2] | data[3] << 8) : 0;
        for (int32_t day : {0, -1, -2, -300, 20240506}) {
            std::vector<uint8_t> items;
            const size_t most = skip == -1 ? 0xFFFFu : static_cast<size_t>(std::max<int>(count, 0));
            if (db.ReadDay(&items, header.data(), day, skip, count, 20240506))
                FUZZ_CHECK(items.size() <= most * format.itemSize);
            db.ReadDay(&items, nullptr, day, -1, 0, 20240506);
            db.ReadDay(nullptr, header.data(), day, 0, 1, 20240506);
        }
    }
    db.Close();
    FUZZ_CHECK(FileBytes(path) == before);
}

// The items of every other day whose block is whole and inside the file and
// whose date no other slot has: storing a day must leave them as they are.
// The slot a new day takes over when the index is full is left out.
std::map<int32_t, std::vector<uint8_t>> OtherDays(CHisDataBaseFile& db, const Format& format, int32_t date,
                                                 int64_t fileEnd)
{
    const int used = db.GetUsedDays();
    std::map<int32_t, int> slots;
    bool present = false;
    for (int slot = 0; slot < used; ++slot) {
        HisDayHeader day;
        std::memcpy(&day, db.DaySlot(slot), sizeof(day));
        present = present || day.m_nDate == date;
        if (slots.count(day.m_nDate))
            slots[day.m_nDate] = -1;
        else
            slots[day.m_nDate] = slot;
    }
    const int64_t dataStart = sizeof(HisDataBaseHeader) + static_cast<int64_t>(format.capacity) * format.dayHeaderSize;
    std::map<int32_t, std::vector<uint8_t>> days;
    for (const auto& [day, slot] : slots) {
        if (slot < 0 || day == date || day < 1 || (slot == 0 && used == format.capacity && !present))
            continue;
        HisDayHeader header;
        std::memcpy(&header, db.DaySlot(slot), sizeof(header));
        if (header.m_nOffset < dataStart || header.m_wStored == 0 || header.m_wRoom < header.m_wStored ||
            header.m_nOffset + static_cast<int64_t>(header.m_wRoom) * format.itemSize > fileEnd)
            continue;
        days[day] = DayItems(db, day);
    }
    return days;
}

// Stores a day of the input's bytes into whatever the file holds: it reads
// back as stored, the other days stay as they were, and the file grows by
// no more than the day's items (and a fresh index).
void WriteOver(const CString& path, const Format& format, const uint8_t* data, size_t size)
{
    const int count = static_cast<int>(std::min<size_t>(size / format.itemSize, 300));
    if (count == 0)
        return;
    const int32_t date = 20240507;
    std::vector<uint8_t> items(data, data + static_cast<size_t>(count) * format.itemSize);
    const int64_t indexEnd = sizeof(HisDataBaseHeader) + static_cast<int64_t>(format.capacity) * format.dayHeaderSize;
    {
        CHisDataBaseFile db(path, format.id, true);
        FUZZ_CHECK(db.Open(TRUE));
        const auto others = OtherDays(db, format, date, static_cast<int64_t>(size));
        FUZZ_CHECK(db.WriteDay(items.data(), count, nullptr, date));
        FUZZ_CHECK(DayItems(db, date) == items);
        for (const auto& [day, stored] : others)
            FUZZ_CHECK(DayItems(db, day) == stored);
    }
    FUZZ_CHECK(FileBytes(path).size() <= std::max<size_t>(size, indexEnd) + items.size());
    CHisDataBaseFile db(path, format.id, false);
    FUZZ_CHECK(db.Open(FALSE));
    FUZZ_CHECK(DayItems(db, date) == items);
}

// Plays the input as stores of three bytes (day, item count, filler) into
// a fresh database of the format, checking every day after each store.
void PlayStores(const CString& path, const Format& format, const uint8_t* data, size_t size)
{
    DeleteFileA(path);
    CHisDataBaseFile db(path, format.id, true);
    FUZZ_CHECK(db.Open(TRUE));
    std::map<int32_t, std::vector<uint8_t>> model;
    for (size_t at = 0; at + 3 <= size && at < 3 * 64; at += 3) {
        const int32_t date = 20240101 + data[at] % 40;
        const int count = 1 + data[at + 1] % 48;
        std::vector<uint8_t> items(static_cast<size_t>(count) * format.itemSize);
        for (size_t i = 0; i < items.size(); ++i)
            items[i] = static_cast<uint8_t>(data[at + 2] + i);
        if (!model.count(date) && static_cast<int>(model.size()) == format.capacity)
            model.erase(model.begin());
        FUZZ_CHECK(db.WriteDay(items.data(), count, nullptr, date));
        model[date] = items;
        FUZZ_CHECK(db.GetUsedDays() == static_cast<int>(model.size()));
        for (const auto& [day, stored] : model)
            FUZZ_CHECK(DayItems(db, day) == stored);
    }
    db.Close();
    CHisDataBaseFile reopened(path, format.id, false);
    if (model.empty())
        return;
    FUZZ_CHECK(reopened.Open(FALSE));
    for (const auto& [day, stored] : model)
        FUZZ_CHECK(DayItems(reopened, day) == stored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    fuzz_support::SetUpFuzzDataRoot();
    const CString path = GetFolderPath(FOLDER_SETTING) + "fuzz.db";
    for (const Format& format : kFormats) {
        ReplaceFileContent(path, data, size);
        ReadAll(path, format, data, size);
        WriteOver(path, format, data, size);
    }
    const Format& played = kFormats[size ? data[0] % std::size(kFormats) : 0];
    PlayStores(path, played, size ? data + 1 : data, size ? size - 1 : 0);
    return 0;
}
