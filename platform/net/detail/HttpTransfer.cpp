/*
 * Carries out one HTTP request over a socket it opens itself, and works out which proxy, if any, a
 * host should be reached through. Send drives everything: each hop is an Exchange, which connects,
 * writes the request, reads the answer's head and settles how the body is delimited. Read then
 * hands out the body, drawing on m_buffer, which Fill tops up from the socket. Head lines, chunk
 * sizes and body bytes all pass through that one buffer, so whatever arrives behind the head is
 * kept for Read. Send must succeed before Read or Available has a body to give.
 */
#include "platform/net/detail/HttpTransfer.h"

#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/base/CompanionLibrary.h"
#include "platform/base/Registry.h"
#include "platform/net/WinInet.h"
#include "platform/net/detail/Socket.h"

namespace tidemark::net::detail {
namespace {

// The cast through unsigned char matters: std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A header's name: one token (letters, digits and the few marks RFC 9110
// allows), nothing around it.
bool IsHeaderName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const unsigned char c : name)
        if (!std::isalnum(c) && std::string("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string::npos)
            return false;
    return true;
}

std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    // begin was found, so a last non-blank exists too and the length is at least 1.
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Pieces separated by any of the separators, blanks trimmed, empty ones dropped.
std::vector<std::string> Split(const std::string& text, const char* separators)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // start may equal the size after a trailing separator; that last piece is empty and dropped,
    // so "a; b;" gives "a" and "b".
    while (start <= text.size()) {
        const size_t end = text.find_first_of(separators, start);
        const std::string piece = Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!piece.empty())
            pieces.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

// "*" stands for any run of characters; case does not count.
bool WildcardMatch(const std::string& pattern, const std::string& text)
{
    // star remembers the last "*" passed and mark the text position where its run currently ends.
    // On a mismatch the run grows by one character and matching resumes just behind the star, so
    // no recursion is needed. "*.lan" against "a.lan.lan" first matches the inner ".lan", runs out
    // of pattern, and backtracks until the star covers "a.lan".
    size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || std::tolower(static_cast<unsigned char>(pattern[p])) ==
                                                             std::tolower(static_cast<unsigned char>(text[t])))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up; only stars, which may stand for nothing, can remain in the pattern for
    // a match.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool Bypassed(const std::string& bypass, const std::string& host)
{
    for (const std::string& entry : Split(bypass, "; \t")) {
        if (Lower(entry) == "<local>") {
            // "<local>" means a plain name such as "intranet". The colon test keeps IPv6
            // addresses, which need not contain a dot, from counting as local.
            if (host.find('.') == std::string::npos && host.find(':') == std::string::npos)
                return true;
        } else if (WildcardMatch(entry, host)) {
            return true;
        }
    }
    return false;
}

bool HostPort(std::string entry, uint16_t defaultPort, std::string& host, uint16_t& port)
{
    const size_t scheme = entry.find("://");
    if (scheme != std::string::npos)
        entry = entry.substr(scheme + 3);
    while (!entry.empty() && entry.back() == '/')
        entry.pop_back();
    const size_t colon = entry.rfind(':');
    host = colon == std::string::npos ? entry : entry.substr(0, colon);
    port = defaultPort;
    if (colon != std::string::npos) {
        char* end = nullptr;
        const long value = std::strtol(entry.c_str() + colon + 1, &end, 10);
        if (!end || *end != '\0' || value <= 0 || value > 65535)
            return false;
        port = static_cast<uint16_t>(value);
    }
    return !host.empty();
}

// The host as it goes into a Host line or an absolute URL. The scheme's usual port is left out,
// and a host with colons gets brackets so that its own colons are not taken for the port's: "::1"
// on 8080 becomes "[::1]:8080".
std::string Authority(const Url& url)
{
    const bool standard = (url.scheme == "http" && url.port == 80) || (url.scheme == "https" && url.port == 443);
    const std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    return standard ? host : host + ":" + std::to_string(url.port);
}

// Lets Exchange skip a default header when the caller supplies its own, so the name is not sent
// twice.
bool HasHeader(const std::vector<std::pair<std::string, std::string>>& headers, const std::string& name)
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return Lower(h.first) == Lower(name); });
}

}  // namespace

