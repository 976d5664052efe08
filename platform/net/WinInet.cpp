// The handle functions of WinInet.h over HttpTransfer.

#include "platform/net/WinInet.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "platform/net/detail/HttpTransfer.h"

namespace {

using tidemark::net::detail::HttpRequest;
using tidemark::net::detail::HttpTransfer;
using tidemark::net::detail::ProxySettings;

// Implements blocking HTTP sessions, connections and requests behind opaque handles, leaving the
// network work to HttpTransfer. One table for the whole process, guarded by a mutex, maps handle
// numbers to shared objects, and the entry points look their object up there and check its kind. A
// caller goes from session to connection to request to send, or straight from session to a sent
// request with InternetOpenUrlA; status, headers and body are given out only after a successful
// send. Timeouts are copied down when a child is opened, so they must be set on the parent first.
// Failures return NULL or FALSE and leave the reason in the thread's last error.
struct Timeouts {
    int connectMs = 60000;
    int receiveMs = 60000;
};

// Shared by the connections and requests opened from it, which read agent and proxy here. Closing
// the session's handle therefore does not pull these settings from under them.
struct Session {
    std::string agent;
    DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
    ProxySettings proxy;  // for INTERNET_OPEN_TYPE_PROXY
    Timeouts timeouts;
};

// Holds no socket: it only remembers where later requests go.
struct Connection {
    std::shared_ptr<Session> session;
    std::string server;
    // 0 means the scheme's default, which is settled in HttpOpenRequestA because only the request
    // says whether it is secure.
    INTERNET_PORT port = 0;
    // A copy taken at connect time; later changes to the session's timeouts do not reach it.
    Timeouts timeouts;
};

struct Request {
    std::shared_ptr<Session> session;
    HttpRequest request;
    HttpTransfer transfer;
    // True only after the latest send succeeded; HttpQueryInfoA and InternetReadFile refuse to
    // answer while it is false.
    bool sent = false;
};

using Handle = std::variant<std::shared_ptr<Session>, std::shared_ptr<Connection>, std::shared_ptr<Request>>;

// Handles are numbers of our own, never addresses: a closed or made-up
// handle is recognised as such.
struct HandleTable {
    std::mutex lock;
    std::map<uintptr_t, Handle> live;
    // Starts above zero so that no handle looks like the NULL that reports failure.
    uintptr_t next = 0x1000;
};

// The table is allocated once and not freed, so handles can still be closed by destructors that
// run while the program exits. The static's initialisation is itself thread-safe.
HandleTable& Table()
{
    static auto* table = new HandleTable;
    return *table;
}

// Numbers run 0x1000, 0x1004, 0x1008 and are not handed out again after a close, so a stale handle
// is not mistaken for a newer object.
HINTERNET Add(Handle handle)
{
    HandleTable& t = Table();
    std::lock_guard guard(t.lock);
    const uintptr_t id = t.next;
    t.next += 4;
    t.live.emplace(id, std::move(handle));
    return reinterpret_cast<HINTERNET>(id);
}

// Returns a shared pointer copied under the lock. The caller then works without the lock, and the
// object survives even if another thread closes the handle meanwhile. Null comes with the last
// error already set, so callers just return.
template <typename T>
std::shared_ptr<T> Find(HINTERNET handle)
{
    HandleTable& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.live.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.live.end()) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The variant remembers what kind was stored, so a session handle passed where a request is
    // needed gets the wrong-type error instead of a bad cast.
    if (auto* object = std::get_if<std::shared_ptr<T>>(&it->second))
        return *object;
    ::SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
}

// Turns a pointer and length into a string: null gives an empty one, and length 0 or -1 means the
// text is terminated.
std::string Text(LPCSTR text, DWORD length)
{
    if (!text)
        return {};
    if (length == 0 || length == static_cast<DWORD>(-1))
        return text;
    // The length is an upper bound: a terminator found earlier ends the text, so it never gets
    // into a header.
    return std::string(text, strnlen(text, length));
}

