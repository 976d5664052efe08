// The loopback server's information service: a grade request as the
// program sends it (grades, columns, appointments, feedback) is answered with a frame that the program's own request
// objects read; anything else gets nothing.

#include "apps/loopback_server/ServiceAnswers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "info/InfoServiceRequest.h"

namespace {

std::vector<uint8_t> Request(const CString& text, int function, uint32_t owner)
{
    DataBlock body, packet;
    BuildServiceBody(text, function, owner, &body);
    WrapServiceBody(&body, &packet, owner);
    std::vector<uint8_t> bytes(packet.data, packet.data + packet.size);
    body.Free();
    packet.Free();
    return bytes;
}

// The answer body (after the answer header, the data length and the frame head).
int Parse(InfoServiceRequest& request, const std::vector<uint8_t>& answer)
{
    return request.ParseAnswer(answer.data() + 20 + 16, static_cast<int>(answer.size()) - 36);
}

}  // namespace

TEST(ServiceAnswersTest, GradeRequestsAreAnsweredForTheirOwner)
{
    const std::vector<uint8_t> request = Request(Build20012Text(10000, 0, '0', 3, "", 0), 20012, 0xABCD);
    EXPECT_EQ(loopback::ServiceRequestFunction(request.data(), static_cast<int>(request.size())), 20012);
    const std::vector<uint8_t> answer = loopback::AnswerServiceRequest(request.data(), static_cast<int>(request.size()));
    ASSERT_GT(answer.size(), 36u);
    uint32_t owner = 0;
    std::memcpy(&owner, answer.data() + 4, 4);
    EXPECT_EQ(owner, 0xABCDu);
    GradeTableRequest grades;
    ASSERT_EQ(Parse(grades, answer), 1) << grades.GetErrorText().str();
    EXPECT_EQ(grades.GetRowCount(), 3);
    EXPECT_EQ(grades.GetCell(1, static_cast<int>(grades.GetColumnPos(4))), "白金");

    for (int function : {20037, 20111, 20030, 20054, 20105, 20100, 20098}) {
        const auto asked = Request("1,1,x,0,", function, 1);
        const auto answered = loopback::AnswerServiceRequest(asked.data(), static_cast<int>(asked.size()));
        auto reader = MakeInfoServiceRequest(function);
        EXPECT_EQ(Parse(*reader, answered), 1) << function << " " << reader->GetErrorText().str();
    }
}

TEST(ServiceAnswersTest, OtherFunctionsAndCutRequestsGetNothing)
{
    const auto other = Request(Build20056Text("u"), 20056, 1);
    EXPECT_TRUE(loopback::AnswerServiceRequest(other.data(), static_cast<int>(other.size())).empty());
    auto cut = Request(Build20012Text(10000, 0, '0', 3, "", 0), 20012, 1);
    cut.resize(cut.size() - 1);
    EXPECT_EQ(loopback::ServiceRequestFunction(cut.data(), static_cast<int>(cut.size())), 0);
    EXPECT_TRUE(loopback::AnswerServiceRequest(cut.data(), static_cast<int>(cut.size())).empty());
}