ProxySettings SystemProxySettings()
{
    ProxySettings settings;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                        KEY_READ, &key) != 0)
        return settings;
    DWORD enabled = 0;
    DWORD size = sizeof enabled;
    DWORD type = 0;
    // A missing or zero ProxyEnable leaves both lists empty, which ChooseProxy takes as a direct
    // connection.
    if (::RegQueryValueExA(key, "ProxyEnable", nullptr, &type, reinterpret_cast<LPBYTE>(&enabled), &size) == 0 &&
        enabled != 0) {
        // Asks for the size first, then for the data. A value that is missing, empty or unreadable
        // becomes an empty string.
        auto text = [&](const char* name) {
            DWORD bytes = 0;
            if (::RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &bytes) != 0 || bytes == 0)
                return std::string();
            std::string value(bytes, '\0');
            if (::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(value.data()), &bytes) != 0)
                return std::string();
            // The size reported can include the terminating zero; cutting at the first zero keeps
            // it out of the string.
            value.resize(std::strlen(value.c_str()));
            return value;
        };
        settings.servers = text("ProxyServer");
        settings.bypass = text("ProxyOverride");
    }
    ::RegCloseKey(key);
    return settings;
}

// Kind stays None, meaning direct, when there are no entries, the host is bypassed, nothing fits
// the scheme or the chosen entry does not parse. With "http=a:80;https=b:81" an https request gets
// b on 81. The scheme must come in lower case, as only the entry's side is lowered.
Proxy ChooseProxy(const ProxySettings& settings, const std::string& scheme, const std::string& host)
{
    Proxy proxy;
    const std::vector<std::string> entries = Split(settings.servers, "; \t");
    if (entries.empty() || Bypassed(settings.bypass, host))
        return proxy;
    std::string chosen;
    Proxy::Kind kind = Proxy::Kind::Http;
    // A single entry with a "=" is not for every protocol: "https=b:81" alone leaves http direct,
    // so it goes through the loop below.
    if (entries.size() == 1 && entries.front().find('=') == std::string::npos) {
        chosen = entries.front();  // one proxy for every protocol
    } else {
        std::string socks;
        for (const std::string& entry : entries) {
            const size_t equals = entry.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string protocol = Lower(Trim(entry.substr(0, equals)));
            if (protocol == scheme && chosen.empty())
                chosen = Trim(entry.substr(equals + 1));
            else if (protocol == "socks" && socks.empty())
                socks = Trim(entry.substr(equals + 1));
        }
        // SOCKS is the fallback only when no entry names the scheme, wherever it stands in the
        // list. Its port defaults to 1080 rather than 80.
        if (chosen.empty() && !socks.empty()) {
            chosen = socks;
            kind = Proxy::Kind::Socks;
        }
    }
    if (!chosen.empty() && HostPort(chosen, kind == Proxy::Kind::Socks ? 1080 : 80, proxy.host, proxy.port))
        proxy.kind = kind;
    return proxy;
}

bool ParseHttpUrl(const std::string& text, Url& url)
{
    // Characters a URL may not carry as they stand (the information
    // requests' letters hold "<" and ">") are sent escaped, as the platform
    // does; anything that still is no URL is refused.
    const QUrl parsed(QString::fromStdString(Trim(text)), QUrl::TolerantMode);
    if (!parsed.isValid())
        return false;
    url.scheme = Lower(parsed.scheme().toStdString());
    if (url.scheme != "http" && url.scheme != "https")
        return false;
    url.host = parsed.host(QUrl::EncodeUnicode).toStdString();
    if (url.host.empty())
        return false;
    const int port = parsed.port(url.scheme == "https" ? 443 : 80);
    if (port <= 0 || port > 65535)
        return false;
    url.port = static_cast<uint16_t>(port);
    url.object = parsed.path(QUrl::FullyEncoded).toStdString();
    if (url.object.empty())
        url.object = "/";
    if (parsed.hasQuery())
        url.object += "?" + parsed.query(QUrl::FullyEncoded).toStdString();
    return true;
}

