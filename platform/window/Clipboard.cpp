/*
 * Provides the Win32 clipboard calls on top of QClipboard. What the program sets is kept as
 * handles by format in one mutex-guarded state and published to the desktop as marked QMimeData.
 * Reads check that mark: while it is there, or no desktop clipboard is reachable, they are
 * answered from the kept handles, otherwise by converting the other program's data. A caller
 * opens, empties, sets or gets, and closes, on one thread. Handles passed in belong to the state
 * once accepted, and handles given out stay its property until the next open.
 */
#include "platform/window/Clipboard.h"
#include "platform/window/detail/ClipboardMime.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/TextEncoding.h"
#include "platform/gdi/BmpCodec.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/detail/Objects.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A registered format's number is this base plus its index in `names`, so the third name gets
// 0xC002. Entries must never be removed or reordered, or numbers already given out would change
// meaning.
constexpr UINT kFirstRegistered = 0xC000;
constexpr size_t kBmpFileHeader = 14;  // BITMAPFILEHEADER, absent from a packed DIB
// Registered formats travel by name, since their numbers depend on the order of registration in
// this process.
const char* const kFormatMimePrefix = "application/x-tidemark-clipboard-format;name=";
const char* const kHtmlFormatName = "HTML Format";
const char* const kOwnMarkMime = "application/x-tidemark-clipboard-mark";

// The functions that fetch this through State() take the mutex; the helpers that receive it as a
// parameter do not. The mutex is not recursive, so a helper must not call back into a public
// clipboard function.
struct ClipboardState {
    std::mutex mutex;
    // Has meaning only while `open` is true.
    std::thread::id openedBy;
    bool open = false;
    // Kept after closing, so that GetClipboardOwner can still name the window.
    HWND owner = nullptr;
    // What this process put there: the handles it was given, by format.
    std::map<UINT, HANDLE> set;
    // The mark of the QMimeData last handed to the desktop; while the
    // desktop holds data with that mark, `set` is what the clipboard holds.
    // (A mark, not the pointer: Qt frees our data when another owner comes,
    // and the next data may be made at the same address.)
    uint64_t published = 0;
    // Handles made for GetClipboardData, freed when the clipboard is next opened.
    std::map<UINT, HANDLE> handedOut;
    std::vector<std::string> names;  // registered formats, from kFirstRegistered
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

bool IsBitmapFormat(UINT format) { return format == CF_BITMAP; }

// A bitmap is a GDI object and the other formats are global memory, so the format decides how a
// handle is freed. Mixing them up would pass a handle to the wrong allocator.
void FreeHandle(UINT format, HANDLE handle)
{
    if (IsBitmapFormat(format))
        DeleteObject(static_cast<HGDIOBJ>(handle));
    else
        GlobalFree(handle);
}

void FreeAll(std::map<UINT, HANDLE>& handles)
{
    for (auto& [format, handle] : handles)
        FreeHandle(format, handle);
    handles.clear();
}

bool OpenedHere(const ClipboardState& s) { return s.open && s.openedBy == std::this_thread::get_id(); }

// The desktop clipboard when this thread may use it.
QClipboard* Desktop()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // QClipboard may be used only from the application's thread. Callers on other threads get null
    // and work with the kept handles alone.
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    return QGuiApplication::clipboard();
}

// The size is that of the allocation, which may be larger than what was asked for; text readers
// therefore stop at the NUL instead of trusting the length. A block that can't be locked gives no
// bytes.
Bytes GlobalBytes(HGLOBAL handle)
{
    const SIZE_T size = GlobalSize(handle);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(handle));
    Bytes bytes;
    if (data)
        bytes.assign(data, data + size);
    GlobalUnlock(handle);
    return bytes;
}

// The caller owns the new block until it is accepted by the clipboard or stored in `handedOut`.
HGLOBAL NewGlobal(const void* data, size_t size)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!handle)
        return nullptr;
    if (void* p = GlobalLock(handle)) {
        std::memcpy(p, data, size);
        GlobalUnlock(handle);
    }
    return handle;
}

// Text up to the first NUL of a block.
std::string CText(const Bytes& bytes)
{
    // Without a NUL the whole block is the text.
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
}

