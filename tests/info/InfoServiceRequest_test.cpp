/*
 * Checks both directions of the information service's table messages. A request's comma text goes
 * through BuildServiceBody, which puts a 19-byte head before fields ended by 0x01, and
 * WrapServiceBody, which puts a 24-byte head before that. On the way back, Table and Body make
 * answer bodies for ParseAnswer, and the getters read the stored table. A refused answer table
 * leaves the request invalid, with a row count of -1 and an error text.
 */
#include "info/InfoServiceRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/TextTableCodec.h"

namespace {

// A table as the service writes it: every field ends in 0x01.
std::string Table(std::initializer_list<const char*> fields)
{
    // A whole table is the column count, the row count, the column names and then the values row
    // by row. The last field is ended too, so {"2", "1"} gives four bytes.
    std::string text;
    for (const char* field : fields) {
        text += field;
        text += '\x01';
    }
    return text;
}

// The answer body (after the 16-byte frame head) of a table.
std::vector<uint8_t> Body(int function, uint32_t code, const std::string& table)
{
    // ParseAnswer starts at the 19-byte body head, so the frame head is cut off; the frame must be
    // at least that long.
    const std::string frame = BuildTextTableAnswerFrame(function, code, table);
    return std::vector<uint8_t>(frame.begin() + kServiceFrameHeadSize, frame.end());
}

template <typename T>
T At(const DataBlock& block, int offset)
{
    // Copied with memcpy because some offsets, such as 11, are not aligned for a uint32_t. Nothing
    // checks the bounds, so assert the block's size first.
    T value{};
    std::memcpy(&value, block.data + offset, sizeof value);
    return value;
}

}  // namespace

TEST(InfoServiceRequestTest, ARequestTravelsAsFieldsBehindItsHeadInA0C0APacket)
{
    const CString text = Build20054Text(10000, "abc", 0);
    EXPECT_EQ(text, "3,1,l_depart_no,vc_user_no,l_crc_zx,10000,abc,0,");
    DataBlock body;
    // One comma becomes one 0x01 byte, so the length stays: 48 characters of text make a body of
    // 67 bytes.
    ASSERT_EQ(BuildServiceBody(text, 20054, 0xCAFE0001u, &body), 19 + text.GetLength());
    EXPECT_EQ(body.data[0], 1);
    EXPECT_EQ(body.data[1], 0) << "direction of a request";
    EXPECT_EQ(At<uint16_t>(body, 2), 1);
    EXPECT_EQ(At<uint16_t>(body, 4), 20054);
    EXPECT_EQ(At<uint32_t>(body, 6), 0xCAFE0001u) << "the requester's identity";
    EXPECT_EQ(At<uint32_t>(body, 11), static_cast<uint32_t>(text.GetLength()));
    EXPECT_EQ(At<int32_t>(body, 15), 0);
    CStringArray fields;
    const std::string wire(reinterpret_cast<const char*>(body.data + 19), static_cast<size_t>(body.size - 19));
    EXPECT_EQ(wire.find(','), std::string::npos);
    // The terminator of the last value must not add an empty ninth field.
    EXPECT_EQ(SplitTextToArray(CString(wire), fields, "\x01"), 8) << "C, R, three names, three values";

    DataBlock packet;
    // The packet states two lengths: its own at offset 16, here 91, and the body's at offset 20,
    // here 67. The body is copied, so both blocks need a Free.
    ASSERT_EQ(WrapServiceBody(&body, &packet, 0x12345678u), body.size + 24);
    EXPECT_EQ(At<uint16_t>(packet, 0), 0x0C0A);
    EXPECT_EQ(packet.data[2], 0);
    EXPECT_EQ(At<uint32_t>(packet, 4), 0x12345678u);
    EXPECT_EQ(At<uint16_t>(packet, 16), body.size + 24);
    EXPECT_EQ(At<uint32_t>(packet, 20), static_cast<uint32_t>(body.size));
    EXPECT_EQ(std::memcmp(packet.data + 24, body.data, static_cast<size_t>(body.size)), 0);
    packet.Free();
    body.Free();

    // A comma inside a value is a field end on the wire.
    ASSERT_GT(BuildServiceBody(Build20054Text(10000, "a,b", 0), 20054, kServiceBodyTag, &body), 0);
    const std::string split(reinterpret_cast<const char*>(body.data + 19), static_cast<size_t>(body.size - 19));
    EXPECT_EQ(SplitTextToArray(CString(split), fields, "\x01"), 9);
    body.Free();
    EXPECT_EQ(BuildServiceBody("", 20054, kServiceBodyTag, &body), 0);
}

