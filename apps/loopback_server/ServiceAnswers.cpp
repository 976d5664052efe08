/*
 * Serves a demo broker's fixed tables over one packet type that carries two request forms. A
 * business action has its text length at +16 and its text from +20; a numbered function has its
 * payload length at +20 and its body from +24. AnswerServiceRequest tries the action first, then
 * looks up the function number, builds its table with Fields and frames it. Nothing is stored
 * between requests, so an application or a feedback is acknowledged but changes no later answer.
 */
#include "apps/loopback_server/ServiceAnswers.h"

#include <cstring>
#include <string>
#include <string_view>

#include "comm/TextTableCodec.h"
#include "platform/base/TextEncoding.h"

namespace loopback {

namespace {

constexpr int kEnvelope = 24;
constexpr int kBodyHead = 19;

// Every field is followed by the separator, the last one too, so an empty string still holds its
// place as a cell.
std::string Fields(std::initializer_list<const char*> fields)
{
    std::string text;
    for (const char* field : fields) {
        text += field;
        text += '\x01';
    }
    return text;
}

// The demo broker's three grades: 普通 for everyone, 白金 and 钻石 by
// average daily assets or by a membership fee.
std::string GradeTable()
{
    // The first two fields are the column and record counts, then come the column names and the
    // cells row by row. Here 15 names are followed by 3 rows of 15 cells; adding a column means
    // changing the first count and every row, or the later cells shift. The other tables are laid
    // out the same way.
    return Fields({"15", "3", "l_depart_no", "l_rank_no", "c_index_type", "l_rank_type", "vc_rank_name",
                   "en_index_max", "en_index_min", "en_rank_fee", "en_rank_fee1", "en_rank_fee2", "en_rank_fee3",
                   "l_rank_ts", "vc_agreement", "en_commision", "l_level",
                   "10000", "0", "1", "3", "普通", "10", "0", "0", "0", "0", "0", "0", "普通会员协议", "0", "0",
                   "10000", "1", "1", "3", "白金", "50", "10", "1200", "650", "350", "0", "1",
                   "白金会员协议\x03按季缴费", "0", "1",
                   "10000", "2", "2", "3", "钻石", "500", "50", "3000", "1600", "850", "0", "2",
                   "钻石会员协议\x03按年缴费", "0", "2"});
}

std::string GradeServices()
{
    // Ten columns and five rows, one row for each pair of grade and service, so a service open to
    // two grades is listed twice.
    return Fields({"10", "5", "l_depart_no", "l_rank_no", "vc_rank_name", "l_service_no", "l_title",
                   "vc_service_name", "vc_kind_link", "vc_service_site", "vc_service_type", "vc_service_content",
                   "10000", "0", "普通", "1", "0", "晨会纪要", "", "A", "1", "每日开盘前的市场要点",
                   "10000", "1", "白金", "1", "1", "晨会纪要", "", "A", "1", "每日开盘前的市场要点",
                   "10000", "1", "白金", "2", "0", "个股研究", "", "B", "1", "研究员的个股报告",
                   "10000", "2", "钻石", "2", "1", "个股研究", "", "B", "1", "研究员的个股报告",
                   "10000", "2", "钻石", "3", "1", "专家咨询", "", "CA", "1", "不计入的下级栏目"});
}

// The demo broker's columns: two root columns, the first with a column
// below it; 个股研究 takes no feedback.
std::string Columns()
{
    return Fields({"8", "4", "l_service_no", "vc_service_site", "vc_service_name", "vc_service_type",
                   "vc_service_content", "l_color", "l_crc_zx", "l_title",
                   "1", "A", "晨会纪要", "1", "每日开盘前的市场要点", "0", "0", "1",
                   "4", "AA", "隔夜外盘", "1", "美股、港股与商品期货的隔夜走势", "0", "0", "1",
                   "2", "B", "个股研究", "1", "研究员的个股报告", "0", "0", "2",
                   "3", "C", "专家咨询", "1", "投资顾问在线答疑", "0", "0", "1"});
}

// The appointment offers.
std::string Offers()
{
    return Fields({"3", "2", "l_reservation_no", "vc_reservation_name", "vc_comments",
                   "1", "投资顾问电话回访", "投资顾问在交易日内电话联系您，解答持仓与选股问题",
                   "2", "月度投资策略会", "每月第一个周六下午，营业部现场讲解当月策略"});
}

// A business action's text ("Action=name" CR LF) after the packet head;
// empty when the packet carries none.
std::string ActionText(const uint8_t* request, int length)
{
    constexpr std::string_view kAction = "Action=";
    if (!request || length < 20 + static_cast<int>(kAction.size()))
        return {};
    uint16_t type = 0;
    uint32_t size = 0;
    std::memcpy(&type, request, 2);
    std::memcpy(&size, request + 16, 4);
    // The subtraction cannot go negative, as the length was checked above, and the stated size
    // must lie within the packet before the text is read.
    if (type != PKT_SERVICE_TABLE || size > static_cast<uint32_t>(length - 20))
        return {};
    std::string text(reinterpret_cast<const char*>(request) + 20, size);
    // Without a CR, find gives npos and the whole text is taken. Lines after the first are
    // dropped, so callers can compare the action exactly.
    return text.rfind(kAction, 0) == 0 ? text.substr(0, text.find('\r')) : std::string();
}

// The demo broker's columns as the publishing dialog asks for them: the
// category 资讯栏 with 晨会纪要 and 个股研究.
std::string ServiceDetail()
{
    // The literal is split after \x02 because a hex escape takes every hex digit that follows and
    // would swallow the 100.
    return "Action=getservicedetail\r\nerrorno=1\r\n-\r\n"
           "ServiceList=100|资讯栏|1|晨会纪要|每日开盘前的市场要点\x02" "100|资讯栏|2|个股研究|研究员的个股报告";
}

}  // namespace

int ServiceRequestFunction(const uint8_t* request, int length)
{
    // 24 + 19 = 43 bytes are needed before any body field may be read.
    if (!request || length < kEnvelope + kBodyHead)
        return 0;
    uint16_t type = 0;
    uint32_t payload = 0;
    std::memcpy(&type, request, 2);
    std::memcpy(&payload, request + 20, 4);
    // The payload counts the body head, so it must be at least 19. The upper bound keeps it inside
    // the packet, and ServiceRequestText relies on both limits.
    if (type != PKT_SERVICE_TABLE || payload < kBodyHead || payload > static_cast<uint32_t>(length - kEnvelope))
        return 0;
    uint16_t function = 0;
    std::memcpy(&function, request + kEnvelope + 4, 2);
    return function;
}

std::string ServiceRequestText(const uint8_t* request, int length)
{
    if (std::string action = ActionText(request, length); !action.empty())
        return action;
    if (ServiceRequestFunction(request, length) == 0)
        return {};
    uint32_t payload = 0;
    std::memcpy(&payload, request + 20, 4);
    // A payload of 30 leaves 11 text bytes, starting at offset 43. The subtraction cannot wrap,
    // since a nonzero function number means the payload is at least 19.
    std::string text(reinterpret_cast<const char*>(request) + kEnvelope + kBodyHead, payload - kBodyHead);
    // The cast matters where char is signed: GBK bytes from 0x80 up would be negative and turn
    // into bars. Replacing before the conversion splits no character, as GBK's second bytes start
    // at 0x40.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '|';
    return GbkToUtf8(text);
}

std::vector<uint8_t> AnswerServiceRequest(const uint8_t* request, int length)
{
    // Any other action falls through to the function lookup. There its letters "Acti" are read as
    // the payload length, a number far beyond the packet, so the function is 0 and the answer
    // empty.
    if (ActionText(request, length) == "Action=getservicedetail") {
        // The length at +16 must count the converted bytes, so the text is turned into GBK before
        // the answer is sized.
        const std::string text = Utf8ToGbk(ServiceDetail());
        std::vector<uint8_t> answer(20 + text.size(), 0);
        std::memcpy(answer.data(), request, 16);  // type and owner key as asked
        answer[2] = answer[3] = 0;
        const auto size = static_cast<uint32_t>(text.size());
        std::memcpy(answer.data() + 16, &size, 4);
        std::memcpy(answer.data() + 20, text.data(), text.size());
        return answer;
    }
    const int function = ServiceRequestFunction(request, length);
    std::string table;
    switch (function) {
    case 20012: table = GradeTable(); break;
    case 20037: table = GradeServices(); break;
    // One cell holds both grades, parted by \x02 with bars between their parts.
    case 20111: table = Fields({"2", "1", "vc_answer", "vc_applicate_rank", "1", "3|1|白金\x02" "1|0|普通"}); break;
    case 20030: table = Fields({"2", "1", "error_no", "error_info", "0", "申请已受理"}); break;
    case 20054: table = Columns(); break;
    case 20105: table = Offers(); break;
    case 20100:
    case 20098: table = Fields({"2", "1", "error_no", "error_info", "0", ""}); break;
    // Function 0, given for a malformed request, ends here too.
    default: return {};
    }
    const std::string frame = BuildTextTableAnswerFrame(function, 0, table);
    std::vector<uint8_t> answer(20 + frame.size(), 0);
    std::memcpy(answer.data(), request, 16);  // type, owner key, stock as asked
    answer[2] = answer[3] = 0;
    const auto size = static_cast<uint32_t>(frame.size());
    std::memcpy(answer.data() + 16, &size, 4);
    std::memcpy(answer.data() + 20, frame.data(), frame.size());
    return answer;
}

}  // namespace loopback
