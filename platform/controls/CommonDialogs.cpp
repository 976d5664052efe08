// The common dialogs: answers queued by tests first; a headless run without
// an answer cancels; otherwise the toolkit's dialogs.

#include "platform/controls/CommonDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/base/PathMap.h"
#include "platform/frame/detail/PrintSupport.h"
#include "platform/frame/detail/Printer.h"
#include "platform/window/WinApp.h"
#include "platform/controls/detail/TestHooks.h"

// Runs the file, folder, colour, font and print dialogs, both as plain functions working on a
// record and as classes around most of them. A class fills its record in the constructor, DoModal
// adds the owner window and calls the function, and the accessors then read the record or the
// members it points to. A toolkit dialog runs with its owner disabled and goes through
// RunToolkitDialog, which moves it to the GUI thread when needed. The error code and the printer
// name are kept per thread, so read them on the calling thread before another dialog replaces
// them.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

namespace {

using namespace tidemark::controls::detail;

// Zero after a FALSE result means a cancel or a missing record; a file buffer that is too small
// sets a code. The folder browser does not touch it.
thread_local DWORD t_lastError = 0;
// Printer of the last accepted PrintDlgA on this thread; a cancel leaves the earlier name in
// place.
thread_local std::string t_printDevice;

QString ToQ(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string FromQ(const QString& text) { return text.toUtf8().toStdString(); }

// Keeps the owner disabled while a toolkit dialog runs.
class OwnerDisabled {
public:
    // Remembers the owner only if it was enabled. One that something else had already disabled is
    // ignored, so the destructor does not enable it too early.
    explicit OwnerDisabled(HWND owner) : m_owner(owner && ::IsWindow(owner) && ::IsWindowEnabled(owner) ? owner : nullptr)
    {
        if (m_owner)
            ::EnableWindow(m_owner, FALSE);
    }
    ~OwnerDisabled()
    {
        // The owner may have been destroyed while the dialog ran, so its handle is checked again.
        // Enabling comes before activation because a disabled window should not receive the focus.
        if (m_owner && ::IsWindow(m_owner)) {
            ::EnableWindow(m_owner, TRUE);
            ::SetActiveWindow(m_owner);
        }
    }
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;

private:
    HWND m_owner;
};

// The toolkit's dialogs live on the GUI thread. Called from another
// user-interface thread, the dialog runs there while this thread keeps
// handling its own messages, as its modal loop would.
void RunToolkitDialog(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or already on its thread, the work runs directly. Queueing it
    // to the same thread and then waiting would block for ever. On this path an exception from
    // work reaches the caller.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // Peeking makes the system create this thread's message queue. Posting to a thread without one
    // fails, and the loop below could then sleep on after the dialog has ended.
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue the end is posted to
    // Shared ownership, because the queued function still holds the flag while it posts its
    // wake-up message, by which time this function may already have returned. Capturing work by
    // reference is enough, since it is last used before the flag is set.
    auto done = std::make_shared<std::atomic<bool>>(false);
    const DWORD caller = ::GetCurrentThreadId();
    QMetaObject::invokeMethod(
        app,
        [&work, done, caller] {
            try {
                work();
            } catch (...) {
                // Nothing chosen; the caller must not wait for ever.
            }
            // The flag is set before the message is posted, so a loop woken by that message finds
            // it true.
            done->store(true);
            ::PostThreadMessageA(caller, WM_NULL, 0, 0);
        },
        Qt::QueuedConnection);
    bool quit = false;
    int quitCode = 0;
    while (!done->load()) {
        // GetMessage returns zero for WM_QUIT and removes it from the queue. Leaving here would
        // destroy what work refers to while the dialog is still open, so the loop goes on.
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            quit = true;  // kept for the caller's loop
            quitCode = static_cast<int>(msg.wParam);
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // Posts the quit again, otherwise the caller's own message loop would not learn that it should
    // end.
    if (quit)
        ::PostQuitMessage(quitCode);
}

// The pairs of a NUL-separated filter.
std::vector<std::pair<std::string, std::string>> FilterPairs(LPCSTR filter)
{
    // "Text\0*.txt\0All\0\0" gives {Text, *.txt} and {All, *.*}: after "All" the next character is
    // the closing NUL, so the missing pattern becomes "*.*". An empty name ends the list, so the
    // input must finish with two NULs.
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!filter)
        return pairs;
    const char* p = filter;
    while (*p) {
        std::string name = p;
        p += name.size() + 1;
        if (!*p) {
            pairs.emplace_back(name, "*.*");
            break;
        }
        std::string pattern = p;
        p += pattern.size() + 1;
        pairs.emplace_back(std::move(name), std::move(pattern));
    }
    return pairs;
}

// Writes the pairs with bars in place of NULs, as "Text|*.txt||" for one pair. No pairs give an
// empty string without the closing bar.
std::string FilterForDisplay(LPCSTR filter)
{
    std::string text;
    for (const auto& [name, pattern] : FilterPairs(filter))
        text += name + "|" + pattern + "|";
    return text.empty() ? text : text + "|";
}

// Qt separates patterns with spaces and filters with ";;", so {Text, *.txt;*.log} becomes "Text
// (*.txt *.log)". The order is kept, which lets RunFileDialog match positions with nFilterIndex.
QString QtFilter(LPCSTR filter)
{
    QStringList parts;
    for (const auto& [name, pattern] : FilterPairs(filter)) {
        QString patterns = ToQ(pattern);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        parts << ToQ(name) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return parts.join(QStringLiteral(";;"));
}

// Gives the index where the file name starts, accepting both kinds of slash: 5 for "C:/a/x.txt",
// and 0 for a path without a separator.
size_t LastSeparator(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

// Adds the default extension to a name that has none.
std::string WithDefaultExtension(std::string path, LPCSTR defExt)
{
    if (!defExt || !*defExt)
        return path;
    // The search starts at the file name, so a dot in a folder does not count: "v1.2/report" with
    // "txt" becomes "v1.2/report.txt". Any dot in the name itself, even a final one, keeps the
    // path as it is.
    const size_t nameStart = LastSeparator(path);
    if (path.find('.', nameStart) != std::string::npos)
        return path;
    return path + "." + (defExt[0] == '.' ? defExt + 1 : defExt);
}

// Fills the record with the chosen paths; false when the buffer is too small.
bool StoreFileResult(LPOPENFILENAMEA ofn, const std::vector<std::string>& chosen)
{
    // chosen must not be empty, since its first entry is read below; RunFileDialog returns earlier
    // in that case.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0)
        return false;
    std::string buffer;
    if (chosen.size() > 1 && (ofn->Flags & OFN_ALLOWMULTISELECT)) {
        // The folder, then each name, NUL-separated, two NULs at the end.
        const std::string& first = chosen.front();
        // The folder comes from the first path alone, so all chosen files must lie in the same
        // one. For "C:/a/x.txt" and "C:/a/y.txt" the buffer becomes "C:/a\0x.txt\0y.txt\0\0" with
        // nFileOffset 5, one more than the folder's length. FirstPath and GetNextPathName
        // recognise several names by exactly that relation.
        std::string folder = first.substr(0, LastSeparator(first));
        // A folder that is just "/" keeps its slash; otherwise nothing would be left of it.
        if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
            folder.pop_back();
        buffer = folder;
        buffer += '\0';
        for (const std::string& path : chosen) {
            buffer += path.substr(LastSeparator(path));
            buffer += '\0';
        }
        ofn->nFileOffset = static_cast<WORD>(folder.size() + 1);
        ofn->nFileExtension = 0;
    } else {
        buffer = chosen.front();
        const size_t nameStart = LastSeparator(buffer);
        ofn->nFileOffset = static_cast<WORD>(nameStart);
        const size_t dot = buffer.find_last_of('.');
        // Points just past the last dot of the name: 7 for "C:/a/x.txt". Without a dot it is the
        // path's length, the position of the terminating NUL, and the comparison below is skipped.
        ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= nameStart ? dot + 1 : buffer.size());
        if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
            const std::string title = buffer.substr(nameStart);
            // A long title is cut to leave room for its NUL.
            const size_t count = std::min(title.size(), static_cast<size_t>(ofn->nMaxFileTitle - 1));
            std::memcpy(ofn->lpstrFileTitle, title.data(), count);
            ofn->lpstrFileTitle[count] = '\0';
        }
        if (ofn->lpstrDefExt && ofn->nFileExtension < buffer.size()) {
            const char* ext = ofn->lpstrDefExt[0] == '.' ? ofn->lpstrDefExt + 1 : ofn->lpstrDefExt;
            // Compares without regard to case and ignores a leading dot in the default extension,
            // so "x.TXT" with ".txt" clears the flag. The flag is written both ways because the
            // record may be used again.
            if (!EqualsNoCaseAscii(buffer.c_str() + ofn->nFileExtension, ext))
                ofn->Flags |= OFN_EXTENSIONDIFFERENT;
            else
                ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
        }
    }
    // Ends a single path, or adds the second NUL that closes a list of names. It must be counted
    // before the size check.
    buffer += '\0';
    if (buffer.size() > ofn->nMaxFile) {
        // The size needed, in the first two bytes, as the system does.
        if (ofn->nMaxFile >= 2) {
            const WORD needed = static_cast<WORD>(std::min<size_t>(buffer.size(), 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        t_lastError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(ofn->lpstrFile, buffer.data(), buffer.size());
    return true;
}

BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool open)
{
    t_lastError = 0;
    if (!ofn)
        return FALSE;
    // Copied before the record is changed, so a test sees what the caller asked for and not the
    // result.
    tidemark::testing::FileDialogSeen seen;
    seen.open = open;
    seen.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    seen.filter = FilterForDisplay(ofn->lpstrFilter);
    seen.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    seen.fileName = ofn->lpstrFile ? ofn->lpstrFile : "";
    seen.defaultExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    seen.flags = ofn->Flags;

    std::vector<std::string> chosen;
    FileDialogAnswer answer;
    // A queued answer with no paths stands for the user cancelling. Its paths get the default
    // extension just as a typed name would.
    if (TakeFileDialogAnswer(answer)) {
        if (answer.seen)
            *answer.seen = seen;
        if (answer.paths.empty())
            return FALSE;
        for (const std::string& path : answer.paths)
            chosen.push_back(WithDefaultExtension(path, ofn->lpstrDefExt));
        // Zero or less leaves the caller's filter choice alone.
        if (answer.filterIndex > 0)
            ofn->nFilterIndex = static_cast<DWORD>(answer.filterIndex);
    } else if (HeadlessRun()) {
        std::cerr << "unanswered " << (open ? "open" : "save") << " file dialog \"" << seen.title << "\" (filter "
                  << seen.filter << "): cancelled\n";
        return FALSE;
    } else {
        OwnerDisabled disabled(ofn->hwndOwner);
        const QString caption = seen.title.empty() ? (open ? QStringLiteral("打开") : QStringLiteral("另存为")) : ToQ(seen.title);
        QString start = ToQ(seen.initialDir.empty() ? std::string() : ToNativePath(seen.initialDir));
        if (!seen.fileName.empty()) {
            const std::string name = ToNativePath(seen.fileName);
            start = start.isEmpty() ? ToQ(name) : start + QLatin1Char('/') + ToQ(name);
        }
        const QString filter = QtFilter(ofn->lpstrFilter);
        // Split from the joined text so the entries equal the strings Qt reports back, which makes
        // the lookup after the dialog work.
        const QStringList filters = filter.split(QStringLiteral(";;"));
        QString selectedFilter;
        // nFilterIndex counts from 1, with 0 meaning no preference; a value past the end is
        // ignored too.
        if (ofn->nFilterIndex >= 1 && static_cast<qsizetype>(ofn->nFilterIndex) <= filters.size())
            selectedFilter = filters[static_cast<qsizetype>(ofn->nFilterIndex) - 1];
        QFileDialog::Options options;
        // Qt asks before overwriting by default, while here the caller has to request it.
        if (!(ofn->Flags & OFN_OVERWRITEPROMPT))
            options |= QFileDialog::DontConfirmOverwrite;
        RunToolkitDialog([&] {
            if (open && (ofn->Flags & OFN_ALLOWMULTISELECT)) {
                for (const QString& path :
                     QFileDialog::getOpenFileNames(nullptr, caption, start, filter, &selectedFilter, options))
                    chosen.push_back(FromQ(path));
            } else {
                const QString path =
                    open ? QFileDialog::getOpenFileName(nullptr, caption, start, filter, &selectedFilter, options)
                         : QFileDialog::getSaveFileName(nullptr, caption, start, filter, &selectedFilter, options);
                // An empty path means the dialog was cancelled, so nothing is added and chosen
                // stays empty.
                if (!path.isEmpty())
                    chosen.push_back(WithDefaultExtension(FromQ(path), ofn->lpstrDefExt));
            }
        });
        if (chosen.empty())
            return FALSE;
        // Back to counting from 1. If Qt reports a filter that is not in the list, the old index
        // stays.
        const qsizetype index = filters.indexOf(selectedFilter);
        if (index >= 0)
            ofn->nFilterIndex = static_cast<DWORD>(index + 1);
    }
    return StoreFileResult(ofn, chosen) ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, true); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, false); }
DWORD CommDlgExtendedError() { return t_lastError; }

// ---------------------------------------------------------------------------
// Folder browser

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA bi)
{
    if (!bi)
        return nullptr;
    const std::string title = bi->lpszTitle ? bi->lpszTitle : "";
    // Stays without a value on a cancel or in an unanswered headless run, and both then return
    // null.
    std::optional<std::string> folder;
    FolderAnswer answer;
    if (TakeFolderAnswer(answer)) {
        if (answer.titleSeen)
            *answer.titleSeen = title;
        folder = answer.folder;
    } else if (HeadlessRun()) {
        std::cerr << "unanswered folder browser \"" << title << "\": cancelled\n";
    } else {
        OwnerDisabled disabled(bi->hwndOwner);
        RunToolkitDialog([&] {
            const QString path = QFileDialog::getExistingDirectory(nullptr, ToQ(title));
            if (!path.isEmpty())
                folder = FromQ(path);
        });
    }
    if (!folder)
        return nullptr;
    // Trailing separators go first, since the display name is what follows the last one:
    // "C:/data/" would give an empty name, "C:/data" gives "data". A lone "/" is kept.
    while (folder->size() > 1 && (folder->back() == '\\' || folder->back() == '/'))
        folder->pop_back();
    if (bi->pszDisplayName) {
        const std::string name = folder->substr(LastSeparator(*folder));
        // The caller's buffer must hold MAX_PATH characters, as the function's contract says;
        // longer names are cut.
        std::snprintf(bi->pszDisplayName, MAX_PATH, "%s", name.c_str());
    }
    // The caller owns the returned item list and has to free it.
    return ILCreateFromPathA(folder->c_str());
}

// ---------------------------------------------------------------------------
// Colour

namespace {

// The sixteen custom colours shared by the CColorDialog objects of the process. They start white,
// and edits last until the program ends.
COLORREF g_customColors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

}  // namespace

BOOL ChooseColorA(LPCHOOSECOLORA cc)
{
    t_lastError = 0;
    if (!cc)
        return FALSE;
    std::optional<COLORREF> color;
    if (TakeColorAnswer(color)) {
        // answered
    } else if (HeadlessRun()) {
        std::cerr << "unanswered colour dialog: cancelled\n";
    } else {
        OwnerDisabled disabled(cc->hwndOwner);
        // Without CC_RGBINIT the dialog starts on black, whatever rgbResult holds.
        const COLORREF start = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
        RunToolkitDialog([&] {
            // Qt keeps its own custom colours for the whole process, so the caller's set is loaded
            // before the dialog opens.
            if (cc->lpCustColors)
                for (int i = 0; i < 16; ++i)
                    QColorDialog::setCustomColor(i, QColor(GetRValue(cc->lpCustColors[i]), GetGValue(cc->lpCustColors[i]),
                                                           GetBValue(cc->lpCustColors[i])));
            const QColor chosen = QColorDialog::getColor(QColor(GetRValue(start), GetGValue(start), GetBValue(start)));
            if (chosen.isValid())
                color = RGB(chosen.red(), chosen.green(), chosen.blue());
            // Runs after a cancel too: custom colours edited in the dialog are kept even when no
            // colour was picked.
            if (cc->lpCustColors)
                for (int i = 0; i < 16; ++i) {
                    const QColor custom = QColorDialog::customColor(i);
                    cc->lpCustColors[i] = RGB(custom.red(), custom.green(), custom.blue());
                }
        });
    }
    // On a cancel rgbResult still holds the caller's colour.
    if (!color)
        return FALSE;
    cc->rgbResult = *color;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Font

BOOL ChooseFontA(LPCHOOSEFONTA cf)
{
    t_lastError = 0;
    // The LOGFONT is both the input and the place for the result, so nothing can be done without
    // it.
    if (!cf || !cf->lpLogFont)
        return FALSE;
    std::optional<tidemark::testing::FontAnswer> chosen;
    if (TakeFontAnswer(chosen)) {
        // answered
    } else if (HeadlessRun()) {
        std::cerr << "unanswered font dialog: cancelled\n";
    } else {
        OwnerDisabled disabled(cf->hwndOwner);
        QFont initial;
        // Without this flag the LOGFONT may hold anything, so the dialog starts from Qt's default
        // font.
        if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
            const LOGFONTA& lf = *cf->lpLogFont;
            if (lf.lfFaceName[0])
                initial.setFamily(QString::fromUtf8(lf.lfFaceName));
            // A negative height measures the characters and a positive one the whole cell; both
            // are taken as a pixel size here. Zero asks for a default height, so Qt's own stays.
            if (lf.lfHeight != 0)
                initial.setPixelSize(std::abs(static_cast<int>(lf.lfHeight)));
            // Weights are reduced to two steps: FW_BOLD and above are bold, anything lighter is
            // normal.
            initial.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
            initial.setItalic(lf.lfItalic != 0);
        }
        bool ok = false;
        QFont font;
        RunToolkitDialog([&] { font = QFontDialog::getFont(&ok, initial); });
        if (ok) {
            tidemark::testing::FontAnswer answer;
            std::snprintf(answer.font.lfFaceName, sizeof answer.font.lfFaceName, "%s", font.family().toUtf8().constData());
            // Qt gives -1 as the pixel size of a font set in points, so the size is converted at
            // 96 pixels an inch and rounded: 12 points give 16 pixels, 10 points give 13.
            const int pixels = font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
            // Negative, so that LOGFONT reads it as character height and not cell height.
            answer.font.lfHeight = -pixels;
            answer.font.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
            answer.font.lfItalic = font.italic() ? 1 : 0;
            answer.font.lfUnderline = font.underline() ? 1 : 0;
            answer.font.lfStrikeOut = font.strikeOut() ? 1 : 0;
            answer.font.lfCharSet = DEFAULT_CHARSET;
            // Qt's font dialog offers no colour, so the caller's is carried through unchanged.
            answer.color = cf->rgbColors;
            chosen = answer;
        }
    }
    if (!chosen)
        return FALSE;
    *cf->lpLogFont = chosen->font;
    if (cf->Flags & CF_EFFECTS)
        cf->rgbColors = chosen->color;
    const int pixels = std::abs(static_cast<int>(chosen->font.lfHeight));
    // Adding 48, half of 96, rounds to the nearest tenth: 13 pixels give (9360 + 48) / 96 = 98,
    // that is 9.8 points.
    cf->iPointSize = (pixels * 72 * 10 + 48) / 96;  // tenths of a point at 96 pixels an inch
    cf->nFontType = static_cast<WORD>(chosen->font.lfWeight >= FW_BOLD ? 0x0100 : 0x0400);  // bold or regular
    return TRUE;
}

// ---------------------------------------------------------------------------
// Printer

namespace tidemark::controls {
// Passes the printer name from PrintDlgA to CPrintDialog. It has to be called on the thread that
// ran the dialog.
std::string PrintDialogDeviceName() { return t_printDevice; }
}  // namespace tidemark::controls

BOOL PrintDlgA(LPPRINTDLGA pd)
{
    t_lastError = 0;
    if (!pd)
        return FALSE;
    std::optional<tidemark::testing::PrintAnswer> chosen;
    // The default printer is reported without showing a dialog, so this comes first and leaves
    // queued answers and the headless check alone.
    if (pd->Flags & PD_RETURNDEFAULT) {
        tidemark::testing::PrintAnswer answer;
        answer.printerName = tidemark::frame::detail::DefaultPrinterName();
        answer.copies = 1;
        chosen = answer;
    } else if (TakePrintAnswer(chosen)) {
        // answered
    } else if (HeadlessRun()) {
        std::cerr << "unanswered print dialog: cancelled\n";
    } else {
        OwnerDisabled disabled(pd->hwndOwner);
        // Without the print library there is no printer to choose: as a cancel.
        if (tidemark::frame::detail::PrintSupport* printing = tidemark::frame::detail::Printing()) {
            RunToolkitDialog([&] {
                tidemark::testing::PrintAnswer answer;
                if (printing->AskForPrinter(*pd, answer))
                    chosen = answer;
            });
        }
    }
    // A cancel leaves the record and the remembered printer as they were.
    if (!chosen)
        return FALSE;
    // An answer that names no printer means the default one. The name is stored before the device
    // context below is created from it.
    t_printDevice = chosen->printerName.empty() ? tidemark::frame::detail::DefaultPrinterName() : chosen->printerName;
    // Guards against zero or negative counts, which would become useless or huge as a WORD.
    pd->nCopies = static_cast<WORD>(std::max(1, chosen->copies));
    // One positive page number is enough to select a page range. Without one, both range flags are
    // cleared, which means all pages, and nFromPage and nToPage keep their old values.
    if (chosen->fromPage > 0 || chosen->toPage > 0) {
        pd->Flags = (pd->Flags & ~(PD_SELECTION)) | PD_PAGENUMS;
        pd->nFromPage = static_cast<WORD>(chosen->fromPage);
        pd->nToPage = static_cast<WORD>(chosen->toPage);
    } else {
        pd->Flags &= ~(PD_PAGENUMS | PD_SELECTION);
    }
    // Both flags get a device context from CreateDCA, which the caller must delete. If creation
    // fails, hDC is null and the result is still TRUE.
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC))
        pd->hDC = ::CreateDCA("WINSPOOL", t_printDevice.c_str(), nullptr, nullptr);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CCommonDialog

CCommonDialog::~CCommonDialog() = default;

// Tries the given parent, then the application's main window, then the active window, so a dialog
// without an explicit parent still blocks a sensible owner.
HWND CCommonDialog::OwnerWindow() const
{
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd())
        return m_pParentWnd->GetSafeHwnd();
    if (CWnd* main = AfxGetMainWnd())
        return main->GetSafeHwnd();
    return ::GetActiveWindow();
}