std::unique_ptr<Socket> OpenSocket(bool encrypted, const Proxy& proxy)
{
    // Looked up once per process and kept, a failed lookup included: later calls then give null
    // without trying again.
    static const auto create = reinterpret_cast<SocketEntry>(
        tidemark::base::CompanionEntry(kSocketLibraryFile, kSocketLibraryEntry));
    return std::unique_ptr<Socket>(create ? create(encrypted, &proxy) : nullptr);
}

// Constructor and destructor are defined here because the header only declares Socket, and
// destroying the unique_ptr needs the complete type.
HttpTransfer::HttpTransfer() = default;
HttpTransfer::~HttpTransfer() = default;

bool HttpTransfer::header(const std::string& name, size_t index, std::string& value) const
{
    const std::string wanted = Lower(name);
    for (const auto& [key, text] : m_headers)
        if (Lower(key) == wanted && index-- == 0) {
            value = text;
            return true;
        }
    return false;
}

std::string HttpTransfer::rawHeaders() const
{
    // Rebuilt from the parsed parts, not the bytes received: the version is fixed and the blanks
    // around values are already trimmed.
    std::string raw = "HTTP/1.1 " + std::to_string(m_status) + " " + m_statusText + "\r\n";
    for (const auto& [key, text] : m_headers)
        raw += key + ": " + text + "\r\n";
    return raw + "\r\n";
}

// Works on its own copy of the request, because each redirection rewrites the URL and perhaps the
// verb and body. A redirect status without a Location, or with following turned off, is handed to
// the caller as a normal answer.
DWORD HttpTransfer::Send(HttpRequest request)
{
    // One first exchange plus at most ten redirections; if the eleventh answer redirects as well,
    // the result is an error.
    for (int hops = 0; hops <= 10; ++hops) {
        const DWORD error = Exchange(request);
        if (error)
            return error;
        std::string location;
        const bool redirected = m_status == 301 || m_status == 302 || m_status == 303 || m_status == 307 || m_status == 308;
        if (!request.followRedirects || !redirected || !header("Location", 0, location))
            return 0;
        const QUrl next = QUrl(QString::fromStdString(
                                   request.url.scheme + "://" + Authority(request.url) + request.url.object))
                              .resolved(QUrl(QString::fromStdString(location)));
        Url target;
        if (!ParseHttpUrl(next.toString(QUrl::FullyEncoded).toStdString(), target))
            return ERROR_HTTP_REDIRECT_FAILED;
        // These cases repeat the request as a GET without its body; 307 and 308 keep both verb and
        // body.
        if (m_status == 303 || ((m_status == 301 || m_status == 302) && request.verb == "POST")) {
            request.verb = "GET";
            request.body.clear();
        }
        request.url = target;
    }
    return ERROR_HTTP_REDIRECT_FAILED;
}

