#pragma once
// Legacy formula record tables as the older program wrote them, built byte
// by byte for the tests: records of a name, a kind, parameter blocks and the
// row of texts behind a block of seven numbers, and the file's table of
// record ends.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/TextEncoding.h"

namespace legacy_test {

using Bytes = std::vector<uint8_t>;

struct Param {
    float minimum, maximum, value;
    std::string name;
};

struct RecordShape {
    int32_t kind = 4;
    std::string name = "MACD";
    std::vector<Param> params;
    std::string describe = "平滑异同平均";
    std::string source = "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);";
    std::string usage = "用法";
    std::string notes = "参数说明";
    std::optional<std::string> group;  // none: the words 0, 8, 784
    bool secondLayout = false;         // texts 28 bytes after the number block
};

inline void PutInt(Bytes& out, int32_t value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}
inline void PutFloat(Bytes& out, float value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}
inline void PutText(Bytes& out, const std::string& utf8)
{
    const std::string gbk = Utf8ToGbk(utf8);
    PutInt(out, static_cast<int32_t>(gbk.size()));
    out.insert(out.end(), gbk.begin(), gbk.end());
}
inline void PutField(Bytes& out, const std::string& utf8, size_t size)
{
    std::string gbk = Utf8ToGbk(utf8);
    gbk.resize(size, '\0');
    out.insert(out.end(), gbk.begin(), gbk.end());
}

inline Bytes RecordBytes(const RecordShape& shape)
{
    Bytes out;
    PutInt(out, 0);
    PutInt(out, shape.kind);
    PutField(out, shape.name, 18);
    PutInt(out, static_cast<int32_t>(shape.params.size()));
    for (const Param& p : shape.params) {
        PutFloat(out, p.minimum);
        PutFloat(out, p.maximum);
        PutFloat(out, p.value);
        PutInt(out, -1);
        PutField(out, p.name, 16);
    }
    // The stretch the parser skips: bytes that never read as a number block.
    out.insert(out.end(), 7, 0xFF);
    if (shape.secondLayout) {
        // Six non-zero numbers; the seventh word is the (empty) describe text's length.
        PutInt(out, 6);
        for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
            PutFloat(out, v);
        PutText(out, "");
    } else {
        PutInt(out, 2);
        for (float v : {1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})
            PutFloat(out, v);
        PutText(out, shape.describe);
    }
    PutText(out, shape.source);
    PutText(out, shape.usage);
    PutInt(out, 9);
    out.insert(out.end(), 5, 0);
    PutText(out, shape.notes);
    if (shape.group) {
        PutText(out, *shape.group);
    } else {
        PutInt(out, 0);
        PutInt(out, 8);
        PutInt(out, 784);
    }
    return out;
}

inline Bytes FileOf(const std::vector<Bytes>& records)
{
    Bytes out;
    PutInt(out, 0);
    PutInt(out, 1);  // version
    PutInt(out, static_cast<int32_t>(records.size()));
    PutInt(out, 0);
    PutInt(out, 0);
    // End offsets count from file offset 4.
    size_t end = 20 + 4 * records.size();
    for (const Bytes& record : records) {
        end += record.size();
        PutInt(out, static_cast<int32_t>(end - 4));
    }
    for (const Bytes& record : records)
        out.insert(out.end(), record.begin(), record.end());
    return out;
}

}  // namespace legacy_test