// "Name: value" lines into the request, by the modifiers' rule.
void AddHeaders(HttpRequest& request, const std::string& lines, DWORD modifiers)
{
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        std::string line = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Moves on before the line is examined, so the continue statements below cannot loop
        // forever. For "Host: a", CR, LF, "X: 1" the LF is at 8, the line is taken from 0 to 7 and
        // the next starts at 9. A last line without LF sets start to the size and ends the loop.
        start = end == std::string::npos ? lines.size() : end + 1;
        // The split is at LF alone, so the CR of a CR LF pair is still at the end here.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        const size_t colon = line.find(':');
        // Lines without a colon or without a name are skipped silently, including blank ones; the
        // rest are still added.
        if (colon == std::string::npos || colon == 0)
            continue;
        std::string name = line.substr(0, colon);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        const size_t valueStart = line.find_first_not_of(' ', colon + 1);
        // "X:" with nothing after the colon is kept as a header with an empty value.
        const std::string value = valueStart == std::string::npos ? std::string() : line.substr(valueStart);
        // Header names are compared without regard to case, as HTTP defines them.
        auto same = [&](const auto& h) { return strcasecmp(h.first.c_str(), name.c_str()) == 0; };
        auto it = std::find_if(request.headers.begin(), request.headers.end(), same);
        if (it != request.headers.end()) {
            // Tested before REPLACE, so with both flags set the header already there stays.
            if (modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW)
                continue;
            if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
                // Changes the first match only; further headers of the same name are left alone.
                it->second = value;
                continue;
            }
        }
        // Reached when the name is new, whatever the flags, or when neither flag above is set. In
        // that case a second header of the same name is sent beside the first.
        request.headers.emplace_back(name, value);
    }
}

// Picks the proxy for one address by the session's access type. It is called at each send, so the
// system settings are asked for then and not fixed when the session opens.
tidemark::net::detail::Proxy ProxyFor(const Session& session, const tidemark::net::detail::Url& url)
{
    switch (session.accessType) {
    case INTERNET_OPEN_TYPE_DIRECT:
        return {};
    case INTERNET_OPEN_TYPE_PROXY:
        // ChooseProxy is found through the namespace of its ProxySettings argument, which is why
        // it needs no qualification.
        return ChooseProxy(session.proxy, url.scheme, url.host);
    default:
        return ChooseProxy(tidemark::net::detail::SystemProxySettings(), url.scheme, url.host);
    }
}

// Lets a caller set the error and return FALSE in one statement.
BOOL Fail(DWORD error)
{
    ::SetLastError(error);
    return FALSE;
}

}  // namespace

HINTERNET InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR lpszProxyBypass, DWORD)
{
    auto session = std::make_shared<Session>();
    session->agent = lpszAgent ? lpszAgent : "";
    session->accessType = dwAccessType;
    // The proxy texts are kept for this type only; ProxyFor does not look at them for the others.
    if (dwAccessType == INTERNET_OPEN_TYPE_PROXY) {
        session->proxy.servers = lpszProxy ? lpszProxy : "";
        session->proxy.bypass = lpszProxyBypass ? lpszProxyBypass : "";
    }
    return Add(session);
}

