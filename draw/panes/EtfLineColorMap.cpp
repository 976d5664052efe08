/*
 * Keeps one table of colour records for the whole program and, in each map, the value buffers of
 * its lines. AddLines joins the two by pointing a new buffer at the shared record, so a changed
 * record shows in the maps that hold the line. New buffers have no slots until ResizeAll runs, so
 * it has to follow AddLines.
 */
#include "draw/panes/EtfLineColorMap.h"

#include <algorithm>
#include <array>

namespace {

struct LineDefault {
    const char* name;
    COLORREF color;
};

// The position in this table is the line id. COLORREF keeps blue in the high byte, so 0xFF0000 is
// blue and 0x0000FF is red.
constexpr LineDefault kLines[CEtfLineColorMap::kLineCount] = {
    {"成交价", 0xFFFFFF},    {"成交量", 0xFFFF00},     {"ETF买1", 0xFF00FF},     {"ETF买2", 0x00EAEA},
    {"ETF买3", 0xAE00AE},    {"ETF买4", 0xFFFF00},     {"ETF买5", 0xFF0000},     {"ETF卖1", 0x808080},
    {"ETF卖2", 0x008080},    {"ETF卖3", 0x000080},     {"ETF卖4", 0x808000},     {"ETF卖5", 0x800000},
    {"股份买1", 0xFF0000},   {"股份买2", 0xC07B7B},    {"股份买3", 0x666666},    {"股份买4", 0x0000FF},
    {"股份买5", 0x5BADFF},   {"股份卖1", 0x71B33C},    {"股份卖2", 0x00FFFF},    {"股份卖3", 0x00FF00},
    {"股份卖4", 0x8B8368},   {"股份卖5", 0xFFFFFF},    {"ETF卖自动", 0x008000},  {"ETF买自动", 0x00FF00},
    {"股份买自动", 0x32CD32}, {"股份卖自动", 0x6C6C6C}, {"IOPV", 0xD0C800},       {"成本线1", 0x6A6A6A},
    {"成本线2", 0x6E6E6E},
};

// Filled on first use, once for the program.
std::array<CColorItem, CEtfLineColorMap::kLineCount>& LineTable()
{
    // The records keep their addresses until the program exits, which lets buffers hold plain
    // pointers to them.
    static std::array<CColorItem, CEtfLineColorMap::kLineCount> table = [] {
        std::array<CColorItem, CEtfLineColorMap::kLineCount> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            t[i].m_nId = 0;
            t[i].m_crColor = kLines[i].color;
            t[i].m_nPenStyle = 0;
            t[i].m_nPenWidth = 1;
        }
        return t;
    }();
    return table;
}

}  // namespace

CEtfLineColorMap::CEtfLineColorMap() { LineTable(); }

CColorItem* CEtfLineColorMap::LineRecord(uint16_t id)
{
    return id < kLineCount ? &LineTable()[id] : nullptr;
}

const char* CEtfLineColorMap::LineName(uint16_t id) { return id < kLineCount ? kLines[id].name : ""; }

void CEtfLineColorMap::AddLines(std::initializer_list<uint16_t> ids)
{
    for (uint16_t id : ids) {
        // The marker ends the list early: {2, 3, kEnd, 4} adds only 2 and 3.
        if (id == kEnd)
            break;
        // Ids outside the table name no line.
        if (id >= kLineCount || m_lines.contains(id))
            continue;
        auto buffer = std::make_unique<EtfLineBuffer>();
        buffer->color = LineRecord(id);
        m_lines.emplace(id, std::move(buffer));
    }
}

void CEtfLineColorMap::RemoveLine(uint16_t id) { m_lines.erase(id); }

void CEtfLineColorMap::SetFixedIds(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    m_fixedIds[0] = a;
    m_fixedIds[1] = b;
    m_fixedIds[2] = c;
    m_fixedIds[3] = d;
}

int CEtfLineColorMap::GetFixedIds(uint16_t out[4], int n) const
{
    // All four ids are copied whatever n is, so out needs room for four; n is only handed back.
    std::copy(std::begin(m_fixedIds), std::end(m_fixedIds), out);
    return n;
}

int CEtfLineColorMap::ListLineIds(uint16_t* out, short max) const
{
    int written = 0;
    for (const auto& [id, buffer] : m_lines) {
        if (written >= max)
            break;
        if (buffer && id != 0 && id != 1)
            out[written++] = id;
    }
    return written;
}

// Values already held are lost, even when the size stays the same.
void CEtfLineColorMap::ResizeAll(int n)
{
    for (auto& [id, buffer] : m_lines)
        buffer->Resize(n);
}

void CEtfLineColorMap::ClearAll()
{
    for (auto& [id, buffer] : m_lines)
        std::fill(buffer->values.begin(), buffer->values.end(), 0);
}

// The pointer belongs to the map and dies with RemoveLine or RemoveAll.
EtfLineBuffer* CEtfLineColorMap::Find(uint16_t id)
{
    auto it = m_lines.find(id);
    return it != m_lines.end() ? it->second.get() : nullptr;
}
