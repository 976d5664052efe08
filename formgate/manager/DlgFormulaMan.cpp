#include "formgate/manager/DlgFormulaMan.h"

#include <exception>

#include "core/FileReplace.h"
#include "core/HostAlloc.h"
#include "formgate/editor/DlgFormulaNote.h"
#include "formgate/editor/DlgFormulaEdit.h"
#include "formgate/editor/EditorMessages.h"
#include "formgate/entry/FormgateGlobals.h"
#include "platform/window/WinThread.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/keyboard/WndKeyboard.h"
#include "formgate/manager/DlgFormulaFind.h"
#include "formgate/manager/DlgFormulaInOut.h"
#include "formgate/manager/LegacyFormulaImport.h"
#include "formgate/tools/alarm/AlarmServices.h"
#include "formgate/tools/alarm/DlgAlarmMan.h"
#include "formgate/tools/analysis/AnalysisTools.h"
#include "formgate/tools/backtest/BacktestTools.h"
#include "formgate/tools/ScreeningTools.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/Button.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/MessageBox.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/WinUser.h"
#include "controls/PymTabCtrl.h"

namespace {

// "Compile Data" the manager passes on to the host.
constexpr WPARAM kHostManagerData = 38;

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
constexpr UINT kCloseId = 2;

// The buttons of the bottom row, left to right.
struct ManagerButton {
    UINT id;
    const char* caption;
};
constexpr ManagerButton kBottomButtons[] = {
    {CDlgFormulaMan::IDC_EXPORT, "输出&O"},
    {CDlgFormulaMan::IDC_IMPORT, "引入&I"},
    {CDlgFormulaMan::IDC_TEMP_IMPORT, "临时引入&T"},
    {kCloseId, "关闭&C"},
};
// The column of commands on one formula, by slot from the top ("查找&F"
// is slot 0, "参数修改&P" slot 5); the commands of the editor and of find
// join it with their windows.
struct ColumnButton {
    UINT id;
    const char* caption;
    int slot;
};
constexpr ColumnButton kColumnButtons[] = {
    {CDlgFormulaMan::IDC_NEW, "新建&N", 1},
    {CDlgFormulaMan::IDC_MODIFY, "修改&U", 2},
    {CDlgFormulaMan::IDC_DELETE, "删除&D", 3},
    {CDlgFormulaMan::IDC_NOTES, "注释&E", 4},
    {CDlgFormulaMan::IDC_PARAMS, "参数修改&P", 5},
};
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
// The column the commands on one formula stand in.
constexpr int kColumnWidth = 80;

constexpr uint32_t kPackageVersion = 100001001;
constexpr uint64_t kMaxFormulaFile = 64ull << 20;
constexpr int kImportStarting = 100;

// The host's notice that an import is about to start (its cached formula lists go).
void NotifyImportStarting()
{
    if (HostNotifyFn notify = GetHostNotify())
        notify(0, 1, 0, kImportStarting);
}

// The formula file chooser of import ("引入公式") and export ("输出公式").
bool ChooseFormulaFile(BOOL open, CString& path, CWnd* parent)
{
    CFileDialog dialog(open, "EXP", path.IsEmpty() ? nullptr : path.GetString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "公式类型1 (*.EXP)|*.EXP|公式类型2 (*.FNC)|*.FNC|公式类型3 (*.DTA)|*.DTA|所有文件 (*.*)|*.*||",
                       parent);
    dialog.m_ofn.lpstrTitle = open ? "引入公式" : "输出公式";
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return true;
}

// Whether the bytes are a formula package (unpacked first when packed).
bool IsFormulaPackage(const std::vector<uint8_t>& file)
{
    std::optional<std::vector<uint8_t>> archive = formula_package::ArchiveOfFile(file);
    if (!archive || archive->size() < 8)
        return false;
    const uint8_t* p = archive->data() + 4;
    const uint32_t version = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return version == kPackageVersion;
}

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
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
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

BOOL CDlgFormulaMan::CreateManager(HWND parent, bool child)
{
    const DWORD style = child ? WS_CHILD : WS_POPUP | WS_OVERLAPPEDWINDOW;
    if (!CreateEx(0, nullptr, "公式管理器", style, 0, 0, 640, 480, parent, nullptr))
        return FALSE;
    // The library's own memory hooks until the host gives its pair.
    if (!GetHostAlloc() || !GetHostFree())
        SetHostHooks(HostAllocHook, ReleaseTyped);
    SetWindowText("公式管理");
    SetupHostLinks(nullptr);
    BuildTrees();
    CreateButtons();
    LayoutControls();
    // The trees chose their first roots before the buttons stood.
    FollowSelection();
    RegisterExpressHandler(ExpressService::EmbedTree, [this](int, ExpressRequest& request) {
        return reinterpret_cast<LRESULT>(EmbedPickerTree(request));
    });
    RegisterExpressHandler(ExpressService::ImportFile,
                           [this](int, ExpressRequest& request) { return ImportFileRequest(request); });
    // The find request: a find dialog of its own over the host window.
    RegisterExpressHandler(ExpressService::FindFormula, [](int, ExpressRequest&) -> LRESULT {
        HWND host = GetFormgateHostWindow();
        new CDlgFormulaFind(0xFFFF, nullptr, host && ::IsWindow(host) ? CWnd::FromHandle(host) : nullptr);
        return 0;
    });
    RegisterExpressHandler(ExpressService::FormulaUsage,
                           [this](int, ExpressRequest& request) { return ShowFormulaNote(request, false); });
    RegisterExpressHandler(ExpressService::ParamEdit,
                           [this](int, ExpressRequest& request) { return ShowFormulaNote(request, true); });
    RegisterExpressHandler(ExpressService::NewFormula,
                           [this](int, ExpressRequest&) { return reinterpret_cast<LRESULT>(OpenNewFormula(true)); });
    RegisterAlarmServices();
    RegisterScreeningTools();
    RegisterAnalysisTools();
    RegisterBacktestTools();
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
    CWnd* container = LiveWindowObject(request.data.Window());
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

void CDlgFormulaMan::TreesChanged()
{
    RefreshPickers();
    FollowSelection();
}

void CDlgFormulaMan::FollowSelection()
{
    CFormulaTreeCtrl* tree = GetTabTree(-1);
    // While the editor holds the manager its commands stay off.
    const bool usable = tree && tree->m_hWnd && tree->IsWindowEnabled();
    const HTREEITEM item = usable ? tree->GetSelectedItem() : nullptr;
    const bool formula = item && tree->GetItemFormula(item);
    const bool typed = formula && tree->IsInTypeRoot(item);
    for (const ColumnButton& entry : kColumnButtons) {
        CWnd* button = entry.id == IDC_NEW ? nullptr : GetDlgItem(static_cast<int>(entry.id));
        if (button)
            button->EnableWindow(entry.id == IDC_DELETE ? formula : typed);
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
    // The host may end without closing the library first (its main window
    // takes the manager along): the trees are saved here, while they stand.
    SaveTrees();
    TearDown();
    CWnd::OnDestroy();
}

// The singletons go first, then the shared tables are emptied: the library
// made every entry it deletes (the built-ins) or was handed them to manage.
void CDlgFormulaMan::TearDown()
{
    try {
        RegisterExpressHandler(ExpressService::EmbedTree, {});
        RegisterExpressHandler(ExpressService::ImportFile, {});
        RegisterExpressHandler(ExpressService::FindFormula, {});
        RegisterExpressHandler(ExpressService::FormulaUsage, {});
        RegisterExpressHandler(ExpressService::ParamEdit, {});
        CDlgFormulaNote::DestroyInstances();
        RegisterExpressHandler(ExpressService::NewFormula, {});
        RegisterExpressHandler(ExpressService::AlarmManager, {});
        RegisterExpressHandler(ExpressService::AddToAlarm, {});
        CDlgAlarmMan::DestroyInstance();
        UnregisterScreeningTools();
        UnregisterAnalysisTools();
        UnregisterBacktestTools();
        m_editor.reset();
        m_keyboard.reset();
        // The pickers go even when their host windows went before them.
        DestroyPickers();
        if (m_unloading)
            return;
        for (CSymbolMap* table : {GetFormulaTable(), GetSharedTable(), GetBuiltinTable()})
            if (table)
                CSymbolMap::DeleteAll(table, false);
        FreeRetiredFormulaEntries();
        // Tables the library made itself go with it; a later open links anew.
        ResetHostLinks();
    } catch (const std::exception& error) {
        LogFormgateError(__FILE__, __LINE__, error.what());
    }
}

LRESULT CDlgFormulaMan::ShowFormulaNote(const ExpressRequest& request, bool parameters)
{
    CExpression* formula = request.data.Formula();
    if (!formula)
        return 0;
    CDlgFormulaNote* note = parameters ? CDlgFormulaNote::GetParamDlg(this) : CDlgFormulaNote::GetUsageDlg(this);
    if (!note)
        return 1;
    if (parameters) {
        note->ShowFormulaParams(formula);
    } else {
        note->ShowUsage(formula->GetDescription(), formula->GetName());
        note->AttachFormula(formula);
    }
    note->Show(SW_SHOWNORMAL);
    return 1;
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

void CDlgFormulaMan::CreateButtons()
{
    // "查找&F" heads the right column (slot 0). It acts on no formula, so it
    // is not among the buttons a selection enables.
    auto find = std::make_unique<CButton>();
    if (find->Create("查找&F", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                     CRect(0, 0, kButtonWidth, kButtonHeight), this, IDC_FIND)) {
        if (CFont* font = m_tabs ? m_tabs->GetFont() : nullptr)
            find->SetFont(font);
        m_buttons.push_back(std::move(find));
    }
    std::vector<ManagerButton> all(std::begin(kBottomButtons), std::end(kBottomButtons));
    for (const ColumnButton& entry : kColumnButtons)
        all.push_back({entry.id, entry.caption});
    for (const ManagerButton& entry : all) {
        auto button = std::make_unique<CButton>();
        if (!button->Create(entry.caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                            CRect(0, 0, kButtonWidth, kButtonHeight), this, entry.id)) {
            LogFormgateError(__FILE__, __LINE__, "formula manager: a button could not be created");
            continue;
        }
        if (CFont* font = m_tabs ? m_tabs->GetFont() : nullptr)
            button->SetFont(font);
        m_buttons.push_back(std::move(button));
    }
}

// The tab control fills the window but for the button column on the right
// and the button row below; the row is right-aligned under the tabs.
void CDlgFormulaMan::LayoutControls()
{
    if (!m_tabs || !m_tabs->m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const int right = client.Width() - kColumnWidth - 20;
    const int bottom = client.Height() - kButtonHeight - 20;
    m_tabs->MoveWindow(10, 10, std::max(right - 10, 0), std::max(bottom - 10, 0));
    int x = right - 4 * kButtonWidth - 15;
    for (const ManagerButton& entry : kBottomButtons) {
        if (CWnd* button = GetDlgItem(static_cast<int>(entry.id)))
            button->MoveWindow(x, bottom + 10, kButtonWidth, kButtonHeight);
        x += kButtonWidth + 5;
    }
    for (const ColumnButton& entry : kColumnButtons) {
        if (CWnd* button = GetDlgItem(static_cast<int>(entry.id)))
            button->MoveWindow(right + 10, bottom - 6 * kButtonHeight - 25 + entry.slot * (kButtonHeight + 5),
                               kColumnWidth, kButtonHeight);
    }
    if (CWnd* find = GetDlgItem(static_cast<int>(IDC_FIND)))
        find->MoveWindow(right + 10, bottom - 6 * kButtonHeight - 25, kColumnWidth, kButtonHeight);
    CRect area;
    m_tabs->GetClientRect(&area);
    CRect header;
    if (m_tabs->CTabCtrl::GetItemRect(0, &header))
        area.top = header.bottom + 1;
    for (const auto& tree : m_trees)
        if (tree && tree->m_hWnd)
            tree->MoveWindow(area);
    ShowTabTree(GetTabTree(-1));
    Invalidate();
}

void CDlgFormulaMan::ShowTabTree(CFormulaTreeCtrl* tree)
{
    if (!tree || !m_tabs || !m_tabs->m_hWnd)
        return;
    for (size_t i = 0; i < m_trees.size(); ++i) {
        CFormulaTreeCtrl* each = m_trees[i].get();
        if (!each || !each->m_hWnd)
            continue;
        if (each == tree) {
            if (m_tabs->GetCurSel() != static_cast<int>(i))
                m_tabs->SetCurSel(static_cast<int>(i));
            if (!each->IsWindowVisible())
                each->ShowWindow(SW_SHOW);
        } else if (each->IsWindowVisible()) {
            each->ShowWindow(SW_HIDE);
        }
    }
}

void CDlgFormulaMan::OnTabChanged()
{
    LayoutControls();
    CFormulaTreeCtrl* tree = GetTabTree(-1);
    if (tree && !tree->GetRootItem()) {
        const int index = m_tabs->GetCurSel();
        tree->LoadTree(CString(kManagerTabs[index].caption), kManagerTabs[index].type, 0);
        if (HTREEITEM root = tree->GetRootItem())
            tree->Expand(root, TVE_EXPAND);
    }
    // The other tab's selection, which sent no notice when it was made.
    FollowSelection();
}

BOOL CDlgFormulaMan::SwitchTabByKey(UINT key)
{
    if (::GetKeyState(VK_CONTROL) >= 0 || !m_tabs || !m_tabs->m_hWnd)
        return FALSE;
    const int count = static_cast<int>(m_trees.size());
    int index = m_tabs->GetCurSel();
    if (key == VK_LEFT)
        index = (index + count - 1) % count;
    else if (key == VK_RIGHT)
        index = (index + 1) % count;
    m_tabs->SetCurSel(index);
    OnTabChanged();
    if (CFormulaTreeCtrl* tree = GetTabTree(-1))
        tree->SetFocus();
    return TRUE;
}

bool CDlgFormulaMan::SelectFormula(CExpression* formula)
{
    CFormulaTreeCtrl* tree = formula ? FindTabTree(formula->GetType() & 0xF) : nullptr;
    if (!tree)
        return false;
    ShowTabTree(tree);
    LayoutControls();
    return tree->SelectFormula(formula);
}

BOOL CDlgFormulaMan::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_TABS && header->code == TCN_SELCHANGE) {
        OnTabChanged();
        *result = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

LRESULT CDlgFormulaMan::OnFormulaOpen(WPARAM wParam, LPARAM lParam)
{
    auto* formula = reinterpret_cast<CExpression*>(lParam);
    // A tree's notice names no formula in 回收站, whose formulas 删除 still
    // takes out for good: the commands follow the tree itself.
    if (wParam != 2) {
        FollowSelection();
        return 0;
    }
    // A formula to edit; "新建&N" does not follow it.
    for (const ColumnButton& entry : kColumnButtons)
        if (CWnd* button = GetDlgItem(static_cast<int>(entry.id)); button && entry.id != IDC_NEW)
            button->EnableWindow(formula != nullptr);
    if (!formula)
        return 0;
    if (CDlgFormulaEdit* editor = GetEditorDlg(formula);
        editor && editor->SendMessage(WM_FORMULA_OPEN, 2, reinterpret_cast<LPARAM>(formula)))
        EnableControls(FALSE, nullptr);
    return 0;
}

LRESULT CDlgFormulaMan::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    auto* formula = reinterpret_cast<CExpression*>(lParam);
    if (!formula)
        return 0;
    if (wParam == 0x1002)
        return SelectFormula(formula) ? 1 : 0;
    if (wParam == 0x100A) {
        if (CFormulaTreeCtrl* tree = FindTabTree(formula->GetType()))
            if (tree->SelectFormula(formula)) {
                const HTREEITEM item = tree->GetSelectedItem();
                tree->SetItemState(item, formula->TestFlags(kFormulaCommon) ? TVIS_BOLD : 0, TVIS_BOLD);
            }
        return 1;
    }
    return 0;
}

namespace {
// RunOnOwnThread's work, sent from another thread; registered, so no
// control's private message is taken for it.
UINT RunOnOwnThreadMessage()
{
    static const UINT message = ::RegisterWindowMessageA("Formgate Run On Own Thread");
    return message;
}
}  // namespace

LRESULT CDlgFormulaMan::RunOnOwnThread(const std::function<LRESULT()>& work)
{
    if (!m_hWnd || ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId())
        return work();
    return ::SendMessageA(m_hWnd, RunOnOwnThreadMessage(), 0, reinterpret_cast<LPARAM>(&work));
}

LRESULT CDlgFormulaMan::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == RunOnOwnThreadMessage() && lParam)
        return (*reinterpret_cast<const std::function<LRESULT()>*>(lParam))();
    if (message == WM_FORMULA_OPEN)
        return OnFormulaOpen(wParam, lParam);
    const FormulaMessages& messages = GetFormulaMessages();
    if (message == messages.compileDragData)
        return OnCompileDragData(wParam, lParam);
    // What the manager's own windows ask of it goes to the host, which
    // learns the asker from the manager it is handed.
    if (message == messages.compileData) {
        HWND host = GetFormgateHostWindow();
        return host && ::IsWindow(host)
                   ? ::SendMessageA(host, messages.compileData, kHostManagerData, reinterpret_cast<LPARAM>(this))
                   : 0;
    }
    // A host without a loop of its own has the library's thread run one.
    if (message == messages.allMsgData) {
        CWinThread* thread = AfxGetThread();
        return thread ? thread->Run() : 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDlgFormulaMan::PreTranslateMessage(MSG* msg)
{
    // Escape in the manager's own windows hides it; in a box it opened (a
    // password, a question) Escape is that box's, and the manager stays.
    const bool own = msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd);
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && own) {
        ShowWindow(SW_HIDE);
        if (HWND host = GetFormgateHostWindow(); host && ::IsWindow(host))
            ::SetActiveWindow(host);
        return FALSE;
    }
    // Enter in a tree acts in the tree; it never closes the manager.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        CFormulaTreeCtrl* tree = GetTabTree(-1);
        if (tree && msg->hwnd == tree->m_hWnd) {
            tree->SendMessage(msg->message, msg->wParam, msg->lParam);
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

// Shown, the manager's keys go to the tree of the current tab.
void CDlgFormulaMan::OnSetFocus(CWnd* oldFocus)
{
    CWnd::OnSetFocus(oldFocus);
    if (CFormulaTreeCtrl* tree = GetTabTree(-1); tree && tree->IsWindowVisible())
        tree->SetFocus();
}

void CDlgFormulaMan::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (cx > 0 && cy > 0)
        LayoutControls();
}

BOOL CDlgFormulaMan::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED || !lParam)
        return CWnd::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_IMPORT: ImportFromFile(false); return TRUE;
    case IDC_TEMP_IMPORT: ImportFromFile(true); return TRUE;
    case IDC_EXPORT: ExportToFile(); return TRUE;
    case IDC_FIND: new CDlgFormulaFind(0xFFFF, nullptr, this); return TRUE;  // deletes itself
    case IDC_DELETE:
        if (CFormulaTreeCtrl* tree = GetTabTree(-1))
            tree->SendMessage(WM_COMMAND, ID_TREE_DELETE_FORMULA, 0);
        return TRUE;
    case IDC_NOTES:
    case IDC_PARAMS:
        if (CFormulaTreeCtrl* tree = GetTabTree(-1)) {
            ExpressRequest request(0);
            request.data = tree->GetItemFormula(tree->GetSelectedItem());
            ShowFormulaNote(request, LOWORD(wParam) == IDC_PARAMS);
        }
        return TRUE;
    case IDC_NEW: OpenNewFormula(false); return TRUE;
    case IDC_MODIFY: ModifySelectedFormula(); return TRUE;
    case kCloseId:
        // Opened as the host's whole tool (open mode 1), closing the manager
        // ends the library's thread. The program's own hidden manager (mode
        // 2) only hides: ending the thread there would end the program.
        if (GetOpenMode() == 1) {
            ShowWindow(SW_HIDE);
            DestroyWindow();  // saves the trees and tears the library down
            ::PostQuitMessage(0);
            return TRUE;
        }
        ShowWindow(SW_HIDE);
        SaveTrees();
        if (HWND host = GetFormgateHostWindow(); host && ::IsWindow(host))
            ::SetActiveWindow(host);
        return TRUE;
    default: return CWnd::OnCommand(wParam, lParam);
    }
}