// An odd last byte is dropped: 5 bytes give 2 code units. When there is no NUL, find() returns
// npos and min() keeps the full length.
QString UnicodeText(const Bytes& bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    text.resize(std::min(text.size(), text.find(u'\0')));
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// An unknown handle gives a null image. The RGB32 result has no transparency.
QImage BitmapImage(HBITMAP bitmap)
{
    auto object = tidemark::gdi::detail::LookupBitmap(bitmap);
    if (!object)
        return {};
    object->PullDib();
    return object->image().convertToFormat(QImage::Format_RGB32);
}

QImage DibImage(const Bytes& dib)
{
    // A packed DIB is a BMP file without its file header: put one in front.
    if (dib.size() < sizeof(BITMAPINFOHEADER))
        return {};
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    // Zero colours used means a full palette at 8 bits or fewer: 8 bits give 256 entries, 1 bit
    // gives 2.
    uint32_t colours = header.biClrUsed;
    if (colours == 0 && header.biBitCount <= 8)
        colours = 1u << header.biBitCount;
    // The pixels start after both headers and the palette of 4-byte entries: a 40-byte header with
    // 256 colours gives 14 + 40 + 1024 = 1078.
    uint32_t offset = kBmpFileHeader + header.biSize + colours * 4;
    // With the 40-byte header, BI_BITFIELDS puts three 4-byte masks between header and pixels, so
    // a 16-bit picture without palette starts at 14 + 40 + 12 = 66. Larger headers contain the
    // masks themselves.
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER))
        offset += 12;
    Bytes file(kBmpFileHeader, 0);
    file[0] = 'B';
    file[1] = 'M';
    // The file header holds the total size at byte 2 and the pixel offset at byte 10; the other
    // fields stay zero.
    const uint32_t total = static_cast<uint32_t>(kBmpFileHeader + dib.size());
    std::memcpy(&file[2], &total, 4);
    std::memcpy(&file[10], &offset, 4);
    file.insert(file.end(), dib.begin(), dib.end());
    HBITMAP bitmap = tidemark::gdi::DecodeBmp(file.data(), file.size());
    if (!bitmap)
        return {};
    // The image must be taken while the handle is still registered, so the deletion comes after.
    QImage image = BitmapImage(bitmap);
    DeleteObject(bitmap);
    return image;
}

