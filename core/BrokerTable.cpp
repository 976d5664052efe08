/*
 * Reads brokers from an ini file into records and indexes each by its names and seat codes. The
 * records are owned by one vector while the index holds plain pointers into them, so a pointer
 * from Find or FindBroker is valid only until the table is cleared, reloaded or freed. A single
 * program-wide table is created and filled when first asked for.
 */
#include "core/BrokerTable.h"

#include <cstdlib>
#include <cstring>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"

namespace {

// The number is not padded: "NC" with 0 gives "NC0", with 12 "NC12".
CString Key(const char* prefix, int i)
{
    CString key;
    key.Format("%s%01d", prefix, i);
    return key;
}

// Longer text is cut to four characters and shorter text is filled with zero bytes.
std::array<char, 4> SeatCode(const std::string& text)
{
    std::array<char, 4> seat{};
    std::memcpy(seat.data(), text.data(), std::min<size_t>(text.size(), seat.size()));
    return seat;
}

std::unique_ptr<CBrokerTable> g_table;

}  // namespace

CString BrokerRecord::GetSeat(int i) const
{
    if (i < 0 || i >= GetSeatCount())
        return CString();
    const auto& seat = m_seats[static_cast<size_t>(i)];
    // A full seat code has no terminator, so the length is bounded by the array size.
    return CString(std::string(seat.data(), strnlen(seat.data(), seat.size())));
}

int CBrokerTable::Load(const char* path)
{
    Clear();
    int count = 0;
    // On failure the table stays empty and not loaded, so GetBrokerTable tries again at its next
    // call.
    if (!ReadIniInt("BROKER", "NUM", count, path))
        return -1;
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<BrokerRecord>();
        ReadIniString("BROKER", Key("NC", i), record->m_strNC, path);
        ReadIniString("BROKER", Key("NE", i), record->m_strNE, path);
        ReadIniString("BROKER", Key("TEL", i), record->m_strTel, path);
        CString first, last, others;
        ReadIniString("BROKER", Key("CS", i), first, path);
        ReadIniString("BROKER", Key("CE", i), last, path);
        ReadIniString("BROKER", Key("CO", i), others, path);
        CStringArray pieces;
        SplitString(others, ",", pieces);
        int pieceCount = 0;
        for (const CString& piece : pieces)
            pieceCount += piece.IsEmpty() ? 0 : 1;  // an empty list names no seat
        long cs = std::strtol(first, nullptr, 10), ce = std::strtol(last, nullptr, 10);
        // CS 100, CE 103 and one CO piece give 1 + 103 - 100 + 1 = 5 seats. Checking the total
        // before the loop keeps a huge range from being expanded.
        long seats = pieceCount + ce - cs + 1;
        if (seats <= 0 || seats > BROKER_MAX_SEATS)
            continue;
        for (long s = cs; s <= ce; ++s) {
            CString seat;
            seat.Format("%04d", static_cast<int>(s));
            record->m_seats.push_back(SeatCode(seat.str()));
        }
        for (const CString& piece : pieces)
            if (!piece.IsEmpty())
                record->m_seats.push_back(SeatCode(piece.str()));
        if (!record->m_strNC.IsEmpty() && m_byKey.count(record->m_strNC.str()))
            continue;  // a second broker of the same NC name is dropped
        // The record lives on the heap, so this pointer stays good after the move and when the
        // vector grows.
        BrokerRecord* r = record.get();
        m_records.push_back(std::move(record));
        // try_emplace keeps the first owner of a key: a later broker with the same NE name or seat
        // does not take it over.
        m_byKey.try_emplace(r->m_strNC.str(), r);
        m_byKey.try_emplace(r->m_strNE.str(), r);
        for (int s = 0; s < r->GetSeatCount(); ++s)
            m_byKey.try_emplace(r->GetSeat(s).str(), r);
    }
    m_bLoaded = true;
    return GetCount();
}

BrokerRecord* CBrokerTable::Find(const CString& key) const
{
    if (key.IsEmpty())
        return nullptr;
    auto it = m_byKey.find(key.str());
    return it == m_byKey.end() ? nullptr : it->second;
}

void CBrokerTable::Clear()
{
    // The index goes first, as it points into the records.
    m_byKey.clear();
    m_records.clear();
    m_bLoaded = false;
}

int LoadBrokerFile()
{
    if (!g_table)
        g_table = std::make_unique<CBrokerTable>();
    return g_table->Load(GetFolderPath(FOLDER_SETTING) + "broker.ini");
}

CBrokerTable* GetBrokerTable()
{
    if (!g_table || !g_table->IsLoaded())
        LoadBrokerFile();
    return g_table.get();
}

BrokerRecord* FindBroker(const CString& key) { return key.IsEmpty() ? nullptr : GetBrokerTable()->Find(key); }

void FreeBrokerTable(BOOL destroy)
{
    if (!g_table)
        return;
    g_table->Clear();
    if (destroy)
        g_table.reset();
}