void CDlgFormulaMan::AttachTreeImages(CFormulaTreeCtrl* tree)
{
    if (!tree)
        return;
    if (m_treeImages)
        tree->SetImageList(m_treeImages, TVSIL_NORMAL);
    tree->SetOwnerWindow(this);
}

INT_PTR CDlgFormulaMan::RunInOutDialog(const CString& path, int import, void* olderRecords)
{
    CDlgFormulaInOut dialog(this);
    dialog.m_pManager = this;
    dialog.m_wOptions = m_importOptions;
    dialog.m_strPath = path;
    dialog.m_nImport = import;
    dialog.m_pOlderRecords = static_cast<std::vector<LegacyFormulaRecord>*>(olderRecords);
    return dialog.DoModal();
}

void CDlgFormulaMan::ImportFromFile(bool temporary)
{
    const uint16_t kept = m_importOptions;
    // The temporary import holds for this one import.
    if (temporary)
        m_importOptions |= CDlgFormulaInOut::kTemporary;
    NotifyImportStarting();
    CString path;
    std::vector<uint8_t> file;
    if (ChooseFormulaFile(TRUE, path, this) && ReadWholeFileBytes(path.GetString(), file, kMaxFormulaFile) &&
        !file.empty()) {
        if (IsFormulaPackage(file)) {
            if (RunInOutDialog(path, 1, nullptr) == IDOK)
                TreesChanged();
        } else {
            std::vector<LegacyFormulaRecord> records;
            if (ParseLegacyFile(file, records) == kLegacyUnrecognised)
                ::MessageBoxA(m_hWnd, "不可识别的文件格式", "提示", MB_OK | MB_ICONINFORMATION);
            else if (RunInOutDialog(CString(), 1, &records) == IDOK)
                TreesChanged();
        }
    }
    m_importOptions = kept;
}

