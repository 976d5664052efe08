/*
 * Starts the formula library for a host window, opens its manager and keeps the index from level-2
 * stock code to slot. Calls into the library go through the one CFormulaLibrary binding, after a
 * check that it is bound. The host is remembered only once the library has opened for it, which
 * the started test relies on. The index is a single shared map that each parse empties first, even
 * for a null list.
 */
#include "frames/FormulaHost.h"

#include <cstring>
#include <vector>

#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "draw/base/IndicatorRegistry.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutTechAnalysis.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "frames/FormulaLibrary.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "pages/PageFrameBase.h"
#include "platform/base/File.h"
#include "platform/window/WinUser.h"
#include "platform/base/FileSystem.h"

namespace {

constexpr size_t kCodeListRecord = 11;
constexpr int kOpenManagerHidden = 2;

std::map<std::string, int32_t>& CodeIndex()
{
    static std::map<std::string, int32_t> index;
    return index;
}

HWND g_libraryHost = nullptr;

// The technical indicators the library marks as common become the charts'
// common indicators, in the formula table's order.
void RegisterCommonIndicators()
{
    // Does nothing once the global name map has entries, so a later start leaves an existing set
    // alone.
    CPublicData* data = GetPublicData();
    CSymbolMap* table = data ? data->m_pFormulaTable : nullptr;
    if (!table || GetGlobalNameMap()->GetOrderSize() > 0)
        return;
    table->ForEach([data](const CString&, CValue* entry) {
        CExpression* formula = entry ? entry->GetFormula() : nullptr;
        if (formula && formula->GetType() == 1 && formula->TestFlags(kFormulaCommon))
            data->LoadAdvanceFile(entry, 0, 0, '+');
    });
}

}  // namespace

BOOL StartFormulaLibrary(HWND host)
{
    CFormulaLibrary& library = CFormulaLibrary::Get();
    if (!library.IsBound() || !host)
        return FALSE;
    if (library.openCompile(host, nullptr, kOpenManagerHidden, 0) == nullptr)
        return FALSE;
    g_libraryHost = host;
    RegisterCommonIndicators();
    return TRUE;
}

BOOL OpenFormulaManager(HWND frame)
{
    CFormulaLibrary& library = CFormulaLibrary::Get();
    if (!library.IsBound() || !library.identity || library.identity() != kFormgateIdentity || !library.openCompile)
        return FALSE;
    const BOOL opened = library.openCompile(frame, nullptr, 0, 0) != nullptr;
    if (opened)
        RefreshCostDistribution();
    return opened;
}

void RefreshCostDistribution()
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    if (!frame || !::IsWindow(frame->m_hWnd))
        return;
    CQKBaseView* view = frame->GetActiveBaseView();
    if (!view)
        return;
    CPtrList* objects = view->GetDrawObjList();
    // GetNext moves pos on as it returns the object, so the loop has no step of its own; only the
    // first matching chart is updated.
    for (POSITION pos = objects->GetHeadPosition(); pos != nullptr;)
        if (auto* chart = dynamic_cast<CCutTechAnalysis*>(static_cast<CQKBase*>(objects->GetNext(pos)))) {
            chart->UpdateCostDistribution();
            return;
        }
}

BOOL IsFormulaLibraryStarted() { return g_libraryHost && ::IsWindow(g_libraryHost) && CFormulaLibrary::Get().IsBound(); }

const std::map<std::string, int32_t>& GetLevel2CodeIndex() { return CodeIndex(); }

int ParseLevel2CodeList(const uint8_t* bytes, size_t length)
{
    CodeIndex().clear();
    if (!bytes)
        return 0;
    int taken = 0;
    // With 25 bytes, records are taken at 0 and 11; at 22 the end would be 33, so the last three
    // bytes are skipped and 2 is returned.
    for (size_t at = 0; at + kCodeListRecord <= length; at += kCodeListRecord) {
        int32_t slot;
        // Records are 11 bytes apart, so the slot may be unaligned and has to be copied out.
        std::memcpy(&slot, bytes + at, sizeof slot);
        const char* code = reinterpret_cast<const char*>(bytes + at + 4);
        // The six characters need no terminator: strnlen stops at a zero or at six. A repeated
        // code keeps its last slot but still counts in the result.
        CodeIndex()[std::string(code, strnlen(code, 6))] = slot;
        ++taken;
    }
    return taken;
}

BOOL LoadLevel2CodeList()
{
    const CString folder = GetFolderPath(FOLDER_DOWNLOAD_TEMP) + "CodeList\\";
    if (!CreateFolderPath(folder, TRUE))
        return FALSE;
    CFile file;
    if (!file.Open(folder + "CodeList.css", CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return FALSE;
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    if (bytes.empty())
        return FALSE;
    // Cut to the bytes actually read, so a short read leaves no zero filler to be parsed as
    // records.
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return ParseLevel2CodeList(bytes.data(), bytes.size()) > 0;
}