// ---------------------------------------------------------------------------
// CFileDialog

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags, LPCSTR lpszFilter,
                         CWnd* pParentWnd, DWORD dwSize, BOOL /*bVistaStyle*/)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog)
{
    m_ofn.lStructSize = dwSize ? dwSize : static_cast<DWORD>(sizeof(OPENFILENAME));
    // The record points into this object's own buffers, so it is usable only while the object
    // lives and stays in place.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
    // The text is copied into a member because the record keeps a bare pointer, and the caller's
    // string may be gone by the time DoModal runs.
    if (lpszDefExt) {
        m_defExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_defExt.c_str();
    }
    if (lpszFileName)
        std::snprintf(m_szFileName, sizeof m_szFileName, "%s", lpszFileName);
    if (lpszFilter) {
        std::string filter = lpszFilter;
        // Callers write "Text|*.txt||", while the record needs NULs as separators.
        std::replace(filter.begin(), filter.end(), '|', '\0');
        // Two NULs end it whatever the caller wrote.
        filter.push_back('\0');
        filter.push_back('\0');
        // The length is passed explicitly, since a plain C string constructor would stop at the
        // first NUL and keep just the first name.
        m_strFilter = CString(filter.data(), static_cast<int>(filter.size()));
        m_ofn.lpstrFilter = m_strFilter.GetString();
    }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = OwnerWindow();
    if (m_ofn.Flags & OFN_ALLOWMULTISELECT) {
        // The default buffer is too small for many names: give it room.
        if (m_ofn.lpstrFile == m_szFileName) {
            m_multiBuffer.assign(64 * 1024, '\0');
            // The preset name moves along, and the zeroed buffer supplies its terminator.
            std::memcpy(m_multiBuffer.data(), m_szFileName, std::strlen(m_szFileName));
            m_ofn.lpstrFile = m_multiBuffer.data();
            m_ofn.nMaxFile = static_cast<DWORD>(m_multiBuffer.size());
        }
    }
    const BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    // Copies up to the first NUL, so after a choice of several files this member holds the folder.
    // The path accessors read the record's buffer instead.
    if (m_ofn.lpstrFile == m_multiBuffer.data() && !m_multiBuffer.empty())
        std::snprintf(m_szFileName, sizeof m_szFileName, "%s", m_multiBuffer.data());
    return ok ? IDOK : IDCANCEL;
}