TEST(InfoServiceRequestTest, EachKindBuildsItsDefaultRequest)
{
    // The first number of each text is the count of names. An empty value keeps its place: 20056
    // sends one name and one empty value, hence the two commas at its end.
    const struct {
        int function;
        const char* text;
    } cases[] = {
        {20012, "6,1,l_depart_no,l_rank_no,c_index_type,l_rank_type,vc_audit_no,vc_audit_depart,10000,0,0,3,,0,"},
        {20030, "10,1,l_depart_no,vc_user_no,c_fee_type,en_rank_fee,c_application_type,vc_origin_rank,vc_rank_no,"
                "c_state,c_service_type,l_action_in,10000,,0,0,3,0,0,1,1,1,"},
        {20111, "3,1,l_depart_no,vc_user_no,en_index,10000,,0.000000,"},
        {20105, "1,1,l_reservation_no,0,"},
        {20056, "1,1,vc_user_no,,"},
    };
    for (const auto& c : cases) {
        auto request = MakeInfoServiceRequest(c.function);
        ASSERT_TRUE(request) << c.function;
        EXPECT_EQ(request->GetFunctionNo(), c.function);
        EXPECT_EQ(request->BuildRequestText(), c.text) << c.function;
    }
    // For these kinds it is enough that some text comes out. The pointer is used unchecked, and an
    // unknown number gives null, as 20001 does below.
    for (int function : {20003, 20018, 20020, 20027, 20037, 20054, 20061, 20096, 20098, 20100})
        EXPECT_FALSE(MakeInfoServiceRequest(function)->BuildRequestText().IsEmpty()) << function;
    EXPECT_FALSE(MakeInfoServiceRequest(20001));
    EXPECT_EQ(Build20111Text(7, "u", 1.5f), "3,1,l_depart_no,vc_user_no,en_index,7,u,1.500000,");
}

TEST(InfoServiceRequestTest, AnswersAreTakenByColumnNameAndRefusedWithTheirReason)
{
    AppointmentKindsRequest kinds;
    // The columns in another order than expected.
    auto body = Body(20105, 0, Table({"3", "2", "vc_comments", "l_reservation_no", "vc_reservation_name", "备注一", "1",
                                      "电话预约", "备注二", "2", "上门预约"}));
    ASSERT_EQ(kinds.ParseAnswer(body.data(), static_cast<int>(body.size())), 1);
    EXPECT_TRUE(kinds.IsValid());
    // GetColumnPos turns the request's own column order into the answer's: its first column,
    // l_reservation_no, stands second here, so position 1. The other getters count columns as the
    // answer has them.
    EXPECT_EQ(kinds.GetColumnPos(0), 1u);
    EXPECT_EQ(kinds.GetColumnPos(1), 2u);
    EXPECT_EQ(kinds.GetRowCount(), 2);
    EXPECT_EQ(kinds.GetColumnCount(), 3);
    EXPECT_EQ(kinds.GetCell(1, static_cast<int>(kinds.GetColumnPos(1))), "上门预约");
    CStringArray values;
    EXPECT_EQ(kinds.GetColumnValues(0, values), 2);
    EXPECT_EQ(values[1], "备注二");
    EXPECT_EQ(kinds.GetRowValues(0, values), 3);
    EXPECT_EQ(values[2], "电话预约");
    EXPECT_EQ(kinds.GetRowValues(2, values), -1);
    EXPECT_TRUE(kinds.GetCell(0, 3).IsEmpty());

    // The return code depends on the failure's form: a whole error table gives its own 5 rather
    // than the head's 3, while a lone field keeps the head's 7 and becomes the error text. The
    // case with a field too many has 9 fields where 2 counts, 3 names and 3 values make 8.
    const struct {
        const char* name;
        int function;
        uint32_t code;
        std::string table;
        int result;
        int returnCode;
        const char* error;  // prefix
    } cases[] = {
        {"a misspelled column", 20105, 0, Table({"3", "1", "vc_comment", "l_reservation_no", "vc_reservation_name", "a", "1", "b"}),
         0, 0, "返回表结构,和内部存储表格不匹配"},
        {"a field too many", 20105, 0,
         Table({"3", "1", "vc_comments", "l_reservation_no", "vc_reservation_name", "a", "1", "b", "c"}), 0, 0,
         "数据分解完成,传回数据个数和行列不匹配"},
        {"negative rows", 20105, 0, Table({"3", "-1", "vc_comments", "l_reservation_no", "vc_reservation_name"}), 0, 0,
         "数据分解完成"},
        {"a failure table", 20105, 3, Table({"2", "1", "error_no", "error_info", "5", "用户不存在"}), 0, 5, "用户不存在"},
        {"a failure with too few fields", 20105, 3, Table({"2", "1", "error_no"}), 0, 0, "20105 待解析的数据不完整!!"},
        {"an empty text", 20012, 0, "", 0, 0, "20012 待解析的数据不完整!!"},
        {"a single field", 20012, 7, Table({"服务忙"}), 0, 7, "服务忙"},
        {"another function's answer", 20056, 0, "", 0, 0, "无效,或者功能号错误!!"},
    };
    for (const auto& c : cases) {
        AppointmentKindsRequest kind20105;
        GradeTableRequest kind20012;
        ServiceUserRequest kind20056;
        // The casts give the branches one common type. The last branch takes whatever is not 20105
        // or 20012, so another kind needs its own branch.
        InfoServiceRequest& request = c.function == 20105   ? static_cast<InfoServiceRequest&>(kind20105)
                                      : c.function == 20012 ? static_cast<InfoServiceRequest&>(kind20012)
                                                            : static_cast<InfoServiceRequest&>(kind20056);
        // The last case is 20054's answer given to the 20056 object.
        const int answered = c.function == 20056 ? 20054 : c.function;
        auto answer = Body(answered, c.code, c.table);
        EXPECT_EQ(request.ParseAnswer(answer.data(), static_cast<int>(answer.size())), c.result) << c.name;
        EXPECT_EQ(request.GetReturnCode(), c.returnCode) << c.name;
        // Zero means that the error text begins with the expected words; more may follow.
        EXPECT_EQ(request.GetErrorText().Find(c.error), 0) << c.name << ": " << request.GetErrorText().str();
        EXPECT_FALSE(request.IsValid()) << c.name;
        EXPECT_EQ(request.GetRowCount(), -1) << c.name;
    }

    // Only the header: taken, but there is nothing to read.
    body = Body(20105, 0, Table({"3", "0", "vc_comments", "l_reservation_no", "vc_reservation_name"}));
    // The two rows read earlier are gone after this parse. Success does not promise rows: the
    // count is -1, as after a refusal.
    EXPECT_EQ(kinds.ParseAnswer(body.data(), static_cast<int>(body.size())), 1);
    EXPECT_EQ(kinds.GetRowCount(), -1);
    EXPECT_EQ(kinds.GetColumnValues(0, values), -1);
}

