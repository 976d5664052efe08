/*
 * Turns the address of an HTTP GET into an information request and that request into a complete
 * HTTP answer. The address is percent-decoded, its letters are decoded to a packet, and the
 * packet's type and size choose the add-user page or the express files; anything else ends in a
 * 404. Both handlers read fixed offsets without checking them, so the size tests in AnswerInfoSite
 * have to come first. Each path also fills the line that reports the request.
 */
#include "apps/loopback_server/InfoSiteAnswers.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "comm/LetterEncoding.h"
#include "outside/download/DownloadAbi.h"
#include "platform/base/PercentDecode.h"
#include "platform/base/TextEncoding.h"

namespace loopback {

namespace {

constexpr std::string_view kCommand = "PymInfoCommand&";
constexpr uint16_t kAddUserType = 0x0B30;
constexpr size_t kAddUserSize = 190;
constexpr uint16_t kPagesType = 8;  // files the dialog stores and shows the first of
constexpr uint16_t kExpressType = 9;  // the express batch, and the files that answer it
constexpr size_t kExpressSlot = 260;
constexpr const char* kExpressText = "600000";

std::string FieldText(const std::vector<uint8_t>& packet, size_t at, size_t width)
{
    // The field must lie inside the packet, which the callers see to. A text that fills its width
    // needs no terminator.
    const char* field = reinterpret_cast<const char*>(packet.data() + at);
    return GbkToUtf8(std::string_view(field, strnlen(field, width)));
}

std::string HtmlEscaped(const std::string& text)
{
    // One pass over the text, so the ampersand of an entity just written is not escaped again. The
    // bytes of a Chinese character in UTF-8 match no case and pass unchanged.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A file packet of the files (name, data), one after another.
std::string FilePacket(uint16_t type, const std::vector<std::pair<std::string, std::string>>& files)
{
    ServerFilesHeader header{};
    header.type = type;
    header.count = static_cast<int32_t>(files.size());
    std::string packet(reinterpret_cast<const char*>(&header), sizeof header);
    for (const auto& [name, data] : files) {
        // The item starts zeroed and the copy stops one byte short of the field, so a long name is
        // cut but still ends in a zero.
        ServerFileItemHead item{};
        std::strncpy(item.name, name.c_str(), sizeof item.name - 1);
        item.length = static_cast<int32_t>(data.size());
        packet.append(reinterpret_cast<const char*>(&item), sizeof item);
        packet += data;
    }
    return packet;
}

// The letters of an express link's text, as a page writes them.
std::string ExpressLetters(const std::string& text) { return EncodeLettersUnsigned(text.data(), text.size()); }

std::string HttpAnswer(int status, const std::string& body)
{
    // The body can hold zero bytes, so its end is told by Content-Length, counted in bytes.
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
           "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The account the broker's site took, as the page that says so.
std::string AddUserAnswer(const std::vector<uint8_t>& request, std::string& line)
{
    // The user name takes bytes 23 to 38; the three numbers are single bytes and so at most 255.
    // The caller has made sure of 190 bytes.
    const std::string user = FieldText(request, 23, 16);
    const int department = request[18];
    const int limit = request[56];
    const int overtime = request[57];
    line = "INFO-SITE ADDUSER " + user + " " + std::to_string(department) + " " + std::to_string(limit) + " " +
           std::to_string(overtime);
    const std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>添加账户</title></head>"
        "<body style=\"margin:0;background:#2050A0;color:#FFFFFF;font:14px sans-serif\">"
        "<p style=\"padding:12px\">账户 " + HtmlEscaped(user) + " 已添加：营业部 " + std::to_string(department) +
        "，同时最大登录数 " + std::to_string(limit) + "，最大超时 " + std::to_string(overtime) + " 分。</p>"
        "<a href=\"PymExpressCommand" + ExpressLetters(kExpressText) +
        "\" style=\"display:block;margin:12px;width:160px;height:40px;background:#FFD000;color:#000000\">"
        "下载公式</a></body></html>";
    return FilePacket(kPagesType, {{"adduser.htm", page}});
}

// The express batch's texts, each answered with a file of its name.
std::string ExpressAnswer(const std::vector<uint8_t>& request, std::string& line)
{
    int32_t count = 0;
    std::memcpy(&count, request.data() + 16, 4);
    // This is the count the packet announces, which can differ from the number of texts that
    // follow in the line.
    line = "INFO-SITE EXPRESS " + std::to_string(count);
    std::vector<std::pair<std::string, std::string>> files;
    // The slots read are limited by the announced count and by the bytes present. A count of 5 in
    // a packet of 540 bytes reads two slots, as 20 + 2 * 260 = 540; a negative count reads none.
    for (size_t slot = 0; 20 + (slot + 1) * kExpressSlot <= request.size() && slot < static_cast<size_t>(std::max(count, 0)); ++slot) {
        const std::string text = FieldText(request, 20 + slot * kExpressSlot, kExpressSlot);
        if (text.empty())
            continue;
        line += " " + text;
        files.emplace_back(text + ".txt", "express " + text);
    }
    return FilePacket(kExpressType, files);
}

}  // namespace

bool IsHttpGet(const char* bytes, size_t length) { return bytes && length >= 4 && std::memcmp(bytes, "GET ", 4) == 0; }

std::vector<uint8_t> InfoRequestOfAddress(const std::string& target)
{
    // Decoding comes before the search, because the ampersand that ends the command word may
    // itself arrive as %26.
    const std::string address = PercentDecode(target);
    const size_t at = address.find(kCommand);
    if (at == std::string::npos)
        return {};
    std::vector<uint8_t> bytes = DecodeLetters(std::string_view(address).substr(at + kCommand.size()));
    // Five bytes are the marker and at least one byte of a packet. AnswerInfoSite asks for two
    // bytes after the marker before it reads a type.
    if (bytes.size() < 5 || bytes[0] != 0xFE || bytes[1] != 0xFE || bytes[2] != 0xFE || bytes[3] != 0xFE)
        return {};
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    return bytes;
}

std::string AnswerInfoSite(const std::string& target, std::string& line)
{
    const std::vector<uint8_t> request = InfoRequestOfAddress(target);
    if (request.size() < 2) {
        line = "INFO-SITE NONE";
        return HttpAnswer(404, {});
    }
    uint16_t type = 0;
    std::memcpy(&type, request.data(), 2);
    // A known type with too few bytes falls through to the UNSERVED line and the 404 below.
    if (type == kAddUserType && request.size() >= kAddUserSize)
        return HttpAnswer(200, AddUserAnswer(request, line));
    if (type == kExpressType && request.size() >= 20 + kExpressSlot)
        return HttpAnswer(200, ExpressAnswer(request, line));
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", type);
    line = std::string("INFO-SITE ") + hex + " UNSERVED";
    return HttpAnswer(404, {});
}

}  // namespace loopback
