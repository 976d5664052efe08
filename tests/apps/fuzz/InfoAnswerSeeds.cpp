// Writes the seed corpora of the information-answer fuzz entries with the
// information library's own record and tree-line writers: the panes' list
// answers (after-close and minute information), the stock-list and
// attachment answers, and server notices.
//
//   info_answer_seeds <corpus folder>
// writes <folder>/pane_information, <folder>/info_file_answers and
// <folder>/server_notices.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comm/local/InfoServiceParts.h"
#include "info/InfoPaths.h"
#include "info/InfoRequests.h"
#include "platform/base/TextEncoding.h"

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders first, since opening a stream doesn't make them; a seed of the
// same name is overwritten, so a rerun replaces the corpus files instead of adding to them.
void Write(const fs::path& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The prefix holds the selector bytes a fuzz entry strips before it reads the packet; it is taken
// by value, so it can be extended and returned without touching the caller's data.
std::vector<uint8_t> Prefixed(std::vector<uint8_t> prefix, const std::vector<uint8_t>& packet)
{
    prefix.insert(prefix.end(), packet.begin(), packet.end());
    return prefix;
}

// An information answer: the 420-byte head with the tree line of the key
// format and the data length, then the data.
std::vector<uint8_t> InfoAnswer(uint16_t type, const char* keyFormat, const std::vector<uint8_t>& data)
{
    // Zero-filled, so every head field not set below reads as 0.
    std::vector<uint8_t> answer(kInfoAnswerData + data.size(), 0);
    std::memcpy(answer.data(), &type, 2);
    // A null key format leaves the tree line all zeros, as for the stock list.
    if (keyFormat)
        CopyToGbkField(reinterpret_cast<char*>(answer.data() + kInfoAnswerTreeLine), 128,
                       MakeInfoTreeLine(keyFormat, "资讯", "", "infopath.ini").GetString());
    const auto length = static_cast<int32_t>(data.size());
    // Counts only the data after the head: the stock list's two lines of 8 bytes give 16.
    std::memcpy(answer.data() + kInfoAnswerLength, &length, 4);
    if (!data.empty())
        std::memcpy(answer.data() + kInfoAnswerData, data.data(), data.size());
    return answer;
}

// Packs the records back to back as raw structs, all with the same date, so two items give twice
// sizeof(InfoTitleRecord) bytes.
std::vector<uint8_t> Titles(int32_t date, std::initializer_list<std::pair<int32_t, const char*>> items)
{
    std::vector<uint8_t> bytes;
    for (const auto& [time, title] : items) {
        InfoTitleRecord record{};
        record.date = date;
        record.secondKey = time;
        record.SetTitle(title);
        record.SetFilePath("600000.txt");
        record.length = 64;
        const auto* raw = reinterpret_cast<const uint8_t*>(&record);
        bytes.insert(bytes.end(), raw, raw + sizeof record);
    }
    return bytes;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);

    const auto afterClose = InfoAnswer(0x0502, kInfoKeyAfterHours, Titles(20240105, {{0, "年报"}, {0, "分红"}}));
    const auto minutes = InfoAnswer(0x0501, kInfoKeyIntraday, Titles(20240506, {{93500, "公告"}, {140000, "传闻"}}));
    Write(out / "pane_information", "after-close", Prefixed({0, 1}, afterClose));
    Write(out / "pane_information", "minutes", Prefixed({1, 1}, minutes));
    Write(out / "pane_information", "index-minutes", Prefixed({2, 1}, minutes));

    // In the information-file entry the first prefix byte indexes its type table (0 is 0x0506, 1
    // is 0x0507) and an odd second byte makes the serial current.
    Write(out / "info_file_answers", "stock-list", Prefixed({0, 1}, InfoAnswer(0x0506, nullptr, Bytes("600000\r\n600001\r\n"))));
    Write(out / "info_file_answers", "attachment",
          Prefixed({1, 1}, InfoAnswer(0x0507, kInfoKeySpecial, Bytes(Utf8ToGbk("资讯退回信息")))));
    // Selector 1 makes the entry overwrite the 0x0502 type with 0x0507, so title records arrive as
    // an attachment answer.
    Write(out / "info_file_answers", "attachment-list", Prefixed({1, 1}, afterClose));

    const std::string text = Utf8ToGbk("服务器将于今晚维护");
    // A 20-byte head, the text and a terminating zero: nine characters take 18 GBK bytes, so the
    // length at offset 16 is 19 and the notice 39 bytes.
    std::vector<uint8_t> notice(20 + text.size() + 1, 0);
    const auto length = static_cast<uint32_t>(text.size() + 1);
    std::memcpy(notice.data() + 16, &length, 4);
    std::memcpy(notice.data() + 20, text.data(), text.size());
    // The type word 0x0104, low byte first.
    notice[0] = 0x04;
    notice[1] = 0x01;
    Write(out / "server_notices", "notice", Prefixed({0}, notice));
    return 0;
}