// Returns a newly registered bitmap that the caller must release with DeleteObject, or null for a
// null image.
HBITMAP ImageBitmap(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    auto object = tidemark::gdi::detail::NewBitmapFromImage(
        image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return tidemark::gdi::detail::Register<HBITMAP>(std::move(object));
}

HGLOBAL ImageDib(const QImage& image)
{
    HBITMAP bitmap = ImageBitmap(image);
    if (!bitmap)
        return nullptr;
    // A packed DIB is got by encoding a 24-bit BMP file and leaving out its first 14 bytes. A
    // result no longer than those bytes counts as a failed encoding.
    const Bytes file = tidemark::gdi::EncodeBmp(bitmap, 24);
    DeleteObject(bitmap);
    if (file.size() <= kBmpFileHeader)
        return nullptr;
    return NewGlobal(file.data() + kBmpFileHeader, file.size() - kBmpFileHeader);
}

// Empty for built-in formats and for numbers not yet registered. The lower bound is tested first
// because the unsigned subtraction would wrap below it.
std::string FormatName(const ClipboardState& s, UINT format)
{
    if (format < kFirstRegistered || format - kFirstRegistered >= s.names.size())
        return {};
    return s.names[format - kFirstRegistered];
}

QString FormatMime(const std::string& name) { return QString(kFormatMimePrefix) + QString::fromStdString(name); }

// The HTML of an "HTML Format" block: from StartHTML to EndHTML.
QString HtmlOfBlock(const std::string& block)
{
    // Reads the decimal number right after the key, so "StartHTML:00000097" gives 97; a missing
    // key gives -1.
    auto field = [&](const char* key) -> long {
        const size_t at = block.find(key);
        if (at == std::string::npos)
            return -1;
        return std::strtol(block.c_str() + at + std::strlen(key), nullptr, 10);
    };
    const long start = field("StartHTML:");
    long end = field("EndHTML:");
    if (start < 0 || static_cast<size_t>(start) > block.size())
        return {};
    // A missing or impossible end falls back to the end of the block, whereas a bad start, checked
    // above, gives no HTML at all.
    if (end < start || static_cast<size_t>(end) > block.size())
        end = static_cast<long>(block.size());
    // The offsets count bytes of UTF-8, so the block is cut before it is decoded.
    return QString::fromUtf8(block.data() + start, end - start);
}

// The desktop's view of what this process set.
QMimeData* BuildMime(const ClipboardState& s)
{
    auto* mime = new QMimeData;  // owned by QClipboard once set
    // The map runs in ascending format number and a later setText or setImageData replaces the
    // earlier one. CF_UNICODETEXT (13) thus wins over CF_TEXT (1) and CF_OEMTEXT (7), and CF_DIB
    // (8) over CF_BITMAP (2).
    for (const auto& [format, handle] : s.set) {
        if (format == CF_TEXT || format == CF_OEMTEXT)
            mime->setText(QString::fromStdString(GbkToUtf8(CText(GlobalBytes(handle)))));
        else if (format == CF_UNICODETEXT)
            mime->setText(UnicodeText(GlobalBytes(handle)));
        else if (format == CF_BITMAP)
            mime->setImageData(BitmapImage(static_cast<HBITMAP>(handle)));
        else if (format == CF_DIB)
            mime->setImageData(DibImage(GlobalBytes(handle)));
        else if (const std::string name = FormatName(s, format); !name.empty()) {
            // The bytes go out unchanged under the format's own name, so a reader that knows the
            // name gets them exactly. HTML is also offered as standard HTML for programs that
            // don't.
            const Bytes bytes = GlobalBytes(handle);
            mime->setData(FormatMime(name), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<qsizetype>(bytes.size())));
            if (name == kHtmlFormatName)
                mime->setHtml(HtmlOfBlock(CText(bytes)));
        }
    }
    return mime;
}

// Rebuilds the desktop's data from the whole of `set` under a new mark. Without a reachable
// desktop it changes nothing, and the kept handles alone carry the content.
void Publish(ClipboardState& s)
{
    static uint64_t lastMark = 0;
    if (QClipboard* desktop = Desktop()) {
        QMimeData* mime = BuildMime(s);
        // Counting starts at 1, since a `published` of 0 means that nothing has been handed over
        // yet. The caller's lock guards the counter.
        s.published = ++lastMark;
        mime->setData(kOwnMarkMime, QByteArray::number(static_cast<qulonglong>(s.published)));
        desktop->setMimeData(mime);
    }
}

bool IsOwn(const ClipboardState& s, const QMimeData* mime)
{
    return mime && s.published != 0 &&
           mime->data(kOwnMarkMime) == QByteArray::number(static_cast<qulonglong>(s.published));
}

// The desktop's content when it is another program's; null when it is ours
// (or there is no desktop clipboard).
const QMimeData* Foreign(const ClipboardState& s)
{
    QClipboard* desktop = Desktop();
    if (!desktop)
        return nullptr;
    const QMimeData* mime = desktop->mimeData();
    return IsOwn(s, mime) ? nullptr : mime;
}

// Unlike Foreign, this tells apart a desktop with no data object: Foreign returns null for it, but
// here it counts as not ours.
bool ForeignIsOurs(const ClipboardState& s)
{
    QClipboard* desktop = Desktop();
    return !desktop || IsOwn(s, desktop->mimeData());
}

