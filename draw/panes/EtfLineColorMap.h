#pragma once
// The extra lines a fund's minute-trend pane draws over its price line (the
// order book of the fund and of its share basket, the automatic bid and ask
// lines, the indicative net value and two cost lines): which lines a pane
// shows, one value buffer per line, and the program's table of line names
// and default colours.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "draw/base/PublicData.h"

// One line of a map: its values per minute slot and its table record.
struct EtfLineBuffer {
    std::vector<int32_t> values;
    CColorItem* color = nullptr;

    void Resize(int n) { values.assign(static_cast<size_t>(std::max(n, 0)), 0); }
};

class CEtfLineColorMap {
public:
    static constexpr uint16_t kEnd = 0xFFFF;
    static constexpr int kLineCount = 29;

    CEtfLineColorMap();

    // The table record of a line id 0..28 (names and default colours); NULL
    // for other ids.
    static CColorItem* LineRecord(uint16_t id);
    static const char* LineName(uint16_t id);

    // Lines not present yet get an empty buffer; present ones stay.
    void AddLines(std::initializer_list<uint16_t> ids);
    void RemoveLine(uint16_t id);
    void SetFixedIds(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    int GetFixedIds(uint16_t out[4], int n) const;
    // The ids of the lines shown, without the price (0) and volume (1)
    // lines, at most max of them.
    int ListLineIds(uint16_t* out, short max) const;
    void ResizeAll(int n);
    void ClearAll();
    void RemoveAll() { m_lines.clear(); }

    EtfLineBuffer* Find(uint16_t id);
    int Count() const { return static_cast<int>(m_lines.size()); }

    int32_t m_nOwnerValue = 0;

private:
    std::map<uint16_t, std::unique_ptr<EtfLineBuffer>> m_lines;
    uint16_t m_fixedIds[4] = {0, 0, 0, 0};
};