// Takes one of three routes. Plain http, or https without an HTTP proxy, connects to the target
// itself, with SOCKS handled inside the socket. Plain http through an HTTP proxy connects to the
// proxy and stops there. For https through an HTTP proxy, a tunnel is requested before encryption
// starts.
DWORD HttpTransfer::Connect(const HttpRequest& request)
{
    const bool secure = request.url.scheme == "https";
    const bool viaHttpProxy = request.proxy.kind == Proxy::Kind::Http;
    m_socket = OpenSocket(secure, request.proxy);
    if (!m_socket)
        return ERROR_INTERNET_INTERNAL_ERROR;
    const std::string& host = viaHttpProxy ? request.proxy.host : request.url.host;
    const uint16_t port = viaHttpProxy ? request.proxy.port : request.url.port;
    if (secure && !viaHttpProxy)
        return m_socket->ConnectEncrypted(host, port, request.connectTimeoutMs);
    if (DWORD error = m_socket->Connect(host, port, request.connectTimeoutMs))
        return error;
    if (secure) {
        // Through an HTTP proxy: a tunnel first, then the encryption inside it.
        const std::string target = request.url.host + ":" + std::to_string(request.url.port);
        m_socket->Write("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
        std::string line;
        if (DWORD error = ReadLine(line))
            return error;
        if (line.rfind("HTTP/", 0) != 0 || line.find(" 200") == std::string::npos)
            return ERROR_INTERNET_CANNOT_CONNECT;
        // The rest of the proxy's head must be consumed here; left in m_buffer, it would be read
        // as the beginning of the server's answer.
        while (!line.empty())
            if (DWORD error = ReadLine(line))
                return error;
        return m_socket->StartEncryption(request.connectTimeoutMs);
    }
    return 0;
}

DWORD HttpTransfer::Exchange(const HttpRequest& request)
{
    // Everything from an earlier hop goes first. m_done starts true so that Read reports no body
    // if this exchange fails before the head is complete, and the receive timeout must be set
    // before Connect, whose tunnel already uses ReadLine.
    m_socket.reset();
    m_buffer.clear();
    m_headers.clear();
    m_status = 0;
    m_statusText.clear();
    m_done = true;
    m_url = request.url;
    m_receiveTimeoutMs = request.receiveTimeoutMs;
    if (DWORD error = Connect(request))
        return error;

    // An HTTP proxy needs the full URL to know where to forward a plain request. Inside a tunnel,
    // or without such a proxy, the server gets just path and query.
    const bool absolute = request.proxy.kind == Proxy::Kind::Http && request.url.scheme == "http";
    std::string text = request.verb + " " +
                       (absolute ? request.url.scheme + "://" + Authority(request.url) + request.url.object
                                 : request.url.object) +
                       " HTTP/1.1\r\n";
    if (!HasHeader(request.headers, "Host"))
        text += "Host: " + Authority(request.url) + "\r\n";
    if (!request.agent.empty() && !HasHeader(request.headers, "User-Agent"))
        text += "User-Agent: " + request.agent + "\r\n";
    for (const auto& [name, value] : request.headers)
        text += name + ": " + value + "\r\n";
    // A POST states its length even when the body is empty, so the server does not wait for one.
    if ((!request.body.empty() || request.verb == "POST") && !HasHeader(request.headers, "Content-Length"))
        text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    text += "Connection: close\r\n\r\n" + request.body;
    if (!m_socket->Write(text))
        return ERROR_INTERNET_CONNECTION_RESET;
    if (DWORD error = m_socket->Flush(request.receiveTimeoutMs))
        return error;

    // The answer's head; interim answers (100 Continue) are passed over.
    std::string line;
    do {
        if (DWORD error = ReadLine(line))
            return error == ERROR_INTERNET_CONNECTION_ABORTED ? ERROR_HTTP_INVALID_SERVER_RESPONSE : error;
        // The fixed positions assume "HTTP/1.1 200 OK": the blank at 8, the status from 9 and the
        // text from 13. Twelve characters are the least that hold a status.
        if (line.rfind("HTTP/", 0) != 0 || line.size() < 12 || line[8] != ' ')
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        m_status = std::atoi(line.c_str() + 9);
        m_statusText = line.size() > 13 ? line.substr(13) : std::string();
        // Cleared for each head, so headers of an interim answer do not mix with those of the
        // final one.
        m_headers.clear();
        for (;;) {
            if (DWORD error = ReadLine(line))
                return error == ERROR_INTERNET_CONNECTION_ABORTED ? ERROR_HTTP_INVALID_SERVER_RESPONSE : error;
            if (line.empty())
                break;
            // A line that is no "Name: value" makes the whole head suspect:
            // the answer is refused rather than read in part.
            const size_t colon = line.find(':');
            if (colon == std::string::npos || !IsHeaderName(line.substr(0, colon)))
                return ERROR_HTTP_INVALID_SERVER_RESPONSE;
            m_headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
        }
    } while (m_status >= 100 && m_status < 200);
    if (m_status < 200 || m_status > 999)
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;

    std::string value;
    m_done = false;
    m_left = 0;
    // The order decides: these answers have no body whatever their headers say, and chunked coding
    // wins over a Content-Length. Without either header the body runs until the server closes.
    if (request.verb == "HEAD" || m_status == 204 || m_status == 304) {
        m_framing = Framing::None;
    } else if (header("Transfer-Encoding", 0, value) && Lower(value).find("chunked") != std::string::npos) {
        m_framing = Framing::Chunked;
    } else if (header("Content-Length", 0, value)) {
        char* end = nullptr;
        const unsigned long long length = std::strtoull(value.c_str(), &end, 10);
        if (!end || *end != '\0')
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        m_framing = Framing::Length;
        m_left = length;
    } else {
        m_framing = Framing::UntilClose;
    }
    return 0;
}

// Appends to m_buffer, so bytes already held stay in front. Without a socket it reports the end of
// the stream.
DWORD HttpTransfer::Fill()
{
    if (!m_socket)
        return ERROR_INTERNET_CONNECTION_ABORTED;
    return m_socket->Receive(m_buffer, m_receiveTimeoutMs);
}

DWORD HttpTransfer::ReadLine(std::string& line)
{
    for (;;) {
        const size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            line = m_buffer.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_buffer.erase(0, end + 1);
            return 0;
        }
        // Bounds what is gathered while no line end turns up, so a peer that never sends one
        // cannot make the buffer grow without limit.
        if (m_buffer.size() > 64 * 1024)
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;  // no line is that long
        if (DWORD error = Fill())
            return error;
    }
}

