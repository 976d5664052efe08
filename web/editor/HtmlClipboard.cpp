/*
 * Puts edited content on the clipboard in two forms, HTML with the offset header that format
 * requires and plain text in GBK. The HTML block is assembled with zeros for offsets, which are
 * then overwritten in place. Each form is copied into its own global block, which passes to the
 * system once the clipboard accepts it.
 */
#include "web/editor/HtmlClipboard.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/GlobalMemory.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/Clipboard.h"

namespace {

constexpr char kHeader[] =
    "Version:0.9\r\nStartHTML:00000000\r\nEndHTML:00000000\r\nStartFragment:00000000\r\nEndFragment:00000000\r\n";
constexpr char kDocumentStart[] = "<html><body>\r\n<!--StartFragment -->\r\n";
constexpr char kDocumentEnd[] = "<!--EndFragment-->\r\n</body>\r\n</html>";

// Writes the offset over the eight zeros after the field's colon.
void FillField(std::string& block, const char* field, size_t offset)
{
    const size_t at = block.find(field);
    if (at == std::string::npos)
        return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(offset));
    // Eight digits replace eight zeros, so the length never changes and offsets already written
    // stay right. The header is 97 bytes long, so StartHTML becomes 00000097.
    block.replace(at + std::strlen(field) + 1, 8, digits, 8);
}

// A global block holding the bytes and a NUL, with `extra` spare bytes.
HGLOBAL MakeBlock(const std::string& bytes, UINT flags, size_t extra)
{
    // `extra` must be at least 1 to leave room for the NUL. The caller owns the block until
    // SetClipboardData succeeds.
    HGLOBAL memory = ::GlobalAlloc(flags, bytes.size() + extra);
    if (!memory)
        return nullptr;
    if (auto* to = static_cast<char*>(::GlobalLock(memory))) {
        std::memset(to, 0, bytes.size() + extra);
        std::memcpy(to, bytes.data(), bytes.size());
        ::GlobalUnlock(memory);
        return memory;
    }
    ::GlobalFree(memory);
    return nullptr;
}

}  // namespace

CString BuildHtmlClipboardBlock(const CString& html)
{
    std::string block = kHeader;
    block += kDocumentStart;
    block += html.str();
    block += "\r\n";
    block += kDocumentEnd;
    // The search finds the block's own tag first, since it stands before the fragment.
    FillField(block, "StartHTML", block.find("<html>"));
    FillField(block, "EndHTML", block.size());
    FillField(block, "StartFragment", block.find("<!--StartFrag"));
    // The last marker: a fragment may carry a comment of the same text.
    FillField(block, "EndFragment", block.rfind("<!--EndFrag"));
    return CString(block);
}

// Fails only when the clipboard cannot be opened; S_OK does not prove that either form was placed.
HRESULT CopyHtmlToClipboard(const CString& html, const CString& text)
{
    static const UINT format = ::RegisterClipboardFormatA("HTML Format");
    const CString block = BuildHtmlClipboardBlock(html);
    if (!::OpenClipboard(nullptr))
        return E_FAIL;
    ::EmptyClipboard();
    // After success the system owns the memory and it must not be freed here; only a refused block
    // is.
    if (HGLOBAL memory = MakeBlock(block.str(), GMEM_MOVEABLE | GMEM_DDESHARE, 4); memory && !::SetClipboardData(format, memory))
        ::GlobalFree(memory);
    if (HGLOBAL memory = MakeBlock(Utf8ToGbk(text.str()), GMEM_MOVEABLE, 1);
        memory && !::SetClipboardData(CF_TEXT, memory))
        ::GlobalFree(memory);
    ::CloseClipboard();
    return S_OK;
}
