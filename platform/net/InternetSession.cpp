/*
 * Wraps the WinInet calls in session, connection and file classes that own their handles. A
 * session opens a URL directly as a file, or makes a connection whose OpenRequest gives a file
 * that still needs SendRequest before its response can be read. Each class closes its handle in
 * Close and sets it to null, so the destructor does nothing more after an explicit Close. Failed
 * opens, sends and reads throw CInternetException with the last error code, while header additions
 * and queries report failure by returning FALSE. File reads share a read-ahead buffer, which lets
 * line reads and block reads be mixed.
 */
#include "platform/net/InternetSession.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/net/detail/HttpTransfer.h"

namespace {

// Throws by value, so handlers catch a reference and delete nothing. Call it straight after the
// failing function, before another call can change the last error.
[[noreturn]] void ThrowLastError(DWORD_PTR context) { throw CInternetException(::GetLastError(), context); }

// The verb number is the index into the table, so the order of the names matters: 0 is POST and 1
// is GET. Numbers outside 0 to 6 become GET.
const char* VerbName(int verb)
{
    static const char* const names[] = {"POST", "GET", "HEAD", "PUT", "LINK", "DELETE", "UNLINK"};
    return verb >= 0 && verb <= 6 ? names[verb] : "GET";
}

const char* ErrorText(DWORD error)
{
    switch (error) {
    case ERROR_INTERNET_TIMEOUT: return "The operation timed out";
    case ERROR_INTERNET_INVALID_URL: return "The URL is invalid";
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return "The URL does not use a recognized protocol";
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return "The server name or address could not be resolved";
    case ERROR_INTERNET_CANNOT_CONNECT: return "A connection with the server could not be established";
    case ERROR_INTERNET_CONNECTION_ABORTED: return "The connection with the server was terminated abnormally";
    case ERROR_INTERNET_CONNECTION_RESET: return "The connection with the server was reset";
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return "The server returned an invalid or unrecognized response";
    case ERROR_HTTP_HEADER_NOT_FOUND: return "The requested header could not be located";
    case ERROR_HTTP_REDIRECT_FAILED: return "The redirection failed";
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR: return "A secure channel could not be established";
    default: return nullptr;
    }
}

// Codes without a text of their own still give a usable message: 5 becomes "Internet error 5".
std::string Describe(DWORD error)
{
    if (const char* text = ErrorText(error))
        return text;
    std::string text = "Internet error ";
    text += std::to_string(error);
    return text;
}

}  // namespace

BOOL AfxParseURL(LPCSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort)
{
    // Set first so that every early FALSE leaves the type unknown; the other outputs are then
    // untouched.
    dwServiceType = AFX_INET_SERVICE_UNK;
    if (!pstrURL)
        return FALSE;
    std::string text(pstrURL);
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return FALSE;
    // Only this copy is lowered for the comparisons; the URL itself is parsed with its case kept.
    std::string kind = text.substr(0, scheme);
    for (char& c : kind)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tidemark::net::detail::Url url;
    if (kind == "http" || kind == "https") {
        if (!tidemark::net::detail::ParseHttpUrl(text, url))
            return FALSE;
        dwServiceType = kind == "http" ? AFX_INET_SERVICE_HTTP : AFX_INET_SERVICE_HTTPS;
        strServer = url.host.c_str();
        strObject = url.object.c_str();
        nPort = url.port;
        return TRUE;
    }
    // Other kinds are named, not fetched.
    const size_t start = scheme + 3;
    // With the separator at 3, start is 6; a slash at 10 then gives a server of four characters
    // and an object that begins with that slash. Without a slash the rest is the server and the
    // object is "/". A slash right at start leaves the server empty, as in file URLs without a
    // host.
    const size_t slash = text.find('/', start);
    strServer = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start).c_str();
    strObject = slash == std::string::npos ? "/" : text.substr(slash).c_str();
    nPort = 0;
    // An unknown scheme returns FALSE, yet server, object and port have been filled in by then.
    dwServiceType = kind == "ftp" ? AFX_INET_SERVICE_FTP : kind == "file" ? AFX_INET_SERVICE_FILE : AFX_INET_SERVICE_UNK;
    return dwServiceType != AFX_INET_SERVICE_UNK;
}