// Called by Read when m_left is 0, before the first chunk and after each finished one. Parsing
// stops at the first character that is no hex digit, so "1A;x" gives 26 and drops the extension.
// Size 0 ends the body: the trailers are read and discarded.
DWORD HttpTransfer::NextChunk()
{
    std::string line;
    if (DWORD error = ReadLine(line))
        return error;
    if (line.empty())  // the end of the previous chunk's data
        if (DWORD error = ReadLine(line))
            return error;
    char* end = nullptr;
    m_left = std::strtoull(line.c_str(), &end, 16);
    if (end == line.c_str())
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    if (m_left == 0) {
        do {  // trailers up to the empty line
            if (DWORD error = ReadLine(line))
                return error;
        } while (!line.empty());
        m_done = true;
    }
    return 0;
}

// May give fewer bytes than asked, so callers repeat until read is 0. With 10 bytes left, 4
// buffered and a size of 8, it gives 4 and leaves m_left at 6.
DWORD HttpTransfer::Read(void* buffer, DWORD size, DWORD& read)
{
    read = 0;
    if (m_done || size == 0)
        return 0;
    uint64_t want = size;
    switch (m_framing) {
    case Framing::None:
        m_done = true;
        return 0;
    case Framing::Length:
        if (m_left == 0) {
            m_done = true;
            return 0;
        }
        want = std::min<uint64_t>(want, m_left);
        break;
    case Framing::Chunked:
        if (m_left == 0) {
            if (DWORD error = NextChunk())
                return error;
            if (m_done)
                return 0;
        }
        want = std::min<uint64_t>(want, m_left);
        break;
    case Framing::UntilClose:
        break;
    }
    // Waits only when nothing is buffered. With a length or chunks, a close before the promised
    // bytes arrive comes back as an error, not as the end.
    if (m_buffer.empty()) {
        const DWORD error = Fill();
        if (error == ERROR_INTERNET_CONNECTION_ABORTED && m_framing == Framing::UntilClose) {
            m_done = true;  // the close is the end of such a body
            return 0;
        }
        if (error)
            return error;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(want, m_buffer.size()));
    std::memcpy(buffer, m_buffer.data(), n);
    m_buffer.erase(0, n);
    if (m_framing != Framing::UntilClose)
        m_left -= n;
    read = static_cast<DWORD>(n);
    return 0;
}

DWORD HttpTransfer::Available(DWORD& count)
{
    count = 0;
    if (m_done || m_framing == Framing::None)
        return 0;
    if (m_buffer.empty()) {
        const DWORD error = Fill();
        if (error && !(error == ERROR_INTERNET_CONNECTION_ABORTED && m_framing == Framing::UntilClose))
            return error;
    }
    uint64_t n = m_buffer.size();
    // The buffer can already hold bytes beyond the current chunk, such as the next size line;
    // those are not body and must not be counted.
    if (m_framing == Framing::Length || (m_framing == Framing::Chunked && m_left > 0))
        n = std::min<uint64_t>(n, m_left);
    count = static_cast<DWORD>(std::min<uint64_t>(n, 0xFFFFFFFFu));
    return 0;
}

}  // namespace tidemark::net::detail
