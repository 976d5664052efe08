/*
 * Runs one blocking HTTP GET in a single pass: the address is parsed, the request sent, the status
 * and announced length checked, then the body read block by block. As asked, the blocks go to a
 * ".part" file, to a string or to both, with a progress report after each. The temporary file
 * takes the target's name only after the last byte. Transfer owns the handles and that file, so
 * early returns and exceptions share one cleanup.
 */
#include "web/TukReplaceText.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "core/RunLog.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/WinDialogs.h"
#include "platform/net/InternetSession.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT kBlock = 1023;

void ShowError(BOOL show, const char* text)
{
    if (show)
        ::MessageBoxA(nullptr, text, "", MB_OK | MB_ICONWARNING);
}

// A Content-Length of digits only that fits the text buffer when the text
// is wanted; -1 otherwise.
long long AnnouncedLength(CHttpFile& request, BOOL bReturnText)
{
    CString text;
    if (!request.QueryInfo(HTTP_QUERY_CONTENT_LENGTH, text))
        return -1;
    text.Trim();
    const std::string digits = text.GetString();
    // At most 18 digits stay below 2^63, so the conversion cannot overflow. The digit test also
    // turns away signs, which strtoull would accept.
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const unsigned long long n = std::strtoull(digits.c_str(), nullptr, 10);
    if (bReturnText && n > kWebFetchMaxText)
        return -1;
    return static_cast<long long>(n);
}

// Holds what GetFromWeb has opened so far; whatever was not reached is still null or empty and is
// passed over. It is declared after the session there, so it is destroyed before the session.
struct Transfer {
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> request;
    CFile file;
    // Non-empty means the destructor has this file to delete.
    CString partPath;

    ~Transfer()
    {
        // Abort throws nothing, unlike Close, and a destructor must not throw. The handle is
        // closed first because an open file would block the deletion.
        if (file.m_hFile != CFile::hFileNull)
            file.Abort();
        if (request)
            request->Close();
        if (connection)
            connection->Close();
        // An unfinished body never stands in place of the file.
        if (!partPath.IsEmpty())
            ::DeleteFileA(partPath.GetString());
    }
};

}  // namespace

CString GetFromWeb(CString address, CString filePath, BOOL bShowErrors, HWND progressWnd, BOOL bReturnText,
                   const std::atomic<bool>* stop)
{
    if (address.GetLength() < 5) {
        ShowError(bShowErrors, "URL格式错误！");
        return CString();
    }
    if (address.Left(4).CompareNoCase("URL:") == 0)
        address = address.Mid(5);

    CInternetSession session(nullptr, 1, PRE_CONFIG_INTERNET_ACCESS);
    DWORD service = 0;
    CString server;
    CString object;
    INTERNET_PORT port = 0;
    if (!AfxParseURL(address.GetString(), service, server, object, port) || service != AFX_INET_SERVICE_HTTP) {
        ShowError(bShowErrors, "URL出错!");
        return CString();
    }

    try {
        Transfer t;
        t.connection.reset(session.GetHttpConnection(server.GetString(), port));
        // With automatic redirects off, a 302 reaches the status test below.
        t.request.reset(t.connection->OpenRequest(CHttpConnection::HTTP_VERB_GET, object.GetString(), nullptr, 1,
                                                  nullptr, nullptr, INTERNET_FLAG_NO_AUTO_REDIRECT));
        t.request->AddRequestHeaders("Accept: */*\r\nUser-Agent: HttpClient\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        t.request->SendRequest();

        DWORD status = 0;
        t.request->QueryInfoStatusCode(status);
        // Redirections and refusals end quietly; any other answer but a
        // success is an error, never its error page taken for the text.
        if (status == HTTP_STATUS_DENIED || status == HTTP_STATUS_MOVED || status == HTTP_STATUS_REDIRECT ||
            status == HTTP_STATUS_REDIRECT_METHOD)
            return CString();
        if (status < 200 || status > 299) {
            CString text;
            text.Format("服务器返回错误 %u", static_cast<unsigned>(status));
            ShowError(bShowErrors, text.GetString());
            return CString();
        }
        const long long total = AnnouncedLength(*t.request, bReturnText);
        if (total < 0)
            return CString();

        WebFetchProgress progress;
        // The reported counts are 32-bit: 3000000000 bytes show as 2147483647, while the loop runs
        // on the 64-bit total.
        progress.nTotal = static_cast<int32_t>(std::min<long long>(total, INT32_MAX));
        // SendMessageA returns once the window has handled the message, so the receiver may use
        // the pointer only during that call. The window is tested each time because it may close
        // during the transfer.
        const auto report = [&] {
            if (progressWnd && ::IsWindow(progressWnd))
                ::SendMessageA(progressWnd, RWM_PYM_COMM_DATA, kWebFetchProgressCode, reinterpret_cast<LPARAM>(&progress));
        };
        report();

        if (!filePath.IsEmpty()) {
            t.partPath = filePath + ".part";
            if (!t.file.Open(t.partPath, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary |
                                             CFile::shareDenyNone)) {
                // Cleared so that the destructor does not delete a file this call could not open.
                t.partPath.Empty();
                ShowError(bShowErrors, "无法创建文件,文件是否打开?");
                return CString();
            }
        }

        std::string text;
        if (bReturnText)
            text.reserve(static_cast<size_t>(total));
        long long received = 0;
        char block[kBlock];
        // Read to the announced length and no further: a server that sends
        // more gets no room for it.
        while (received < total) {
            if (stop && stop->load())
                return CString();  // stopped: what came so far is not kept
            // A total of 2500 is read as at most 1023, 1023 and 454 bytes.
            const UINT want = static_cast<UINT>(std::min<long long>(kBlock, total - received));
            const UINT got = t.request->Read(block, want);
            if (got == 0)
                break;
            if (!filePath.IsEmpty())
                t.file.Write(block, got);
            if (bReturnText)
                text.append(block, got);
            received += got;
            progress.nReceived = static_cast<int32_t>(std::min<long long>(received, INT32_MAX));
            report();
        }
        if (received < total)
            return CString();  // the body ended early: nothing half-made counts

        if (!filePath.IsEmpty()) {
            // The handle must be closed before the file can be renamed.
            t.file.Close();
            if (!::MoveFileExA(t.partPath.GetString(), filePath.GetString(), MOVEFILE_REPLACE_EXISTING)) {
                ShowError(bShowErrors, "无法创建文件,文件是否打开?");
                return CString();
            }
            // Nothing is left to delete now; after a failed move the path stays set and the part
            // file is removed.
            t.partPath.Empty();
        }
        // The text ends at its first NUL. An empty body returned as text looks the same to the
        // caller as a failure.
        return bReturnText ? CString(text.c_str()) : CString("1");
    } catch (CException& e) {
        // Transfer is already destroyed here, so the part file is dealt with before logging.
        // Exceptions go to the log only, even with bShowErrors.
        char reason[512] = {};
        e.GetErrorMessage(reason, sizeof reason);
        CString description;
        description.Format("CTukReplaceText::GetFromWeb other Exception: %s", reason);
        WriteErrorLog(MODULE_PROGRAM, "TukReplaceText", 438, description.GetString());
        return CString();
    }
}
