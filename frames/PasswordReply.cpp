/*
 * Extracts the message from a password-change reply, checking the length before touching the text.
 */
#include "frames/PasswordReply.h"

#include <cstring>
#include <string_view>

#include "platform/base/TextEncoding.h"

CString PasswordReplyText(const uint8_t* answer, int length)
{
    if (!answer || length <= PASSWORD_REPLY_TEXT)
        return CString();
    const char* text = reinterpret_cast<const char*>(answer + PASSWORD_REPLY_TEXT);
    // A reply of 30 bytes leaves 6 to scan, even without a zero byte.
    const size_t room = static_cast<size_t>(length - PASSWORD_REPLY_TEXT);
    return CString(DecodeFileText(std::string_view(text, strnlen(text, room))).c_str());
}