// Only records the target. Nothing is sent, so an unreachable server shows up first in
// HttpSendRequestA.
HINTERNET InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort, LPCSTR, LPCSTR,
                           DWORD dwService, DWORD, DWORD_PTR)
{
    auto session = Find<Session>(hInternet);
    if (!session)
        return nullptr;
    if (dwService != INTERNET_SERVICE_HTTP || !lpszServerName || !*lpszServerName) {
        ::SetLastError(dwService != INTERNET_SERVICE_HTTP ? ERROR_INTERNET_UNRECOGNIZED_SCHEME : ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto connection = std::make_shared<Connection>();
    connection->session = session;
    connection->server = lpszServerName;
    connection->port = nServerPort;
    connection->timeouts = session->timeouts;
    return Add(connection);
}

// Builds the request from the connection without sending it. Server, port and object are joined
// into one address and parsed by the same ParseHttpUrl that InternetOpenUrlA uses, so both routes
// give the transfer the same kind of Url.
HINTERNET HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR, LPCSTR lpszReferrer,
                           LPCSTR*, DWORD dwFlags, DWORD_PTR)
{
    auto connection = Find<Connection>(hConnect);
    if (!connection)
        return nullptr;
    const bool secure = (dwFlags & INTERNET_FLAG_SECURE) != 0;
    // Never empty after this line, which the front() call below relies on.
    std::string object = lpszObjectName && *lpszObjectName ? lpszObjectName : "/";
    if (object.front() != '/')
        object.insert(object.begin(), '/');
    // With port 0 and INTERNET_FLAG_SECURE this is 443, without the flag 80; a port given to
    // InternetConnectA, such as 8080, wins over both.
    const INTERNET_PORT port = connection->port ? connection->port
                                                : static_cast<INTERNET_PORT>(secure ? INTERNET_DEFAULT_HTTPS_PORT
                                                                                    : INTERNET_DEFAULT_HTTP_PORT);
    tidemark::net::detail::Url url;
    const std::string address = std::string(secure ? "https" : "http") + "://" + connection->server + ":" +
                                std::to_string(port) + object;
    if (!tidemark::net::detail::ParseHttpUrl(address, url)) {
        ::SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto request = std::make_shared<Request>();
    request->session = connection->session;
    request->request.url = url;
    request->request.verb = lpszVerb && *lpszVerb ? lpszVerb : "GET";
    request->request.followRedirects = (dwFlags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    // Copied now, so later timeout changes on the connection do not reach this request; they have
    // to be set on the request's own handle.
    request->request.connectTimeoutMs = connection->timeouts.connectMs;
    request->request.receiveTimeoutMs = connection->timeouts.receiveMs;
    request->request.agent = connection->session->agent;
    if (lpszReferrer && *lpszReferrer)
        request->request.headers.emplace_back("Referer", lpszReferrer);
    return Add(request);
}

BOOL HttpAddRequestHeadersA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, DWORD dwModifiers)
{
    auto request = Find<Request>(hRequest);
    if (!request)
        return FALSE;
    AddHeaders(request->request, Text(lpszHeaders, dwHeadersLength), dwModifiers);
    return TRUE;
}

BOOL HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                      DWORD dwOptionalLength)
{
    auto request = Find<Request>(hRequest);
    if (!request)
        return FALSE;
    // HTTP_ADDREQ_FLAG_ADD makes AddHeaders append without replacing, so headers set earlier stay.
    AddHeaders(request->request, Text(lpszHeaders, dwHeadersLength), HTTP_ADDREQ_FLAG_ADD);
    // Without a body argument the request's body is left as it was. assign takes the length, so
    // zero bytes inside the data are kept.
    if (lpOptional && dwOptionalLength)
        request->request.body.assign(static_cast<const char*>(lpOptional), dwOptionalLength);
    request->request.proxy = ProxyFor(*request->session, request->request.url);
    const DWORD error = request->transfer.Send(request->request);
    // Set from the result each time, so a failed send also closes off the answer of an earlier
    // one.
    request->sent = error == 0;
    return error ? Fail(error) : TRUE;
}

// Opens and sends in one step. The handle is made only after the send succeeded, so on failure
// there is nothing for the caller to close and the request is freed on return.
HINTERNET InternetOpenUrlA(HINTERNET hInternet, LPCSTR lpszUrl, LPCSTR lpszHeaders, DWORD dwHeadersLength,
                           DWORD dwFlags, DWORD_PTR)
{
    auto session = Find<Session>(hInternet);
    if (!session)
        return nullptr;
    tidemark::net::detail::Url url;
    if (!lpszUrl || !tidemark::net::detail::ParseHttpUrl(lpszUrl, url)) {
        const std::string text = lpszUrl ? lpszUrl : "";
        const size_t colon = text.find("://");
        ::SetLastError(colon != std::string::npos && text.rfind("http", 0) != 0 ? ERROR_INTERNET_UNRECOGNIZED_SCHEME
                                                                               : ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto request = std::make_shared<Request>();
    request->session = session;
    request->request.url = url;
    request->request.followRedirects = (dwFlags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    request->request.connectTimeoutMs = session->timeouts.connectMs;
    request->request.receiveTimeoutMs = session->timeouts.receiveMs;
    request->request.agent = session->agent;
    AddHeaders(request->request, Text(lpszHeaders, dwHeadersLength), HTTP_ADDREQ_FLAG_ADD);
    request->request.proxy = ProxyFor(*session, url);
    if (const DWORD error = request->transfer.Send(request->request)) {
        ::SetLastError(error);
        return nullptr;
    }
    request->sent = true;
    return Add(request);
}

// Every level first produces a text in value; the flag then decides whether it goes out as that
// text or as a number. The caller's index is touched only on success.
BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength, LPDWORD lpdwIndex)
{
    auto request = Find<Request>(hRequest);
    if (!request)
        return FALSE;
    if (!lpdwBufferLength)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!request->sent)
        return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
    const HttpTransfer& t = request->transfer;
    // The low 16 bits name the item and the bits above are flags: 0x20000013 is level 19, the
    // status code, with HTTP_QUERY_FLAG_NUMBER.
    const DWORD level = dwInfoLevel & 0xFFFFu;
    const size_t index = lpdwIndex ? *lpdwIndex : 0;
    std::string value;
    bool found = true;
    switch (level) {
    case HTTP_QUERY_STATUS_CODE: value = std::to_string(t.status()); break;
    case HTTP_QUERY_STATUS_TEXT: value = t.statusText(); break;
    case HTTP_QUERY_RAW_HEADERS_CRLF: value = t.rawHeaders(); break;
    case HTTP_QUERY_CONTENT_LENGTH: found = t.header("Content-Length", index, value); break;
    case HTTP_QUERY_CONTENT_TYPE: found = t.header("Content-Type", index, value); break;
    case HTTP_QUERY_LOCATION: found = t.header("Location", index, value); break;
    // The value overwrites the name, so the name must be written again before the next call. When
    // the buffer is too small it is left untouched and can be copied to a larger one.
    case HTTP_QUERY_CUSTOM:
        // The header's name comes in the buffer.
        found = lpBuffer && t.header(static_cast<const char*>(lpBuffer), index, value);
        break;
    default: return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
    }
    if (!found)
        return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
    if (dwInfoLevel & HTTP_QUERY_FLAG_NUMBER) {
        if (*lpdwBufferLength < sizeof(DWORD)) {
            *lpdwBufferLength = sizeof(DWORD);
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        // Reads decimal digits up to the first other character; text that does not start with a
        // number gives 0.
        const DWORD number = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
        std::memcpy(lpBuffer, &number, sizeof number);
        *lpdwBufferLength = sizeof number;
    } else {
        // The size asked for counts the terminator, the length given on success does not: "200"
        // needs 4 bytes and reports 3. A null buffer with length 0 is thus a way to ask for the
        // size.
        if (!lpBuffer || *lpdwBufferLength < value.size() + 1) {
            *lpdwBufferLength = static_cast<DWORD>(value.size() + 1);
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(lpBuffer, value.c_str(), value.size() + 1);
        *lpdwBufferLength = static_cast<DWORD>(value.size());
    }
    // Moves the index on so that repeated calls step through headers of the same name. A call that
    // failed for lack of space has already returned, so the retry gets the same header.
    if (lpdwIndex && level != HTTP_QUERY_STATUS_CODE && level != HTTP_QUERY_STATUS_TEXT &&
        level != HTTP_QUERY_RAW_HEADERS_CRLF)
        ++*lpdwIndex;
    return TRUE;
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead)
{
    // Cleared before any check, so the count is 0 on the early failures too.
    if (lpdwNumberOfBytesRead)
        *lpdwNumberOfBytesRead = 0;
    auto request = Find<Request>(hFile);
    if (!request)
        return FALSE;
    if (!lpBuffer || !lpdwNumberOfBytesRead)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!request->sent)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    // Fills the buffer as far as the body goes, as the blocking read does.
    DWORD total = 0;
    // One transfer read may bring less than was asked. For a 3000-byte body and a 4096-byte
    // buffer, reads of 1500, 1500 and 0 give a total of 3000; the next call then returns TRUE with
    // 0. Asking for 0 bytes gives that same result without reading.
    while (total < dwNumberOfBytesToRead) {
        DWORD got = 0;
        // On an error the count still tells how many bytes reached the buffer before it.
        if (const DWORD error =
                request->transfer.Read(static_cast<char*>(lpBuffer) + total, dwNumberOfBytesToRead - total, got)) {
            *lpdwNumberOfBytesRead = total;
            return Fail(error);
        }
        if (got == 0)
            break;
        total += got;
    }
    *lpdwNumberOfBytesRead = total;
    return TRUE;
}

// HttpTransfer::Available writes the count straight into the caller's variable; its nonzero result
// becomes FALSE with that error.
BOOL InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD, DWORD_PTR)
{
    auto request = Find<Request>(hFile);
    if (!request)
        return FALSE;
    if (!lpdwNumberOfBytesAvailable)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD error = request->transfer.Available(*lpdwNumberOfBytesAvailable);
    return error ? Fail(error) : TRUE;
}

BOOL InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength)
{
    if (dwOption != INTERNET_OPTION_CONNECT_TIMEOUT && dwOption != INTERNET_OPTION_RECEIVE_TIMEOUT &&
        dwOption != INTERNET_OPTION_SEND_TIMEOUT)
        return Fail(ERROR_INTERNET_INVALID_OPTION);
    if (!lpBuffer || dwBufferLength < sizeof(DWORD))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    DWORD ms = 0;
    std::memcpy(&ms, lpBuffer, sizeof ms);
    // 0 and values too large for an int become the largest int, about 24.8 days: 5000 stays 5000,
    // 0xFFFFFFFF becomes 2147483647.
    const int value = ms == 0 || ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(ms);
    // The send and receive options share receiveMs, so whichever is set last holds.
    auto apply = [&](Timeouts& t) {
        if (dwOption == INTERNET_OPTION_CONNECT_TIMEOUT)
            t.connectMs = value;
        else
            t.receiveMs = value;
    };
    // Looks the handle up directly because Find accepts one kind only, while here a session, a
    // connection or a request will do. The lock is held until the change is made.
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    auto it = table.live.find(reinterpret_cast<uintptr_t>(hInternet));
    if (it == table.live.end())
        return Fail(ERROR_INVALID_HANDLE);
    if (auto* session = std::get_if<std::shared_ptr<Session>>(&it->second))
        apply((*session)->timeouts);
    else if (auto* connection = std::get_if<std::shared_ptr<Connection>>(&it->second))
        apply((*connection)->timeouts);
    else if (auto* request = std::get_if<std::shared_ptr<Request>>(&it->second)) {
        // A request keeps its timeouts inside HttpRequest, so they are packed into a Timeouts,
        // changed and written back. The initialiser depends on the order of the fields in
        // Timeouts.
        Timeouts t{(*request)->request.connectTimeoutMs, (*request)->request.receiveTimeoutMs};
        apply(t);
        (*request)->request.connectTimeoutMs = t.connectMs;
        (*request)->request.receiveTimeoutMs = t.receiveMs;
    }
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET hInternet)
{
    // Declared outside the block so that it is destroyed after the guard has released the lock. It
    // drops the table's reference only: a session still used by its connections or requests, or an
    // object in use by a running call, lives until they let go.
    Handle gone;
    {
        HandleTable& t = Table();
        std::lock_guard guard(t.lock);
        auto it = t.live.find(reinterpret_cast<uintptr_t>(hInternet));
        // A second close of the same handle ends here, since its number was erased and is not
        // given out again.
        if (it == t.live.end())
            return Fail(ERROR_INVALID_HANDLE);
        gone = std::move(it->second);  // closed outside the lock: a socket may take a moment
        t.live.erase(it);
    }
    return TRUE;
}