namespace {

// The single path the record holds (the first one of several).
std::string FirstPath(const OPENFILENAME& ofn)
{
    if (!ofn.lpstrFile)
        return {};
    const std::string first = ofn.lpstrFile;
    // In a list the offset skips the folder and its NUL: "C:/a" has length 4 and offset 5. For a
    // single path the offset lies within the string, so the two cannot be confused.
    if (ofn.nFileOffset > 0 && ofn.nFileOffset == first.size() + 1) {
        // Several names: the folder, then the names.
        const std::string name = ofn.lpstrFile + ofn.nFileOffset;
        // StoreFileResult removed the folder's trailing separator, so one is put back unless the
        // folder is empty or still ends in one.
        return first + (first.empty() || first.back() == '\\' || first.back() == '/' ? "" : "/") + name;
    }
    return first;
}

}  // namespace

CString CFileDialog::GetPathName() const { return CString(FirstPath(m_ofn).c_str()); }

CString CFileDialog::GetFileName() const
{
    const std::string path = FirstPath(m_ofn);
    return CString(path.substr(LastSeparator(path)).c_str());
}

// Takes what follows the last dot, without the dot: "gz" for "x.tar.gz", and empty for a name that
// has none.
CString CFileDialog::GetFileExt() const
{
    const std::string name = GetFileName().GetString();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? CString() : CString(name.substr(dot + 1).c_str());
}