void CDlgFormulaMan::ExportToFile()
{
    CString path;
    if (ChooseFormulaFile(FALSE, path, this))
        RunInOutDialog(path, 0, nullptr);
}

LRESULT CDlgFormulaMan::ImportFileRequest(const ExpressRequest& request)
{
    // The host's record: the file and the import's option word. Requests of
    // this code that carry anything else import nothing.
    const ImportFileRecord* record = request.data.ImportFile();
    if (!record || !record->file)
        return 0;
    NotifyImportStarting();
    std::vector<uint8_t> file;
    if (!ReadWholeFileBytes(record->file, file, kMaxFormulaFile) || file.empty())
        return 0;
    const int ran = CDlgFormulaInOut::RunImportRequest(this, CString(record->file), static_cast<uint16_t>(record->options));
    if (ran)
        TreesChanged();
    return ran;
}

void CDlgFormulaMan::ImportFormula(const FormulaPackageRecord& item, uint32_t options)
{
    CExpression* source = item.entry ? item.entry->GetFormula() : nullptr;
    CSymbolMap* table = GetFormulaTable();
    if (!source || !table)
        return;
    CString name = source->GetName();
    const uint8_t type = source->GetType();
    CValue* found = nullptr;
    const bool exists = LookupFormula(table, name, type, found) && found;
    CExpValue* entry = exists ? CExpValue::FromValue(found) : nullptr;
    const bool reuse = entry && (options & CDlgFormulaInOut::kOverwrite);
    if (!reuse) {
        if (exists)
            name = MakeUniqueFormulaName(table, name, source->GetKey()[0]);
        entry = new CExpValue;
    }
    auto* formula = new CExpression(table, nullptr, nullptr);
    formula->SetName(name);
    formula->CopyFrom(source);
    formula->SetName(name);
    if (options & CDlgFormulaInOut::kTemporary)
        formula->SetFlags(kFormulaNotStored);
    entry->SetData(formula);  // a reused entry lets its old formula go
    if (reuse) {
        // Its tree item is there already; the item's text may have changed.
        if (CFormulaTreeCtrl* tree = FindTabTree(formula->GetType()))
            tree->Invalidate();
        return;
    }
    struct Target {
        uint8_t type;
        const char* tree;
    };
    constexpr Target kTargets[] = {{1, "技术指标"}, {2, "条件选股"}, {4, "交易系统"}, {8, "五彩Ｋ线"}};
    const char* treeName = "技术指标";
    uint8_t treeType = 1;
    for (const Target& target : kTargets)
        if (target.type == formula->GetType()) {
            treeName = target.tree;
            treeType = target.type;
        }
    if (treeType != formula->GetType())
        formula->SetType(1);
    table->AddFormula(formula->GetKey(), entry);
    CString group = item.name.IsEmpty() ? CString("其它") : item.name;
    // A formula that stood right under its root is named after the root:
    // it goes back under the root, not into a group of the root's name.
    if (group == treeName)
        group.Empty();
    if (CFormulaTreeCtrl* tree = FindTabTree(treeType))
        tree->InsertFormulaItem(CString(treeName), treeType, group, entry);
}