// A handle of the format made from what this process set (converting
// between the text forms and the picture forms); null when none.
HANDLE FromOwn(const ClipboardState& s, UINT format)
{
    // Finds the kept handle itself, which is still owned by `set`; what FromOwn returns is always
    // a new copy.
    auto find = [&](UINT f) -> HANDLE {
        const auto it = s.set.find(f);
        return it == s.set.end() ? nullptr : it->second;
    };
    // Bitmaps are handled before the general copy below, which reads global memory and can't
    // duplicate a GDI object. A DIB is preferred as the source even if a bitmap was set too.
    if (format == CF_BITMAP) {
        if (HANDLE dib = find(CF_DIB))
            return ImageBitmap(DibImage(GlobalBytes(dib)));
        if (HANDLE bitmap = find(CF_BITMAP))
            return ImageBitmap(BitmapImage(static_cast<HBITMAP>(bitmap)));
        return nullptr;
    }
    if (HANDLE own = find(format)) {
        const Bytes bytes = GlobalBytes(own);
        return NewGlobal(bytes.data(), bytes.size());
    }
    if (format == CF_DIB) {
        if (HANDLE bitmap = find(CF_BITMAP))
            return ImageDib(BitmapImage(static_cast<HBITMAP>(bitmap)));
        return nullptr;
    }
    // Reached only if the exact format was not set. Unicode text is the first choice and is
    // converted to GBK; otherwise the other 8-bit format is copied as it is, since both are read
    // as GBK here.
    if (format == CF_TEXT || format == CF_OEMTEXT) {
        HANDLE text = find(CF_UNICODETEXT);
        if (!text)
            text = find(format == CF_TEXT ? CF_OEMTEXT : CF_TEXT);
        if (!text)
            return nullptr;
        const std::string gbk = find(CF_UNICODETEXT)
                                    ? Utf8ToGbk(UnicodeText(GlobalBytes(text)).toStdString())
                                    : CText(GlobalBytes(text));
        // The extra byte takes in the closing NUL, so "ab" makes a block of 3 bytes.
        return NewGlobal(gbk.c_str(), gbk.size() + 1);
    }
    if (format == CF_UNICODETEXT) {
        HANDLE text = find(CF_TEXT);
        if (!text)
            text = find(CF_OEMTEXT);
        if (!text)
            return nullptr;
        const std::u16string wide = QString::fromStdString(GbkToUtf8(CText(GlobalBytes(text)))).toStdU16String();
        // The size is in bytes with a two-byte NUL: "ab" needs (2 + 1) * 2 = 6.
        return NewGlobal(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    }
    return nullptr;
}

// The "HTML Format" block other programs' HTML stands for: the header of
// offsets, then the HTML (UTF-8) with the fragment marked.
std::string HtmlFormatBlock(const QString& html)
{
    const std::string before = "<html><body>\r\n<!--StartFragment-->";
    const std::string fragment = html.toStdString();
    const std::string after = "<!--EndFragment-->\r\n</body></html>";
    const char* const layout = "Version:0.9\r\nStartHTML:%08u\r\nEndHTML:%08u\r\n"
                               "StartFragment:%08u\r\nEndFragment:%08u\r\n";
    // Measured with zeros first, because the offsets include the length of the header they stand
    // in. Zero-padding to eight digits keeps that length the same for real offsets up to 99999999.
    const size_t headerSize = std::snprintf(nullptr, 0, layout, 0u, 0u, 0u, 0u);
    // For the fragment "<b>x</b>" the header is 97 bytes, so StartHTML is 97, StartFragment 97 +
    // 34 = 131, EndFragment 131 + 8 = 139 and EndHTML 139 + 34 = 173.
    const auto startHtml = static_cast<unsigned>(headerSize);
    const auto startFragment = static_cast<unsigned>(headerSize + before.size());
    const auto endFragment = static_cast<unsigned>(startFragment + fragment.size());
    const auto endHtml = static_cast<unsigned>(endFragment + after.size());
    // One byte more than the text, for the NUL that snprintf writes; the resize below drops it.
    std::string header(headerSize + 1, '\0');
    std::snprintf(header.data(), header.size(), layout, startHtml, endHtml, startFragment, endFragment);
    header.resize(headerSize);
    return header + before + fragment + after;
}

// Makes a new handle in the wanted format from the given data, or null if the data has nothing
// that fits. Ownership passes to the caller.
HANDLE FromForeign(const ClipboardState& s, const QMimeData& mime, UINT format)
{
    switch (format) {
    case CF_TEXT:
    case CF_OEMTEXT:
        if (mime.hasText()) {
            const std::string gbk = Utf8ToGbk(mime.text().toStdString());
            return NewGlobal(gbk.c_str(), gbk.size() + 1);
        }
        return nullptr;
    case CF_UNICODETEXT:
        if (mime.hasText()) {
            const std::u16string wide = mime.text().toStdU16String();
            return NewGlobal(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        }
        return nullptr;
    case CF_BITMAP:
        return mime.hasImage() ? ImageBitmap(qvariant_cast<QImage>(mime.imageData())) : nullptr;
    case CF_DIB:
        return mime.hasImage() ? ImageDib(qvariant_cast<QImage>(mime.imageData())) : nullptr;
    default:
        break;
    }
    const std::string name = FormatName(s, format);
    // A block is built from plain HTML only if the data lacks the format under its own name; a
    // block that is there is passed on byte for byte below.
    if (name == kHtmlFormatName && !mime.hasFormat(FormatMime(name)) && mime.hasHtml()) {
        const std::string block = HtmlFormatBlock(mime.html());
        return NewGlobal(block.c_str(), block.size() + 1);
    }
    if (name.empty() || !mime.hasFormat(FormatMime(name)))
        return nullptr;
    const QByteArray bytes = mime.data(FormatMime(name));
    return NewGlobal(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Answers whether FromForeign has a source for the format, without converting anything. The two
// must accept the same formats, or a format reported as available could not be fetched.
bool ForeignHas(const ClipboardState& s, const QMimeData& mime, UINT format)
{
    switch (format) {
    case CF_TEXT:
    case CF_OEMTEXT:
    case CF_UNICODETEXT:
        return mime.hasText();
    case CF_BITMAP:
    case CF_DIB:
        return mime.hasImage();
    default: {
        const std::string name = FormatName(s, format);
        return !name.empty() && (mime.hasFormat(FormatMime(name)) || (name == kHtmlFormatName && mime.hasHtml()));
    }
    }
}

// One text form makes all three available, and one picture form both, because FromOwn converts
// between them. A new conversion there needs its counterpart here.
bool OwnHas(const ClipboardState& s, UINT format)
{
    auto has = [&](UINT f) { return s.set.count(f) != 0; };
    switch (format) {
    case CF_TEXT:
    case CF_OEMTEXT:
    case CF_UNICODETEXT:
        return has(CF_TEXT) || has(CF_OEMTEXT) || has(CF_UNICODETEXT);
    case CF_BITMAP:
    case CF_DIB:
        return has(CF_BITMAP) || has(CF_DIB);
    default:
        return has(format);
    }
}

}  // namespace

// The thread that has the clipboard open may open it again, which just replaces the owner; opens
// are not counted, so one close ends them all. Another thread is refused with ERROR_ACCESS_DENIED.
BOOL OpenClipboard(HWND hWndNewOwner)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.open && s.openedBy != std::this_thread::get_id()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.open = true;
    s.openedBy = std::this_thread::get_id();
    s.owner = hWndNewOwner;
    // Freed here and not on closing, so a handle from GetClipboardData can still be read after
    // CloseClipboard, until the next successful open.
    FreeAll(s.handedOut);
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!OpenedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    s.open = false;
    s.openedBy = {};
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!OpenedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    FreeAll(s.set);
    // Publishing the empty set replaces another program's content with ours, so later reads find
    // nothing instead of the old foreign data.
    Publish(s);
    return TRUE;
}

// On success the clipboard owns the handle and the caller must not free it; on a null return it
// still belongs to the caller.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!OpenedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    const bool valid = IsBitmapFormat(uFormat) ? tidemark::gdi::detail::LookupBitmap(hMem) != nullptr
                                               : (hMem && (GlobalFlags(hMem) & GMEM_INVALID_HANDLE) == 0);
    if (uFormat == 0 || !valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Another program's content is replaced, as Windows replaces it once
    // the new owner has emptied the clipboard.
    if (!ForeignIsOurs(s))
        FreeAll(s.set);
    // Setting the same handle again for a format must not free it, as it is about to be stored
    // once more.
    if (auto it = s.set.find(uFormat); it != s.set.end() && it->second != hMem)
        FreeHandle(uFormat, it->second);
    s.set[uFormat] = hMem;
    Publish(s);
    return hMem;
}

// The state owns the returned handle, so the caller reads or copies it but does not free it. Null
// means that the format is neither there nor convertible.
HANDLE GetClipboardData(UINT uFormat)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!OpenedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // A repeated request while the clipboard stays open gets the same handle, so earlier results
    // remain valid and no second copy is made.
    if (auto it = s.handedOut.find(uFormat); it != s.handedOut.end())
        return it->second;
    const QMimeData* foreign = Foreign(s);
    HANDLE handle = foreign ? FromForeign(s, *foreign, uFormat) : FromOwn(s, uFormat);
    if (handle)
        s.handedOut[uFormat] = handle;
    return handle;
}

// Needs no open clipboard, and makes no handle.
BOOL IsClipboardFormatAvailable(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    const QMimeData* foreign = Foreign(s);
    return (foreign ? ForeignHas(s, *foreign, format) : OwnHas(s, format)) ? TRUE : FALSE;
}

UINT RegisterClipboardFormatA(LPCSTR lpszFormat)
{
    if (!lpszFormat || !*lpszFormat) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    const QString wanted = QString::fromUtf8(lpszFormat);
    // Names match without regard to case, so "html format" gets the number already given to "HTML
    // Format"; the first spelling is the one kept.
    for (size_t i = 0; i < s.names.size(); ++i)
        if (QString::fromStdString(s.names[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return kFirstRegistered + static_cast<UINT>(i);
    s.names.emplace_back(lpszFormat);
    return kFirstRegistered + static_cast<UINT>(s.names.size() - 1);
}

UINT RegisterClipboardFormat(LPCSTR lpszFormat) { return RegisterClipboardFormatA(lpszFormat); }

namespace tidemark::window::detail {

// The caller owns the returned data. It carries no mark, which only Publish adds, so the clipboard
// doesn't take it for its own content.
QMimeData* MimeFromFormats(const std::map<UINT, HANDLE>& formats)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    ClipboardState view;  // the formats in the shape BuildMime reads, with the names
    view.names = s.names;
    view.set = formats;
    QMimeData* mime = BuildMime(view);
    view.set.clear();  // borrowed, not ours to free
    return mime;
}

// The handle is not recorded in `handedOut`, so the caller must free it: DeleteObject for
// CF_BITMAP, GlobalFree for the rest.
HANDLE HandleFromMime(const QMimeData& mime, UINT format)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    return FromForeign(s, mime, format);
}

bool MimeHasFormat(const QMimeData& mime, UINT format)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    return ForeignHas(s, mime, format);
}

}  // namespace tidemark::window::detail

int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    const std::string name = FormatName(s, format);
    if (name.empty() || !lpszFormatName || cchMaxCount <= 0)
        return 0;
    // One place is kept for the NUL: a buffer of 5 receives "HTML" from "HTML Format" and the
    // return value is 4.
    const size_t count = std::min(name.size(), static_cast<size_t>(cchMaxCount - 1));
    std::memcpy(lpszFormatName, name.data(), count);
    lpszFormatName[count] = '\0';
    return static_cast<int>(count);
}

