/*
 * Builds two kinds of push packet, a commentary with a text of varying length and a notice of
 * fixed size. Each starts as a zeroed buffer into which numbers and GBK texts are written at fixed
 * offsets, so gaps and text ends are already zero.
 */
#include "apps/loopback_server/InfoPushes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/TextEncoding.h"

namespace loopback {

namespace {

template <class T>
void Put(std::vector<uint8_t>& p, size_t offset, T value)
{
    std::memcpy(p.data() + offset, &value, sizeof value);
}

void PutText(std::vector<uint8_t>& p, size_t offset, size_t width, const std::string& utf8)
{
    // The width is compared with the GBK length, and the last byte of the field is left as the
    // terminator.
    const std::string gbk = Utf8ToGbk(utf8);
    std::memcpy(p.data() + offset, gbk.data(), std::min(gbk.size(), width - 1));
}

}  // namespace

std::vector<uint8_t> BuildCommentaryPush(int32_t date, int32_t time, int number)
{
    char text[96];
    // A time of 93500 gives 93500 / 10000 = 9 and 935 % 100 = 35, shown as 09:35.
    std::snprintf(text, sizeof text, "第%d条实时解盘: %02d:%02d 大盘平稳运行", number, time / 10000, time / 100 % 100);
    const std::string gbk = Utf8ToGbk(text);
    std::vector<uint8_t> p(20 + 76 + gbk.size() + 1, 0);
    Put<uint16_t>(p, 0, 0x0A08);
    Put<uint16_t>(p, 16, 1);
    Put<int16_t>(p, 18, 1);
    Put<int32_t>(p, 20, date);
    Put<int32_t>(p, 24, time);
    PutText(p, 28, 64, "盘中点评");
    Put<uint16_t>(p, 92, 0);
    // The length counts the closing zero too.
    Put<uint16_t>(p, 94, static_cast<uint16_t>(gbk.size() + 1));
    std::memcpy(p.data() + 96, gbk.data(), gbk.size());
    return p;
}

std::vector<uint8_t> BuildNoticePush(int32_t date, int32_t time, int number)
{
    std::vector<uint8_t> p(340, 0);
    Put<uint16_t>(p, 0, 0x0906);
    Put<int32_t>(p, 16, number);
    PutText(p, 20, 75, "info\\notice\\GG.txt");
    Put<int32_t>(p, 87, date);
    Put<int32_t>(p, 91, time);
    PutText(p, 95, 64, "[公告]第" + std::to_string(number) + "条系统通知: 请关注今日公告");
    Put<int32_t>(p, 315, 10000);
    return p;
}

}  // namespace loopback