// ---- the formula editor ----

CDlgFormulaEdit* CDlgFormulaMan::GetEditorDlg(CExpression* formula)
{
    if (formula && formula->TestFlags(kFormulaNotStored))
        return nullptr;
    if (!m_editor) {
        auto editor = std::make_unique<CDlgFormulaEdit>(this);
        if (!editor->m_hWnd) {
            LogFormgateError(__FILE__, __LINE__, "formula editor: its window could not be created");
            return nullptr;
        }
        m_editor = std::move(editor);
    }
    m_editor->SetOpenState(CDlgFormulaEdit::kOpening);
    return m_editor.get();
}

void CDlgFormulaMan::FillEditorGroups(CDlgFormulaEdit* editor, CExpression* formula)
{
    if (!editor)
        return;
    CComboBox& groups = editor->GroupList();
    groups.ResetContent();
    CFormulaTreeCtrl* tree = formula ? FindTabTree(formula->GetType()) : GetTabTree(-1);
    if (tree) {
        HTREEITEM root = tree->FindRootItem(tree->GetTreeName());
        HTREEITEM chosen = root ? tree->FindChildGroup(CString("自定义"), root) : nullptr;
        if (formula && root) {
            CValue* entry = nullptr;
            for (HTREEITEM group = tree->GetChildItem(root); group; group = tree->GetNextSiblingItem(group))
                for (HTREEITEM item = tree->GetChildItem(group); item; item = tree->GetNextSiblingItem(item))
                    if (FormulaTreeItem* record = tree->GetRecord(item);
                        record && record->GetFormula() == formula && LookupFormula(GetFormulaTable(), formula->GetName(),
                                                                                   formula->GetType(), entry))
                        chosen = group;
        }
        for (HTREEITEM group = root ? tree->GetChildItem(root) : nullptr; group; group = tree->GetNextSiblingItem(group)) {
            if (tree->GetItemFormula(group))
                continue;  // formulas standing directly under the root are no groups
            const int index = groups.AddString(tree->GetItemText(group));
            groups.SetItemDataPtr(index, group);
            if (group == chosen)
                groups.SetCurSel(index);
        }
        if (groups.GetCurSel() < 0)
            groups.SetWindowText("自定义");
    }
    editor->AnimatedShowWindow(SW_SHOWNORMAL);
}

