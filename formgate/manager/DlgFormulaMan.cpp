#include "formgate/manager/DlgFormulaMan.h"

#include <exception>

#include "core/HostAlloc.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/keyboard/WndKeyboard.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/WinUser.h"
#include "ui/controls/PymTabCtrl.h"

namespace {

// The manager's tabs: caption and formula type, in tab order.
struct ManagerTab {
    const char* caption;
    int type;
};
constexpr ManagerTab kManagerTabs[4] = {{"技术指标", 1}, {"交易系统", 4}, {"条件选股", 2}, {"五彩Ｋ线", 8}};

constexpr UINT kTabControlId = 1080;
constexpr UINT kFirstTreeId = 1001;
constexpr UINT kPickerTreeId = 1001;
constexpr UINT kTreeImagesId = 28601;

// The window object a request's data points at, when it is one of the
// live windows' objects: a request may carry anything, and reading a
// pointer that is no window as one would crash.
struct WindowSearch {
    const void* wanted;
    CWnd* found = nullptr;
};

BOOL MatchWindow(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    if (CWnd* object = CWnd::FromHandlePermanent(window); object && object == search->wanted)
        search->found = object;
    return search->found ? FALSE : TRUE;
}

BOOL MatchWindowOrChild(HWND window, LPARAM lParam)
{
    if (MatchWindow(window, lParam))
        ::EnumChildWindows(window, MatchWindow, lParam);
    return reinterpret_cast<WindowSearch*>(lParam)->found ? FALSE : TRUE;
}

CWnd* LiveWindowObject(const void* data)
{
    WindowSearch search{data};
    if (data)
        ::EnumWindows(MatchWindowOrChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFormulaMan, CWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgFormulaMan::CDlgFormulaMan(CDlgFormulaMan** ownerSlot) : m_ownerSlot(ownerSlot) {}

CDlgFormulaMan::~CDlgFormulaMan()
{
    if (m_hWnd) {
        // Deleted with its window still there (the library's unload): the
        // window goes without deleting this object a second time.
        m_ownerSlot = nullptr;
        DestroyWindow();
    }
}

BOOL CDlgFormulaMan::CreateManager(HWND parent)
{
    if (!CreateEx(0, nullptr, "公式管理器", WS_POPUP | WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, parent, nullptr))
        return FALSE;
    // The library's own memory hooks until the host gives its pair.
    if (!GetHostAlloc() || !GetHostFree())
        SetHostHooks(HostAllocHook, ReleaseTyped);
    SetupHostLinks(nullptr);
    BuildTrees();
    RegisterExpressHandler(ExpressService::EmbedTree, [this](int, ExpressRequest& request) {
        return reinterpret_cast<LRESULT>(EmbedPickerTree(request));
    });
    return TRUE;
}

// The tab control with the four trees, each built from the formula table.
void CDlgFormulaMan::BuildTrees()
{
    m_treeImages = static_cast<CImageList*>(GetHostImageList());
    if (!m_treeImages) {
        m_ownImages = std::make_unique<CImageList>();
        if (m_ownImages->Create(kTreeImagesId, 16, 0, RGB(0, 128, 128)))
            m_treeImages = m_ownImages.get();
    }
    CRect client;
    GetClientRect(&client);
    m_tabs = std::make_unique<CPymTabCtrl>();
    if (!m_tabs->Create(WS_CHILD | WS_VISIBLE, client, this, kTabControlId)) {
        LogFormgateError(__FILE__, __LINE__, "formula manager: its tab control could not be created");
        return;
    }
    for (int i = 0; i < 4; ++i)
        m_tabs->InsertItem(i, kManagerTabs[i].caption);
    CRect area = client;
    CRect header;
    if (m_tabs->CTabCtrl::GetItemRect(0, &header))
        area.top = header.bottom + 1;
    constexpr DWORD kStyle = WS_CHILD | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_EDITLABELS | TVS_SHOWSELALWAYS;
    for (int i = 0; i < 4; ++i) {
        auto tree = std::make_unique<CFormulaTreeCtrl>(CString(kManagerTabs[i].caption));
        const DWORD style = kStyle | (i == 0 ? WS_VISIBLE : 0);
        if (!tree->CreateEx(WS_EX_CLIENTEDGE, style, area, m_tabs.get(), kFirstTreeId + static_cast<UINT>(i))) {
            LogFormgateError(__FILE__, __LINE__, "formula manager: a formula tree could not be created");
            continue;
        }
        tree->SetMode(kTreeManager);
        if (m_treeImages)
            tree->SetImageList(m_treeImages, TVSIL_NORMAL);
        tree->SetOwnerWindow(this);
        tree->LoadTree(CString(kManagerTabs[i].caption), kManagerTabs[i].type, 0);
        m_trees[static_cast<size_t>(i)] = std::move(tree);
    }
}

void CDlgFormulaMan::SaveTrees()
{
    for (const auto& tree : m_trees)
        if (tree)
            tree->SaveTree();
}

CFormulaTreeCtrl* CDlgFormulaMan::GetTabTree(int index) const
{
    if (index < 0 && m_tabs && m_tabs->m_hWnd)
        index = m_tabs->GetCurSel();
    if (index < 0 || index >= static_cast<int>(m_trees.size()))
        return nullptr;
    CFormulaTreeCtrl* tree = m_trees[static_cast<size_t>(index)].get();
    return tree && tree->m_hWnd ? tree : nullptr;
}

CFormulaTreeCtrl* CDlgFormulaMan::FindTabTree(int type) const
{
    for (const auto& tree : m_trees) {
        if (tree && tree->m_hWnd && tree->GetTreeType() == type)
            return tree.get();
    }
    return nullptr;
}

void CDlgFormulaMan::CopyAllTrees(CFormulaTreeCtrl* target, uint32_t flags)
{
    if (!target)
        return;
    for (const PickerCopy& copy : PlanCopyAllTrees(flags))
        target->CopyFrom(FindTabTree(copy.type), copy.flags, static_cast<uint32_t>(copy.argument));
}

void CDlgFormulaMan::FillPicker(CFormulaTreeCtrl& picker, const PickerRecord& record)
{
    // Filled afresh: copying over what a picker holds would show each
    // formula twice, and keep formulas that are gone.
    picker.Clear();
    for (const PickerCopy& copy : PlanPickerCopies(record))
        picker.CopyFrom(FindTabTree(copy.type), copy.flags, static_cast<uint32_t>(copy.argument));
    if (record.copyFlags & kCopyRemoveEmpty)
        picker.RemoveEmptyItems();
}

CFormulaTreeCtrl* CDlgFormulaMan::EmbedPickerTree(const ExpressRequest& request)
{
    CWnd* container = LiveWindowObject(request.data);
    if (!container) {
        if (request.data)
            LogFormgateError(__FILE__, __LINE__, "formula picker: the request names no window to hold it");
        return nullptr;
    }
    CRect client;
    container->GetClientRect(&client);
    auto picker = std::make_unique<CFormulaTreeCtrl>();
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS;
    if (!picker->Create(kStyle, client, container, kPickerTreeId)) {
        LogFormgateError(__FILE__, __LINE__, "formula picker: its tree could not be created in the host window");
        return nullptr;
    }
    if (m_treeImages)
        picker->SetImageList(m_treeImages, TVSIL_NORMAL);
    picker->SetOwnerWindow(this);
    picker->SetMode(kTreePicker);
    const PickerRecord record = EmbedPickerRecord(request.type, request.argument);
    // The copies use the request's argument even where the record keeps 0.
    PickerRecord plan = record;
    plan.argument = request.argument;
    if ((record.typeMask & 0xF) == 0) {
        CopyAllTrees(picker.get(), kCopyAppend);
        if (record.copyFlags & kCopyRemoveEmpty)
            picker->RemoveEmptyItems();
    } else {
        FillPicker(*picker, plan);
    }
    m_pickers.emplace_back(std::move(picker), record);
    return m_pickers.back().first.get();
}

void CDlgFormulaMan::RefreshPickers()
{
    for (auto& [picker, record] : m_pickers) {
        if (picker && picker->m_hWnd)
            FillPicker(*picker, record);
    }
}

void CDlgFormulaMan::DestroyPickers()
{
    for (auto& [picker, record] : m_pickers) {
        if (picker && picker->m_hWnd)
            picker->DestroyWindow();
    }
    m_pickers.clear();
}

CSymbolMap* CDlgFormulaMan::SetupHostLinks(HWND host)
{
    if (host)
        SetFormgateHostWindow(host);
    const bool linked = GetFormulaTable() != nullptr;
    HWND window = GetFormgateHostWindow();
    CSymbolMap* formulas = ::SetupHostLinks(window, RegisterBuiltinFunctions);
    // The engine takes a host's answer only when it is whole; otherwise it
    // falls back on tables of its own, which the host should hear of.
    if (!linked && window && ::IsWindow(window) && GetDataRequestTarget() != window)
        LogFormgateError(__FILE__, __LINE__,
                         "host link: the host's answer to \"Compile Data\" 0 is empty or short; "
                         "the library works on tables of its own");
    return formulas;
}

void CDlgFormulaMan::CreateKeyboardWizard()
{
    if (m_keyboard || !GetFormgateHostWindow() || !::IsWindow(GetFormgateHostWindow()))
        return;
    auto wizard = std::make_unique<CWndKeyboard>();
    if (!wizard->CreateWizard(GetFormgateHostWindow())) {
        LogFormgateError(__FILE__, __LINE__, "keyboard wizard: its window could not be created");
        return;
    }
    m_keyboard = std::move(wizard);
}

HWND CDlgFormulaMan::ShowKeyboardWizard(int showCommand, ExpressRequest* request)
{
    return m_keyboard ? m_keyboard->ShowFromRequest(showCommand, request) : nullptr;
}

void CDlgFormulaMan::UpdateKeyboardItems(int command, ExpressRequest* request)
{
    if (m_keyboard && m_keyboard->List().m_hWnd)
        m_keyboard->List().UpdateItems(command, request);
}

void CDlgFormulaMan::OnDestroy()
{
    TearDown();
    CWnd::OnDestroy();
}

// The singletons go first, then the shared tables are emptied: the library
// made every entry it deletes (the built-ins) or was handed them to manage.
void CDlgFormulaMan::TearDown()
{
    try {
        RegisterExpressHandler(ExpressService::EmbedTree, {});
        m_keyboard.reset();
        // The pickers go even when their host windows went before them.
        DestroyPickers();
        if (m_unloading)
            return;
        for (CSymbolMap* table : {GetFormulaTable(), GetSharedTable(), GetBuiltinTable()})
            if (table)
                CSymbolMap::DeleteAll(table, false);
        // Tables the library made itself go with it; a later open links anew.
        ResetHostLinks();
    } catch (const std::exception& error) {
        LogFormgateError(__FILE__, __LINE__, error.what());
    }
}

void CDlgFormulaMan::PostNcDestroy()
{
    CDlgFormulaMan** slot = m_ownerSlot;
    if (!slot)
        return;
    if (*slot == this)
        *slot = nullptr;
    delete this;
}