CInternetException::CInternetException(DWORD dwError, DWORD_PTR dwContext)
    : CException(Describe(dwError)),
      m_dwContext(dwContext),
      m_dwError(dwError)
{
}

BOOL CInternetException::GetErrorMessage(LPSTR buffer, UINT maxLength, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (!buffer || maxLength == 0)
        return FALSE;
    // Longer messages are cut to maxLength - 1 characters and still terminated, and the result is
    // TRUE even then.
    std::snprintf(buffer, maxLength, "%s", m_message.c_str());
    return TRUE;
}

// ---------------------------------------------------------------------------

CInternetFile::CInternetFile(HINTERNET hFile, LPCSTR url, DWORD_PTR context)
    : m_hFile(hFile), m_dwContext(context), m_url(url ? url : "")
{
}

CInternetFile::~CInternetFile() { Close(); }

// Takes bytes that ReadString left over first, then asks the network once for the rest. With 10
// bytes buffered and a count of 100, it copies 10 and requests 90 behind them. The result may be
// less than count, so callers should go by the returned number.
UINT CInternetFile::Read(void* buffer, UINT count)
{
    // No WinInet call has failed at this point, so the code is given explicitly instead of taken
    // from the last error.
    if (!m_hFile)
        throw CInternetException(ERROR_INVALID_HANDLE, m_dwContext);
    UINT given = 0;
    if (!m_readAhead.empty()) {
        given = static_cast<UINT>(std::min<size_t>(count, m_readAhead.size()));
        std::memcpy(buffer, m_readAhead.data(), given);
        m_readAhead.erase(0, given);
    }
    DWORD read = 0;
    if (given < count && !::InternetReadFile(m_hFile, static_cast<char*>(buffer) + given, count - given, &read))
        ThrowLastError(m_dwContext);
    m_position += given + read;
    return given + static_cast<UINT>(read);
}

// Collects text up to the next newline, refilling the read-ahead in blocks of up to 1024 bytes, so
// a line may span several blocks. From "ab\r\ncd" it returns "ab", keeps "cd" for the next read
// and moves the position by 4, since line ends count too. An empty line returns TRUE with empty
// text; FALSE means the data has ended.
BOOL CInternetFile::ReadString(CString& line)
{
    std::string text;
    for (;;) {
        const size_t end = m_readAhead.find('\n');
        if (end != std::string::npos) {
            text += m_readAhead.substr(0, end);
            m_readAhead.erase(0, end + 1);
            m_position += end + 1;
            break;
        }
        // No newline is buffered, so all of it belongs to this line; the position moves now
        // because the bytes leave the buffer.
        text += m_readAhead;
        m_position += m_readAhead.size();
        m_readAhead.clear();
        char block[1024];
        DWORD read = 0;
        if (!::InternetReadFile(m_hFile, block, sizeof block, &read))
            ThrowLastError(m_dwContext);
        if (read == 0) {
            // At the end of the data, a last line without a newline still counts as a line. With
            // nothing collected, the caller's string stays as it was.
            if (text.empty())
                return FALSE;
            break;
        }
        m_readAhead.assign(block, read);
    }
    // Checked on the joined text rather than on a block, because "\r" and "\n" can arrive in
    // different blocks.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    line = text.c_str();
    return TRUE;
}

// Data for the server goes out through CHttpFile::SendRequest as its optional buffer, not through
// the file interface.
void CInternetFile::Write(const void*, UINT) { throw CNotSupportedException(); }

ULONGLONG CInternetFile::Seek(LONGLONG, UINT) { throw CNotSupportedException(); }

// Counts what is buffered plus what WinInet reports as available now, which can be less than the
// whole response. After Close it is 0.
ULONGLONG CInternetFile::GetLength() const
{
    DWORD available = 0;
    if (m_hFile && !::InternetQueryDataAvailable(m_hFile, &available, 0, 0))
        ThrowLastError(m_dwContext);
    return m_readAhead.size() + available;
}

