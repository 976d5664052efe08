#include "platform/base/Exception.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/StringTable.h"

namespace {

std::atomic<tidemark::ExceptionReporter> g_reporter{nullptr};

// The class library's text for an exception without a description.
constexpr const char* kNoErrorText = "没有可用的错误信息。";
// A box without an icon of its own gets the exclamation mark, as the class library's boxes do.
constexpr UINT kIconMask = 0xF0u;
constexpr UINT kIconExclamation = 0x30u;

}  // namespace

BOOL CException::GetErrorMessage(LPSTR buffer, UINT maxLength, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (!buffer || maxLength == 0)
        return FALSE;
    size_t n = std::min<size_t>(m_message.size(), maxLength - 1);
    // Never cut a UTF-8 character in two.
    while (n > 0 && n < m_message.size() && (static_cast<unsigned char>(m_message[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, m_message.data(), n);
    buffer[n] = '\0';
    return m_message.empty() ? FALSE : TRUE;
}

int CException::ReportError(UINT nType, UINT nMessageID) const
{
    char text[512];
    std::string message;
    if (GetErrorMessage(text, sizeof text))
        message = text;
    else if (auto resource = nMessageID ? tidemark::FindString(nMessageID) : std::nullopt)
        message = *resource;
    else
        message = kNoErrorText;
    const auto reporter = g_reporter.load();
    if ((nType & kIconMask) == 0)
        nType |= kIconExclamation;
    return reporter ? reporter(message.c_str(), nType) : 0;
}

BOOL CUserException::GetErrorMessage(LPSTR buffer, UINT maxLength, UINT* helpContext) const
{
    // The user was told already: there is nothing more to say.
    if (helpContext)
        *helpContext = 0;
    if (buffer && maxLength > 0)
        buffer[0] = '\0';
    return FALSE;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    throw CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName) { throw CArchiveException(cause, lpszArchiveName); }
void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowResourceException() { throw CResourceException(); }
void AfxThrowUserException() { throw CUserException(); }
void AfxThrowNotSupportedException() { throw CNotSupportedException(); }
void AfxThrowInvalidArgException() { throw CInvalidArgException(); }

namespace tidemark {
void SetExceptionReporter(ExceptionReporter reporter) { g_reporter.store(reporter); }
}  // namespace tidemark