CString CFileDialog::GetFileTitle() const
{
    const std::string name = GetFileName().GetString();
    const size_t dot = name.find_last_of('.');
    // Without a dot the count is npos, which keeps the whole name; "x.tar.gz" gives "x.tar".
    return CString(name.substr(0, dot).c_str());
}

CString CFileDialog::GetFolderPath() const
{
    std::string path = FirstPath(m_ofn);
    const size_t cut = LastSeparator(path);
    // Drops the separator as well: "C:/a/x.txt" is cut at 5 and gives "C:/a". A bare file name
    // gives an empty string.
    path = path.substr(0, cut > 0 ? cut - 1 : 0);
    return CString(path.c_str());
}

// The position is a plain pointer into the record's buffer. Running the dialog again or replacing
// the buffer makes it useless.
POSITION CFileDialog::GetStartPosition() const
{
    if (!m_ofn.lpstrFile || !m_ofn.lpstrFile[0])
        return nullptr;
    return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const char* at = reinterpret_cast<const char*>(pos);
    if (!at || !m_ofn.lpstrFile) {
        pos = nullptr;
        return CString();
    }
    const std::string first = m_ofn.lpstrFile;
    const bool several = m_ofn.nFileOffset > 0 && m_ofn.nFileOffset == first.size() + 1;
    // A single path ends the walk at once.
    if (!several) {
        pos = nullptr;
        return CString(first.c_str());
    }
    // The start position refers to the folder, so the first call steps over it, and later
    // positions already point at a name. With "C:/a\0x.txt\0y.txt\0\0" the first call returns
    // "C:/a/x.txt" and leaves pos at "y.txt".
    if (at == m_ofn.lpstrFile)
        at += first.size() + 1;  // past the folder
    const std::string name = at;
    const char* next = at + name.size() + 1;
    // An empty string after the name is the closing NUL of the list, and a null position ends the
    // caller's loop.
    pos = *next ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : nullptr;
    const bool separated = !first.empty() && (first.back() == '\\' || first.back() == '/');
    return CString((first + (separated ? "" : "/") + name).c_str());
}

