#pragma once
// The server's reply to a password change (answer 0x010C): a text at 24,
// shown to the user in a warning box titled "修改密码".

#include <cstdint>

#include "platform/base/CString.h"

constexpr int PASSWORD_REPLY_TEXT = 24;

// The reply's text, read only within the bytes received (up to its first
// zero byte, GBK or UTF-8); empty when there is none.
CString PasswordReplyText(const uint8_t* answer, int length);