HWND GetClipboardOwner()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    // Once another program has taken the clipboard, or after it was emptied with nothing set,
    // there is no owner to report.
    return ForeignIsOurs(s) && !s.set.empty() ? s.owner : nullptr;
}

namespace tidemark::window {

// Replaces the whole clipboard with this text. The state's mutex must not be held by the caller,
// since the calls below each lock it.
bool SetClipboardText(std::string_view utf8, HWND owner)
{
    const std::u16string wide =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
    // Allocated before the clipboard is touched, so running out of memory leaves the old content
    // in place.
    HGLOBAL block = NewGlobal(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    if (!block)
        return false;
    if (!OpenClipboard(owner)) {
        GlobalFree(block);
        return false;
    }
    // Removes the other formats, which would otherwise stay beside the new text.
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    // A refused block was not taken over and is still ours to free.
    if (!set)
        GlobalFree(block);
    CloseClipboard();
    return set;
}

// Returns UTF-8, or an empty string both when there is no text and when another thread has the
// clipboard open. Opening also frees handles given out earlier, so none may be in use across this
// call.
std::string GetClipboardText()
{
    if (!OpenClipboard(nullptr))
        return {};
    std::string text;
    // The text is copied out while the clipboard is open; the block stays with the state and is
    // not freed here.
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT))
        text = UnicodeText(GlobalBytes(block)).toStdString();
    CloseClipboard();
    return text;
}

}  // namespace tidemark::window