// ---------------------------------------------------------------------------
// CColorDialog

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd)
{
    m_cc.lStructSize = sizeof m_cc;
    m_cc.lpCustColors = g_customColors;
    // Black needs no flag, because ChooseColorA starts on black when CC_RGBINIT is missing.
    m_cc.Flags = dwFlags | CC_ENABLEHOOK | (clrInit != 0 ? CC_RGBINIT : 0);
    m_cc.rgbResult = clrInit;
}

CColorDialog::~CColorDialog() = default;

INT_PTR CColorDialog::DoModal()
{
    m_cc.hwndOwner = OwnerWindow();
    return ::ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}

// Hands out the live array of sixteen entries, not a copy, so writing to it changes what later
// dialogs show.
COLORREF* CColorDialog::GetSavedCustomColors() { return g_customColors; }

// ---------------------------------------------------------------------------
// CFontDialog

CFontDialog::CFontDialog(LPLOGFONTA lplfInitial, DWORD dwFlags, CDC* /*pdcPrinter*/, CWnd* pParentWnd) : CCommonDialog(pParentWnd)
{
    m_cf.lStructSize = sizeof m_cf;
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags | CF_ENABLEHOOK;
    if (lplfInitial) {
        // The font is copied, so the caller's structure is neither kept nor changed; the result is
        // read through GetCurrentFont.
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

CFontDialog::~CFontDialog() = default;

INT_PTR CFontDialog::DoModal()
{
    m_cf.hwndOwner = OwnerWindow();
    // Points the record back at the member, so the choice lands where GetCurrentFont reads it even
    // if a caller has changed the pointer.
    m_cf.lpLogFont = &m_lf;
    return ::ChooseFontA(&m_cf) ? IDOK : IDCANCEL;
}

void CFontDialog::GetCurrentFont(LPLOGFONTA lplf) const
{
    // Before DoModal, or after a cancel, this is still the initial font.
    if (lplf)
        *lplf = m_lf;
}

// ---------------------------------------------------------------------------
// CPrintDialog

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd), m_pd(m_pdActual)
{
    m_pd.lStructSize = sizeof m_pd;
    // A setup dialog returns no device context, while a print dialog asks for one, which PrintDlgA
    // then stores in hDC.
    m_pd.Flags = dwFlags | PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK | (bPrintSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
    m_pd.nCopies = 1;
    // With no page range chosen PrintDlgA leaves these values alone, so they stand for everything
    // from page 1 up to the largest WORD.
    m_pd.nFromPage = 1;
    m_pd.nToPage = 0xFFFF;
    m_pd.nMinPage = 1;
    m_pd.nMaxPage = 0xFFFF;
}

CPrintDialog::~CPrintDialog() = default;

INT_PTR CPrintDialog::DoModal()
{
    m_pd.hwndOwner = OwnerWindow();
    if (!::PrintDlgA(&m_pd))
        return IDCANCEL;
    // Read straight after the call, as the next accepted print dialog on this thread would replace
    // the name.
    m_strDevice = tidemark::controls::PrintDialogDeviceName().c_str();
    return IDOK;
}

BOOL CPrintDialog::GetDefaults()
{
    // The flags are saved because PrintDlgA clears range bits and two are changed here; restoring
    // them lets a later DoModal show the dialog as configured. PD_RETURNDC is removed so that
    // asking for the defaults creates no device context.
    const DWORD flags = m_pd.Flags;
    m_pd.Flags = (flags | PD_RETURNDEFAULT) & ~PD_RETURNDC;
    const BOOL ok = ::PrintDlgA(&m_pd);
    m_pd.Flags = flags;
    if (ok)
        m_strDevice = tidemark::controls::PrintDialogDeviceName().c_str();
    return ok;
}

HDC CPrintDialog::CreatePrinterDC()
{
    // The name is set by a successful DoModal or GetDefaults, so before either of them the result
    // is null.
    if (m_strDevice.IsEmpty())
        return nullptr;
    m_pd.hDC = ::CreateDCA("WINSPOOL", m_strDevice.GetString(), nullptr, nullptr);
    return m_pd.hDC;
}