TEST(InfoServiceRequestTest, ATextLengthPastTheReceivedBytesIsNeverRead)
{
    AppointmentKindsRequest kinds;
    auto body = Body(20105, 0, Table({"3", "1", "vc_comments", "l_reservation_no", "vc_reservation_name", "a", "1", "b"}));
    const uint32_t tooLong = static_cast<uint32_t>(body.size());  // 19 bytes more than there are
    // Offset 11 holds the text length. It now claims 78 bytes where 59 follow, so the parser must
    // compare it with the size given.
    std::memcpy(body.data() + 11, &tooLong, 4);
    EXPECT_EQ(kinds.ParseAnswer(body.data(), static_cast<int>(body.size())), 0);
    EXPECT_FALSE(kinds.IsValid());
    EXPECT_EQ(kinds.ParseAnswer(body.data(), 18), 0) << "no whole head";
    EXPECT_EQ(kinds.ParseAnswer(nullptr, 100), 0);
}

TEST(InfoServiceRequestTest, ColumnSitesAreFoundByLevelAndParent)
{
    ServiceColumnsRequest columns;
    // The length of vc_service_site gives the level and its leading characters the parent: A and B
    // are top sites, AA and AB lie under A.
    auto body = Body(20054, 0,
                     Table({"8", "4", "l_service_no", "vc_service_site", "vc_service_name", "vc_service_type",
                            "vc_service_content", "l_color", "l_crc_zx", "l_title",
                            "1", "A", "晨会", "", "", "0", "0", "1",
                            "2", "AA", "早评", "", "", "0", "0", "1",
                            "3", "AB", "午评", "", "", "0", "0", "1",
                            "4", "B", "研究", "", "", "0", "0", "1"}));
    ASSERT_EQ(columns.ParseAnswer(body.data(), static_cast<int>(body.size())), 1);
    std::vector<int> rows;
    EXPECT_EQ(columns.FindRowsByKeyLength(1, rows), 2);
    EXPECT_EQ(rows, (std::vector<int>{0, 3}));
    EXPECT_EQ(columns.FindChildRows("A", rows), 2);
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    // A parent without children gives 0, while an empty parent is refused with -1, the same result
    // as a search after Reset, when there is no table.
    EXPECT_EQ(columns.FindChildRows("B", rows), 0);
    EXPECT_EQ(columns.FindChildRows("", rows), -1);
    columns.Reset();
    EXPECT_EQ(columns.FindRowsByKeyLength(1, rows), -1);
    EXPECT_TRUE(rows.empty());
}
