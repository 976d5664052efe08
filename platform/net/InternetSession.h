#pragma once
// The class library's Internet classes over WinInet.h: a session opens
// addresses (OpenURL) or connections to a server (GetHttpConnection), whose
// requests are CHttpFile objects read like files. Failures throw
// CInternetException (by value; catch by reference) with the WinInet error.
// OpenURL, GetHttpConnection and OpenRequest hand out objects the caller
// deletes; they must not outlive their session.

#include "platform/base/CString.h"
#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/net/WinInet.h"

// Kinds of address for AfxParseURL.
#define AFX_INET_SERVICE_FTP 1u
#define AFX_INET_SERVICE_HTTP 3u
#define AFX_INET_SERVICE_HTTPS 0x1003u
#define AFX_INET_SERVICE_FILE 0x1004u
#define AFX_INET_SERVICE_UNK 0x1000u

#define PRE_CONFIG_INTERNET_ACCESS INTERNET_OPEN_TYPE_PRECONFIG
#define INTERNET_FLAG_TRANSFER_ASCII 0x00000001u

// Splits an address into its kind, server, object (path and query, at least
// "/") and port (the scheme's default when none is written). FALSE, with
// AFX_INET_SERVICE_UNK, for what is no address.
BOOL AfxParseURL(LPCSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort);

class CInternetException : public CException {
public:
    explicit CInternetException(DWORD dwError, DWORD_PTR dwContext = 1);
    BOOL GetErrorMessage(LPSTR buffer, UINT maxLength, UINT* helpContext = nullptr) const override;

    DWORD_PTR m_dwContext;
    DWORD m_dwError;
};

class CInternetSession;

// A body read like a file: Read, ReadString (lines of the body as bytes),
// GetLength (bytes that can be read now). Seeking and writing are not possible.
class CInternetFile : public CStdioFile {
public:
    ~CInternetFile() override;

    UINT Read(void* buffer, UINT count) override;
    BOOL ReadString(CString& line) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override;
    ULONGLONG GetPosition() const override { return m_position; }
    void Close() override;
    void Abort() override { Close(); }

    HINTERNET m_hFile = nullptr;
    CString GetFileURL() const { return m_url; }

protected:
    CInternetFile(HINTERNET hFile, LPCSTR url, DWORD_PTR context);
    DWORD_PTR m_dwContext;
    CString m_url;
    ULONGLONG m_position = 0;
    std::string m_readAhead;  // bytes ReadString took past a line
};

class CHttpFile : public CInternetFile {
public:
    // Adds header lines ("Name: value", CR LF between); HTTP_ADDREQ_FLAG_ADD_IF_NEW
    // keeps a header that is already there.
    BOOL AddRequestHeaders(LPCSTR pstrHeaders, DWORD dwFlags = HTTP_ADDREQ_FLAG_ADD_IF_NEW, int dwHeadersLen = -1);
    BOOL AddRequestHeaders(CString& str, DWORD dwFlags = HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    // Sends the request and reads the answer's head; throws on failure.
    BOOL SendRequest(LPCSTR pstrHeaders = nullptr, DWORD dwHeadersLen = 0, LPVOID lpOptional = nullptr,
                     DWORD dwOptionalLen = 0);
    BOOL QueryInfo(DWORD dwInfoLevel, CString& str, LPDWORD lpdwIndex = nullptr) const;
    BOOL QueryInfo(DWORD dwInfoLevel, DWORD& dwResult, LPDWORD lpdwIndex = nullptr) const;
    BOOL QueryInfoStatusCode(DWORD& dwStatusCode) const;
    CString GetVerb() const { return m_verb; }
    CString GetObject() const { return m_object; }

private:
    friend class CInternetSession;
    friend class CHttpConnection;
    CHttpFile(HINTERNET hFile, LPCSTR url, LPCSTR verb, LPCSTR object, DWORD_PTR context);
    CString m_verb;
    CString m_object;
};

class CHttpConnection {
public:
    enum { HTTP_VERB_MIN = 0, HTTP_VERB_POST = 0, HTTP_VERB_GET = 1, HTTP_VERB_HEAD = 2, HTTP_VERB_PUT = 3,
           HTTP_VERB_LINK = 4, HTTP_VERB_DELETE = 5, HTTP_VERB_UNLINK = 6, HTTP_VERB_MAX = 6 };

    ~CHttpConnection();
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

    CHttpFile* OpenRequest(int nVerb, LPCSTR pstrObjectName, LPCSTR pstrReferer = nullptr, DWORD_PTR dwContext = 1,
                           LPCSTR* ppstrAcceptTypes = nullptr, LPCSTR pstrVersion = nullptr,
                           DWORD dwFlags = INTERNET_FLAG_EXISTING_CONNECT);
    CHttpFile* OpenRequest(LPCSTR pstrVerb, LPCSTR pstrObjectName, LPCSTR pstrReferer = nullptr,
                           DWORD_PTR dwContext = 1, LPCSTR* ppstrAcceptTypes = nullptr, LPCSTR pstrVersion = nullptr,
                           DWORD dwFlags = INTERNET_FLAG_EXISTING_CONNECT);
    void Close();
    CString GetServerName() const { return m_server; }

private:
    friend class CInternetSession;
    CHttpConnection(HINTERNET hConnect, LPCSTR server, INTERNET_PORT port, BOOL secure, DWORD_PTR context);
    HINTERNET m_hConnection;
    CString m_server;
    INTERNET_PORT m_port;
    BOOL m_secure;
    DWORD_PTR m_dwContext;
};

class CInternetSession {
public:
    explicit CInternetSession(LPCSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                              DWORD dwAccessType = PRE_CONFIG_INTERNET_ACCESS, LPCSTR pstrProxyName = nullptr,
                              LPCSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
    ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // An http or https address, sent at once; the answer's head is in when it returns.
    CStdioFile* OpenURL(LPCSTR pstrURL, DWORD_PTR dwContext = 1, DWORD dwFlags = INTERNET_FLAG_TRANSFER_ASCII,
                        LPCSTR pstrHeaders = nullptr, DWORD dwHeadersLength = 0);
    CHttpConnection* GetHttpConnection(LPCSTR pstrServer, INTERNET_PORT nPort = INTERNET_INVALID_PORT_NUMBER,
                                       LPCSTR pstrUserName = nullptr, LPCSTR pstrPassword = nullptr);
    CHttpConnection* GetHttpConnection(LPCSTR pstrServer, DWORD dwFlags, INTERNET_PORT nPort,
                                       LPCSTR pstrUserName = nullptr, LPCSTR pstrPassword = nullptr);
    // Timeouts in milliseconds (INTERNET_OPTION_CONNECT_TIMEOUT, _RECEIVE_TIMEOUT, _SEND_TIMEOUT).
    BOOL SetOption(DWORD dwOption, DWORD dwValue, DWORD dwFlags = 0);
    void Close();

    operator HINTERNET() const { return m_hSession; }
    DWORD_PTR GetContext() const { return m_dwContext; }

private:
    HINTERNET m_hSession;
    DWORD_PTR m_dwContext;
};