void CInternetFile::Close()
{
    if (m_hFile)
        ::InternetCloseHandle(m_hFile);
    m_hFile = nullptr;
    // Dropped with the handle, so a closed file has no leftover bytes to count or hand out.
    m_readAhead.clear();
}

// ---------------------------------------------------------------------------

CHttpFile::CHttpFile(HINTERNET hFile, LPCSTR url, LPCSTR verb, LPCSTR object, DWORD_PTR context)
    : CInternetFile(hFile, url, context), m_verb(verb ? verb : "GET"), m_object(object ? object : "/")
{
}

BOOL CHttpFile::AddRequestHeaders(LPCSTR pstrHeaders, DWORD dwFlags, int dwHeadersLen)
{
    // A length of -1 turns into 0xFFFFFFFF here, which WinInet takes to mean that the header text
    // is null-terminated.
    return ::HttpAddRequestHeadersA(m_hFile, pstrHeaders, static_cast<DWORD>(dwHeadersLen), dwFlags);
}

BOOL CHttpFile::AddRequestHeaders(CString& str, DWORD dwFlags)
{
    return AddRequestHeaders(static_cast<LPCSTR>(str), dwFlags, str.GetLength());
}

BOOL CHttpFile::SendRequest(LPCSTR pstrHeaders, DWORD dwHeadersLen, LPVOID lpOptional, DWORD dwOptionalLen)
{
    if (!::HttpSendRequestA(m_hFile, pstrHeaders, dwHeadersLen, lpOptional, dwOptionalLen))
        ThrowLastError(m_dwContext);
    return TRUE;
}

// Tries a 256-byte buffer first and repeats the query only when that is too small. The failed call
// has by then stored the needed size in size, which sets the second buffer. Other errors, such as
// a missing header, return FALSE and leave str alone.
BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, CString& str, LPDWORD lpdwIndex) const
{
    DWORD size = 256;
    std::string buffer(size, '\0');
    if (!::HttpQueryInfoA(m_hFile, dwInfoLevel, buffer.data(), &size, lpdwIndex)) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return FALSE;
        buffer.assign(size, '\0');
        if (!::HttpQueryInfoA(m_hFile, dwInfoLevel, buffer.data(), &size, lpdwIndex))
            return FALSE;
    }
    // On success size is the text length without its terminator: "text/html" cuts the buffer from
    // 256 to 9 characters.
    buffer.resize(size);
    str = buffer.c_str();
    return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, DWORD& dwResult, LPDWORD lpdwIndex) const
{
    DWORD size = sizeof dwResult;
    // The flag makes WinInet convert the header to a number, so the header must hold one.
    return ::HttpQueryInfoA(m_hFile, dwInfoLevel | HTTP_QUERY_FLAG_NUMBER, &dwResult, &size, lpdwIndex);
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& dwStatusCode) const
{
    // A failed query therefore leaves 0, which is no HTTP status, instead of an old value.
    dwStatusCode = 0;
    return QueryInfo(HTTP_QUERY_STATUS_CODE, dwStatusCode);
}

// ---------------------------------------------------------------------------

CHttpConnection::CHttpConnection(HINTERNET hConnect, LPCSTR server, INTERNET_PORT port, BOOL secure, DWORD_PTR context)
    : m_hConnection(hConnect), m_server(server ? server : ""), m_port(port), m_secure(secure), m_dwContext(context)
{
}

CHttpConnection::~CHttpConnection() { Close(); }

CHttpFile* CHttpConnection::OpenRequest(int nVerb, LPCSTR pstrObjectName, LPCSTR pstrReferer, DWORD_PTR dwContext,
                                        LPCSTR* ppstrAcceptTypes, LPCSTR pstrVersion, DWORD dwFlags)
{
    return OpenRequest(VerbName(nVerb), pstrObjectName, pstrReferer, dwContext, ppstrAcceptTypes, pstrVersion, dwFlags);
}

