// The loopback server's demo publisher: the publishing dialog's own list,
// text and attachment requests are answered as the dialog reads them.

#include "apps/loopback_server/PublisherAnswers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "info/InfoItemText.h"
#include "info/InfoPublishing.h"
#include "info/InfoRequests.h"
#include "platform/base/TextEncoding.h"

namespace {

// Builds a zero-filled request of the fixed size, with key as the third of the tree line's
// semicolon-separated fields. The attachment test starts from the same bytes and overwrites just
// the type and the path.
std::vector<uint8_t> ListRequest(const char* key)
{
    // The tree line names the category section and the category (GBK).
    std::vector<uint8_t> request(kInfoRequestSize, 0);
    const uint16_t type = 0x0502;
    // Copied in host byte order: on a little-endian machine 0x0502 becomes the bytes 02 05.
    std::memcpy(request.data(), &type, 2);
    request[2] = 7;
    const std::string tree = std::string(" ;") + Utf8ToGbk("资讯类别") + ";" + key + ";ServiceTree.ini";
    // No terminator is copied; the zero fill after the text ends it.
    std::memcpy(request.data() + kInfoRequestTreeLine, tree.data(), tree.size());
    return request;
}

}  // namespace

TEST(PublisherAnswersTest, ACategorysListHoldsOnlyThePublishersOwnItemsForTheDialog)
{
    const std::vector<uint8_t> request = ListRequest("2");
    ASSERT_TRUE(loopback::IsPublisherRequest(request.data(), static_cast<int>(request.size())));
    std::string line;
    const std::vector<uint8_t> answer = loopback::AnswerPublisherRequest(request.data(), static_cast<int>(request.size()), line);
    EXPECT_EQ(line, "PUBLISHER LIST 2 2");
    // Fatal on failure, since the checks below index into the answer and need data past its
    // header.
    ASSERT_GT(answer.size(), static_cast<size_t>(kInfoAnswerData));
    EXPECT_EQ(answer[2], 7) << "the serial as asked";
    // The span does not own its bytes, so the answer has to outlive it.
    const std::optional<std::span<const uint8_t>> data = InfoAnswerData(answer.data(), static_cast<int>(answer.size()));
    ASSERT_TRUE(data);
    const std::vector<ServerItemEntry> items =
        ParseServerItemList(data->data(), static_cast<uint32_t>(data->size()), 0, loopback::kDemoPublisherDepartment);
    // Must hold before items[0] is read.
    ASSERT_EQ(items.size(), 1u) << "the other user's item stays out";
    EXPECT_EQ(InfoItem::Int(items[0].record, InfoItem::kStatus), 0x08);
    EXPECT_EQ(InfoItem::CountAttachments(items[0].record), 2);
}

TEST(PublisherAnswersTest, AnAttachmentsAnswerRepeatsItsId)
{
    std::vector<uint8_t> request = ListRequest("2");
    const uint16_t type = 0x0507;
    std::memcpy(request.data(), &type, 2);
    // Four digits without a terminator. The later "9999" has the same length and so replaces the
    // id whole; a shorter one would leave old digits behind.
    std::memcpy(request.data() + kInfoRequestPath, "5002", 4);
    std::string line;
    const std::vector<uint8_t> answer = loopback::AnswerPublisherRequest(request.data(), static_cast<int>(request.size()), line);
    // rfind from position 0 matches only a prefix, leaving the text after the id open.
    EXPECT_EQ(line.rfind("PUBLISHER ATTACHMENT 5002 ", 0), 0u) << line;
    EXPECT_EQ(loopback::PublisherAttachmentOf(answer), "5002");
    EXPECT_EQ(AttachmentAnswerId(answer.data(), static_cast<int>(answer.size())), loopback::kDemoReturnNoteId);
    // An id the publisher does not have gives an empty answer.
    std::memcpy(request.data() + kInfoRequestPath, "9999", 4);
    EXPECT_TRUE(loopback::AnswerPublisherRequest(request.data(), static_cast<int>(request.size()), line).empty());
}
