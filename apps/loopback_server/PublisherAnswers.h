#pragma once
// The demo publisher's own items on the loopback server, as the publishing
// dialog asks for them with information-file requests of the category
// section "资讯类别": a category's item list (0x0502, the category id as the
// key), an item's text (0x0503, the item's file as the path) and an
// attachment (0x0507, the attachment's id as the path). Each answer repeats
// the 420-byte request (its owner key and serial) with the data's length at
// +416 and the data from +420.
//
// The publisher is the login's information user (user id 0, department
// 10000). Category 1 holds an audited item without attachments; category 2
// a returned item with the attachments 5001 "点评.txt" and 5002
// "资讯退回信息.txt", and an item of another user.

#include <cstdint>
#include <string>
#include <vector>

namespace loopback {

inline constexpr int32_t kDemoPublisherDepartment = 10000;
inline constexpr uint32_t kDemoAttachmentId = 5001;
inline constexpr uint32_t kDemoReturnNoteId = 5002;

// Whether the request is one of the publishing dialog's (0x0502, 0x0503 or
// 0x0507 of the category section).
bool IsPublisherRequest(const uint8_t* request, int length);
// The attachment id an answer to an attachment request repeats; empty for
// any other packet.
std::string PublisherAttachmentOf(const std::vector<uint8_t>& answer);

// The answer, empty for what the server does not hold. `line` tells a test
// what was asked: "PUBLISHER LIST <category> <records>", "PUBLISHER TEXT
// <file> <bytes>", "PUBLISHER ATTACHMENT <id> <bytes>".
std::vector<uint8_t> AnswerPublisherRequest(const uint8_t* request, int length, std::string& line);

}  // namespace loopback
