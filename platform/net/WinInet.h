#pragma once
// HTTP in WinInet's role, on QtNetwork: sessions, connections and requests
// named by handles, blocking reads, the status and headers of the answer.
// Everything blocks the calling thread (bounded by the session's timeouts);
// a request is read on the thread that sent it.
//
// Proxies: INTERNET_OPEN_TYPE_PRECONFIG takes the system's Internet settings
// from the registry (HKEY_CURRENT_USER, key
// "Software\Microsoft\Windows\CurrentVersion\Internet Settings":
// ProxyEnable, ProxyServer as
// "host:port" or "http=host:port;https=...;socks=host:port", ProxyOverride
// with "<local>" and wildcards); INTERNET_OPEN_TYPE_PROXY takes the same
// forms as arguments. HTTP addresses go to an HTTP proxy as absolute
// addresses, HTTPS ones through CONNECT; a SOCKS proxy carries either.
//
// Errors: NULL or FALSE with GetLastError one of the ERROR_INTERNET_ codes
// below. A body that ends before its announced length is an error
// (ERROR_INTERNET_CONNECTION_ABORTED), never a short success.

#include "platform/base/WinTypes.h"

using HINTERNET = void*;
using LPHINTERNET = HINTERNET*;
using INTERNET_PORT = WORD;

#define INTERNET_OPEN_TYPE_PRECONFIG 0u
#define INTERNET_OPEN_TYPE_DIRECT 1u
#define INTERNET_OPEN_TYPE_PROXY 3u

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_SERVICE_HTTP 3u

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_DONT_CACHE INTERNET_FLAG_NO_CACHE_WRITE
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_FLAG_PRAGMA_NOCACHE 0x00000100u
#define INTERNET_FLAG_EXISTING_CONNECT 0x20000000u
#define INTERNET_FLAG_TRANSFER_BINARY 0x00000002u

#define INTERNET_OPTION_CONNECT_TIMEOUT 2u
#define INTERNET_OPTION_SEND_TIMEOUT 5u
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6u

#define HTTP_QUERY_CONTENT_TYPE 1u
#define HTTP_QUERY_CONTENT_LENGTH 5u
#define HTTP_QUERY_STATUS_CODE 19u
#define HTTP_QUERY_STATUS_TEXT 20u
#define HTTP_QUERY_RAW_HEADERS_CRLF 22u
#define HTTP_QUERY_LOCATION 33u
#define HTTP_QUERY_CUSTOM 65535u
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define HTTP_ADDREQ_FLAG_ADD_IF_NEW 0x10000000u
#define HTTP_ADDREQ_FLAG_ADD 0x20000000u
#define HTTP_ADDREQ_FLAG_REPLACE 0x80000000u

#define HTTP_STATUS_OK 200
#define HTTP_STATUS_MOVED 301
#define HTTP_STATUS_REDIRECT 302
#define HTTP_STATUS_REDIRECT_METHOD 303
#define HTTP_STATUS_DENIED 401
#define HTTP_STATUS_NOT_FOUND 404

#define ERROR_INTERNET_TIMEOUT 12002u
#define ERROR_INTERNET_INTERNAL_ERROR 12004u
#define ERROR_INTERNET_INVALID_URL 12005u
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006u
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007u
#define ERROR_INTERNET_INVALID_OPTION 12009u
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018u
#define ERROR_INTERNET_CONNECTION_ABORTED 12030u
#define ERROR_INTERNET_CANNOT_CONNECT 12029u
#define ERROR_INTERNET_CONNECTION_RESET 12031u
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157u
#define ERROR_HTTP_HEADER_NOT_FOUND 12150u
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152u
#define ERROR_HTTP_REDIRECT_FAILED 12156u

HINTERNET InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR lpszProxyBypass, DWORD dwFlags);
// Sends a GET for the http or https address and waits for the answer's head.
HINTERNET InternetOpenUrlA(HINTERNET hInternet, LPCSTR lpszUrl, LPCSTR lpszHeaders, DWORD dwHeadersLength,
                           DWORD dwFlags, DWORD_PTR dwContext);
HINTERNET InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort,
                           LPCSTR lpszUserName, LPCSTR lpszPassword, DWORD dwService, DWORD dwFlags,
                           DWORD_PTR dwContext);
HINTERNET HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR lpszVersion,
                           LPCSTR lpszReferrer, LPCSTR* lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR dwContext);
// Header lines "Name: value" separated by CR LF; dwHeadersLength -1 (or 0) for a terminated text.
BOOL HttpAddRequestHeadersA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, DWORD dwModifiers);
BOOL HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                      DWORD dwOptionalLength);
// Text levels give a terminated text and its length without the terminator;
// with HTTP_QUERY_FLAG_NUMBER a DWORD. ERROR_INSUFFICIENT_BUFFER with the
// size needed (terminator included) when the buffer is too small.
BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                    LPDWORD lpdwIndex);
// TRUE with *read 0 at the end of the body.
BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead);
BOOL InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD dwFlags,
                                DWORD_PTR dwContext);
// The timeouts (milliseconds, a DWORD) of a session or of what is opened from it afterwards.
BOOL InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength);
BOOL InternetCloseHandle(HINTERNET hInternet);

inline HINTERNET InternetOpen(LPCSTR a, DWORD t, LPCSTR p, LPCSTR b, DWORD f) { return InternetOpenA(a, t, p, b, f); }
inline HINTERNET InternetOpenUrl(HINTERNET h, LPCSTR u, LPCSTR hd, DWORD l, DWORD f, DWORD_PTR c)
{
    return InternetOpenUrlA(h, u, hd, l, f, c);
}
inline HINTERNET InternetConnect(HINTERNET h, LPCSTR s, INTERNET_PORT p, LPCSTR u, LPCSTR pw, DWORD sv, DWORD f,
                                 DWORD_PTR c)
{
    return InternetConnectA(h, s, p, u, pw, sv, f, c);
}
inline HINTERNET HttpOpenRequest(HINTERNET h, LPCSTR v, LPCSTR o, LPCSTR ver, LPCSTR r, LPCSTR* a, DWORD f, DWORD_PTR c)
{
    return HttpOpenRequestA(h, v, o, ver, r, a, f, c);
}
inline BOOL HttpAddRequestHeaders(HINTERNET h, LPCSTR s, DWORD l, DWORD m) { return HttpAddRequestHeadersA(h, s, l, m); }
inline BOOL HttpSendRequest(HINTERNET h, LPCSTR s, DWORD l, LPVOID o, DWORD ol) { return HttpSendRequestA(h, s, l, o, ol); }
inline BOOL HttpQueryInfo(HINTERNET h, DWORD i, LPVOID b, LPDWORD l, LPDWORD x) { return HttpQueryInfoA(h, i, b, l, x); }
inline BOOL InternetSetOption(HINTERNET h, DWORD o, LPVOID b, DWORD l) { return InternetSetOptionA(h, o, b, l); }