void CDlgFormulaMan::EnableControls(BOOL enable, const ExpressRequest* request)
{
    for (UINT id : {IDC_NEW, IDC_MODIFY, IDC_DELETE, IDC_IMPORT, IDC_EXPORT, IDC_TEMP_IMPORT})
        if (CWnd* button = GetDlgItem(static_cast<int>(id)))
            button->EnableWindow(enable);
    const bool keepFirstTab = request && (request->type & 0xF) == 1;
    if (m_tabs && m_tabs->m_hWnd) {
        m_tabs->EnableWindow(enable || keepFirstTab);
        if (keepFirstTab)
            ShowTabTree(GetTabTree(0));
    }
    for (size_t i = 0; i < m_trees.size(); ++i)
        if (m_trees[i] && m_trees[i]->m_hWnd)
            m_trees[i]->EnableWindow(enable || (keepFirstTab && i == 0));
    if (enable) {
        if (CFormulaTreeCtrl* tree = GetTabTree(-1)) {
            if (IsWindowVisible())
                tree->SetFocus();
            tree->Invalidate();
        }
        // Back on: only what the selection allows.
        FollowSelection();
    }
}

void CDlgFormulaMan::ActivateManagerOrHost(CWnd* skip)
{
    if (m_hWnd && IsWindowVisible() && this != skip) {
        SetActiveWindow();
        return;
    }
    if (HWND host = GetFormgateHostWindow(); host && ::IsWindow(host))
        ::SetActiveWindow(::GetAncestor(host, GA_ROOT));
}

