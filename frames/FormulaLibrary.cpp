/*
 * Loads the formula library, looks up its functions by name and forwards two kinds of request to
 * it. Get makes the first load attempt and hands back the one shared object even when that failed,
 * so callers test IsBound before using a pointer. IfLoaded and Release go through Instance and so
 * never cause a load.
 */
#include "frames/FormulaLibrary.h"

#include "core/RunLog.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/Library.h"
#include "platform/window/Wnd.h"

namespace {

template <class Fn>
Fn Bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(::GetProcAddress(module, name));
}

}  // namespace

CFormulaLibrary& CFormulaLibrary::Instance()
{
    static CFormulaLibrary library;
    return library;
}

CFormulaLibrary& CFormulaLibrary::Get()
{
    CFormulaLibrary& library = Instance();
    if (!library.m_bTried)
        library.Load();
    return library;
}

CFormulaLibrary* CFormulaLibrary::IfLoaded()
{
    CFormulaLibrary& library = Instance();
    return library.m_bBound ? &library : nullptr;
}

BOOL CFormulaLibrary::Load()
{
    // Marked before the attempt, so after a failure Get does not try again; a direct call to Load
    // still does, reusing a module that loaded but lacked a function.
    m_bTried = TRUE;
    if (m_bBound)
        return TRUE;
    if (!m_hModule)
        m_hModule = ::LoadLibraryA(FORMULA_LIBRARY_NAME);
    if (!m_hModule) {
        WriteErrorLog(MODULE_PROGRAM, "FormulaLibrary", __LINE__, "公式库装入失败");
        return FALSE;
    }
    openCompile = Bind<PymOpenCompileFn>(m_hModule, "PymOpenCompile");
    closeCompile = Bind<PymCloseCompileFn>(m_hModule, "PymCloseCompile");
    openExpress = Bind<PymOpenExpressFn>(m_hModule, "PymOpenExpress");
    onMessage = Bind<PymOnMessageFn>(m_hModule, "PymOnMessage");
    identity = Bind<PymcedifExpressFn>(m_hModule, "PymcedifExpress");
    findExpression = Bind<QKFindExpressionFn>(m_hModule, "QKFindExpression");
    showExpression = Bind<QKShowExpressionFn>(m_hModule, "QKShowExpression");
    setControlColor = Bind<SetControlColorFn>(m_hModule, "SetControlColor");
    m_bBound = openCompile && closeCompile && openExpress && onMessage && identity && findExpression &&
               showExpression && setControlColor;
    if (!m_bBound)
        WriteErrorLog(MODULE_PROGRAM, "FormulaLibrary", __LINE__, "公式库函数不全");
    return m_bBound;
}

void CFormulaLibrary::Release()
{
    CFormulaLibrary& library = Instance();
    // The library's own close must run while its code is still mapped, so it comes before
    // FreeLibrary. Assigning a fresh object then drops the stale pointers and clears m_bTried.
    if (library.closeCompile)
        library.closeCompile(0);
    if (library.m_hModule)
        ::FreeLibrary(library.m_hModule);
    library = CFormulaLibrary();
}

CExpression* PickFormulaThroughLibrary(CWnd* owner, ExpressRequest& request)
{
    CFormulaLibrary& library = CFormulaLibrary::Get();
    if (!library.IsBound() || !library.openExpress)
        return nullptr;
    // The request holds the owner in 32 bits; Windows handles have only 32 significant bits, so
    // nothing is lost.
    request.owner = static_cast<int32_t>(reinterpret_cast<intptr_t>(owner ? owner->m_hWnd : nullptr));
    library.openExpress(0, &request);
    return request.data.Formula();
}

void ImportFormulaFile(const char* path, int16_t flags)
{
    CFormulaLibrary& library = CFormulaLibrary::Get();
    if (!path || !library.IsBound() || !library.openExpress)
        return;
    // Record and request are locals, so the pointers passed are good only until this function
    // returns.
    const ImportFileRecord record{path, flags};
    ExpressRequest request(EXPRESS_IMPORT_FILE);
    request.data = &record;
    library.openExpress(0, &request);
}