CHttpFile* CHttpConnection::OpenRequest(LPCSTR pstrVerb, LPCSTR pstrObjectName, LPCSTR pstrReferer,
                                        DWORD_PTR dwContext, LPCSTR* ppstrAcceptTypes, LPCSTR pstrVersion,
                                        DWORD dwFlags)
{
    // The choice made when connecting holds for every request, so callers need not pass the flag
    // again.
    if (m_secure)
        dwFlags |= INTERNET_FLAG_SECURE;
    HINTERNET request = ::HttpOpenRequestA(m_hConnection, pstrVerb, pstrObjectName, pstrVersion, pstrReferer,
                                           ppstrAcceptTypes, dwFlags, dwContext);
    if (!request)
        ThrowLastError(dwContext);
    std::string url = m_secure ? "https://" : "http://";
    url += static_cast<LPCSTR>(m_server);
    // Port 0 is left out of the text; others are written even when they are the scheme's default,
    // such as 80 for http. The request is already open, so this URL only labels the file object.
    if (m_port) {
        url += ':';
        url += std::to_string(m_port);
    }
    url += pstrObjectName ? pstrObjectName : "/";
    return new CHttpFile(request, url.c_str(), pstrVerb, pstrObjectName, dwContext);  // the caller's
}

void CHttpConnection::Close()
{
    if (m_hConnection)
        ::InternetCloseHandle(m_hConnection);
    m_hConnection = nullptr;
}

// ---------------------------------------------------------------------------

CInternetSession::CInternetSession(LPCSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType, LPCSTR pstrProxyName,
                                   LPCSTR pstrProxyBypass, DWORD dwFlags)
    : m_hSession(::InternetOpenA(pstrAgent, dwAccessType, pstrProxyName, pstrProxyBypass, dwFlags)),
      m_dwContext(dwContext)
{
}

CInternetSession::~CInternetSession() { Close(); }

CStdioFile* CInternetSession::OpenURL(LPCSTR pstrURL, DWORD_PTR dwContext, DWORD dwFlags, LPCSTR pstrHeaders,
                                      DWORD dwHeadersLength)
{
    // This connects and sends in one step, so the returned file can be read without SendRequest.
    HINTERNET file = ::InternetOpenUrlA(m_hSession, pstrURL, pstrHeaders, dwHeadersLength, dwFlags, dwContext);
    if (!file)
        ThrowLastError(dwContext);
    CString server;
    CString object;
    DWORD service = 0;
    INTERNET_PORT port = 0;
    // Only object is used from the result. The return value is ignored because the open has
    // already succeeded; object stays empty if parsing stops early.
    AfxParseURL(pstrURL, service, server, object, port);
    return new CHttpFile(file, pstrURL, "GET", object, dwContext);  // the caller's
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCSTR pstrServer, INTERNET_PORT nPort, LPCSTR pstrUserName,
                                                     LPCSTR pstrPassword)
{
    // Passes no flags, so this form makes a connection that is not secure; use the overload with
    // flags for INTERNET_FLAG_SECURE.
    return GetHttpConnection(pstrServer, 0, nPort, pstrUserName, pstrPassword);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCSTR pstrServer, DWORD dwFlags, INTERNET_PORT nPort,
                                                     LPCSTR pstrUserName, LPCSTR pstrPassword)
{
    HINTERNET connection = ::InternetConnectA(m_hSession, pstrServer, nPort, pstrUserName, pstrPassword,
                                              INTERNET_SERVICE_HTTP, dwFlags, m_dwContext);
    if (!connection)
        ThrowLastError(m_dwContext);
    // The secure bit is kept in the connection because OpenRequest needs it for the request flags
    // and the URL scheme.
    return new CHttpConnection(connection, pstrServer, nPort, (dwFlags & INTERNET_FLAG_SECURE) != 0, m_dwContext);
}

BOOL CInternetSession::SetOption(DWORD dwOption, DWORD dwValue, DWORD)
{
    // Hands over the address of the parameter with the size of a DWORD, so it suits only options
    // whose value is a DWORD. The third argument is ignored.
    return ::InternetSetOptionA(m_hSession, dwOption, &dwValue, sizeof dwValue);
}

void CInternetSession::Close()
{
    if (m_hSession)
        ::InternetCloseHandle(m_hSession);
    m_hSession = nullptr;
}