CDlgFormulaEdit* CDlgFormulaMan::OpenNewFormula(bool fromHost)
{
    CDlgFormulaEdit* editor = GetEditorDlg(nullptr);
    if (!editor)
        return nullptr;
    CFormulaTreeCtrl* tree = fromHost ? FindTabTree(1) : GetTabTree(-1);
    const int type = fromHost || !tree ? 1 : tree->GetTreeType();
    if (fromHost && tree)
        ShowTabTree(tree);
    editor->SetCaption(type, "新建");
    editor->SetFormulaType(type);
    editor->ResetForNewFormula();
    if (fromHost)
        editor->SetOpenState(CDlgFormulaEdit::kNewFormula | CDlgFormulaEdit::kTellHost);
    EnableControls(FALSE, nullptr);
    FillEditorGroups(editor, nullptr);
    return editor;
}

void CDlgFormulaMan::ModifySelectedFormula()
{
    CFormulaTreeCtrl* tree = GetTabTree(-1);
    HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    FormulaTreeItem* record = item ? tree->GetRecord(item) : nullptr;
    CExpression* formula = record && (record->kind & kItemFormula) ? record->GetFormula() : nullptr;
    if (!formula)
        return;
    if (CDlgFormulaEdit* editor = GetEditorDlg(formula); editor && editor->SendMessage(WM_FORMULA_OPEN, 1,
                                                                                         reinterpret_cast<LPARAM>(formula)))
        EnableControls(FALSE, nullptr);
}
