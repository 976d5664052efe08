/*
 * Searches the formulas for a keyword on a worker thread and lists the hits in a dialog, from
 * which a row's formula can be sent to a target window. StartSearch gives the worker a snapshot of
 * the formulas; the worker puts its hits into a shared state under a lock and posts a message. The
 * window's thread answers by moving the hits into rows, so the controls are touched by that thread
 * alone. m_running tells the worker to go on or stop, and m_rowKeys must stay in step with the
 * rows.
 */
#include "formgate/manager/DlgFormulaFind.h"

#include <algorithm>

#include "formgate/entry/FormgateGlobals.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT kWorkerNews = WM_APP + 73;
constexpr UINT kAnimationClip = 7075;

struct ScopeBox {
    int id;
    uint16_t field;
};
constexpr ScopeBox kScopeBoxes[] = {{CDlgFormulaFind::IDC_IN_NAME, SEARCH_IN_NAME},
                                    {CDlgFormulaFind::IDC_IN_FULL_NAME, SEARCH_IN_FULL_NAME},
                                    {CDlgFormulaFind::IDC_IN_DESCRIPTION, SEARCH_IN_DESCRIPTION},
                                    {CDlgFormulaFind::IDC_IN_NOTES, SEARCH_IN_NOTES},
                                    {CDlgFormulaFind::IDC_IN_SOURCE, SEARCH_IN_SOURCE}};

UINT RegisteredDragMessage()
{
    // Windows gives the same number to whoever registers this string, so sender and receiver agree
    // on it without a shared constant.
    static const UINT message = ::RegisterWindowMessageA("Compile Drag Data");
    return message;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFormulaFind, CPymBaseDialog)
    ON_WM_CHAR()
    ON_WM_DESTROY()
    ON_MESSAGE(kWorkerNews, OnWorkerNews)
END_MESSAGE_MAP()

CDlgFormulaFind::CDlgFormulaFind(uint16_t typeFilter, CWnd* target, CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_typeFilter(typeFilter), m_target(target)
{
    SetOwnerLink(&m_self);
    if (Create(IDD, parent))
        ShowWindow(SW_SHOW);
}

// A std::thread destroyed while still joinable ends the whole program, so the worker is joined
// first.
CDlgFormulaFind::~CDlgFormulaFind() { JoinWorker(); }

BOOL CDlgFormulaFind::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CenterWindow();
    m_animation.SubclassDlgItem(IDC_ANIMATION, this);
    m_animation.Open(kAnimationClip);
    m_animation.Stop();
    SendDlgItemMessage(IDC_KEYWORD, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    m_results.SubclassDlgItem(IDC_RESULTS, this);
    m_results.ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_SINGLESEL);
    m_results.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_UNDERLINEHOT | LVS_EX_TWOCLICKACTIVATE);
    m_results.InsertColumn(0, "序", LVCFMT_CENTER, 25);
    m_results.InsertColumn(1, "名称", LVCFMT_CENTER, 65);
    m_results.InsertColumn(2, "描述", LVCFMT_CENTER, 130);
    m_results.InsertColumn(3, "位置", LVCFMT_CENTER, 60);
    SetDlgItemText(IDC_COUNT, "０个对象");
    ShowSearching(false);
    CheckDlgButton(IDC_IN_ALL, BST_CHECKED);
    if (CWnd* keyword = GetDlgItem(IDC_KEYWORD))
        keyword->SetFocus();
    // FALSE because the focus was set by hand; TRUE would let the dialog manager move it to its
    // default control.
    return FALSE;
}

// The box for everything overrides the single ones; with no box checked the result is 0, which
// StartSearch refuses.
uint16_t CDlgFormulaFind::GetScope() const
{
    if (IsDlgButtonChecked(IDC_IN_ALL))
        return SEARCH_IN_ALL;
    uint16_t scope = 0;
    for (const ScopeBox& box : kScopeBoxes)
        if (IsDlgButtonChecked(box.id))
            scope |= box.field;
    return scope;
}

void CDlgFormulaFind::StartSearch()
{
    // One search at a time: "搜索" is off while the worker runs.
    if (IsSearching())
        return;
    m_running = 1;
    CString keyword;
    GetDlgItemText(IDC_KEYWORD, keyword);
    if (keyword.IsEmpty()) {
        ::MessageBoxA(m_hWnd, "请输入要查找的关键字，谢谢！", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const uint16_t scope = GetScope();
    if (scope == 0) {
        ::MessageBoxA(m_hWnd, "请选择搜索范围，谢谢！", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // CB_FINDSTRING compares beginnings, so a keyword enters the history only if no entry starts
    // with it: with "MACD" there, "MA" is not added.
    if (SendDlgItemMessage(IDC_KEYWORD, CB_FINDSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(keyword.GetString())) == CB_ERR)
        SendDlgItemMessage(IDC_KEYWORD, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(keyword.GetString()));

    // The old thread must be joined before m_worker takes a new one, as assigning over a joinable
    // thread ends the program.
    JoinWorker();
    m_running = 1;  // the join above cleared it
    m_results.DeleteAllItems();
    // Cleared together with the rows, since a row's number is also its index here.
    m_rowKeys.clear();
    ShowSearching(true);
    // The worker reads a copy of the texts: the table may change meanwhile.
    std::vector<FormulaFindEntry> entries = SnapshotFormulas(GetFormulaTable());
    // Each search gets its own state, so hits left over from an earlier one cannot reach the
    // emptied list.
    m_state = std::make_shared<WorkerState>();
    m_state->finished = false;
    const HWND window = m_hWnd;
    // The worker owns its copies and a share of the state, but m_running is reached by pointer;
    // the dialog therefore has to outlive the thread.
    m_worker = std::thread([state = m_state, entries = std::move(entries), keyword, scope,
                            filter = m_typeFilter, running = &m_running, window] {
        // Keeps at most one message waiting: only the call that turns the flag from false to true
        // posts, and TakeWorkerNews turns it back.
        const auto tell = [&] {
            if (!state->newsPosted.exchange(true))
                ::PostMessageA(window, kWorkerNews, 0, 0);
        };
        const int found = FindFormulas(
            entries, keyword, scope, filter, *running,
            [&](const CString& key) {
                {
                    std::lock_guard guard(state->lock);
                    state->current = key;
                }
                tell();
            },
            [&](const FormulaFindHit& hit) {
                // Posts nothing itself; the hit travels with the news of the next formula or with
                // the final message.
                std::lock_guard guard(state->lock);
                state->hits.push_back(hit);
            });
        {
            std::lock_guard guard(state->lock);
            state->found = found;
        }
        // Set before the last message, so its handler finds the search finished and all hits in
        // place. Resetting the flag makes sure this message is posted even if an earlier one is
        // still waiting.
        state->finished = true;
        state->newsPosted = false;
        tell();
    });
}

void CDlgFormulaFind::JoinWorker()
{
    // The flag goes down before the wait, or the join would last for the whole search. The worker
    // posts its messages and does not send them, so it never waits for the thread that is blocked
    // here.
    m_running = 0;
    if (m_worker.joinable())
        m_worker.join();
}

LRESULT CDlgFormulaFind::OnWorkerNews(WPARAM, LPARAM)
{
    TakeWorkerNews();
    return 0;
}

void CDlgFormulaFind::TakeWorkerNews()
{
    std::vector<FormulaFindHit> hits;
    CString current;
    {
        std::lock_guard guard(m_state->lock);
        // The hits are only swapped out under the lock; filling the rows happens after it is
        // released, so the worker is not held up by the list.
        hits.swap(m_state->hits);
        current = m_state->current;
        m_state->newsPosted = false;
    }
    for (const FormulaFindHit& hit : hits)
        AddRow(hit);
    if (!m_state->finished) {
        SetDlgItemText(IDC_COUNT, "正在查找 --" + current);
        return;
    }
    // The finished state can be seen by two messages in a row. The second finds the thread already
    // joined, adds any hits that came in between and renews the count.
    if (m_worker.joinable())
        m_worker.join();
    CString count;
    count.Format("找到 %d 个对象", m_results.GetItemCount());
    SetDlgItemText(IDC_COUNT, count);
    ShowSearching(false);
}

void CDlgFormulaFind::AddRow(const FormulaFindHit& hit)
{
    const int row = m_results.GetItemCount();
    CString number;
    number.Format("%d", row + 1);
    m_results.InsertItem(row, number);
    m_results.SetItemText(row, 1, hit.name);
    if (!hit.description.IsEmpty())
        m_results.SetItemText(row, 2, hit.description);
    m_results.SetItemText(row, 3, hit.place);
    // Kept as a bare pointer that may outlive its formula; LiveFormula checks it before use.
    m_results.SetItemData(row, reinterpret_cast<DWORD_PTR>(hit.formula));
    m_rowKeys.push_back(hit.key);
}

void CDlgFormulaFind::ShowSearching(bool searching)
{
    if (CWnd* search = GetDlgItem(IDC_SEARCH))
        search->EnableWindow(!searching);
    if (CWnd* stop = GetDlgItem(IDC_STOP))
        stop->EnableWindow(searching);
    // Plays from the first frame to the last, repeating until Stop.
    if (searching)
        m_animation.Play(0, 0xFFFF, static_cast<UINT>(-1));
    else
        m_animation.Stop();
}

CExpression* CDlgFormulaFind::LiveFormula(int row) const
{
    // Also turns away -1, the row number when nothing is selected.
    if (row < 0 || row >= static_cast<int>(m_rowKeys.size()))
        return nullptr;
    // The formula of a row may have been deleted since the search: it is
    // handed on only while the table still holds it under its key.
    auto* formula = reinterpret_cast<CExpression*>(m_results.GetItemData(row));
    CValue* value = nullptr;
    CSymbolMap* table = GetFormulaTable();
    if (!formula || !table || !table->Lookup(m_rowKeys[static_cast<size_t>(row)], value))
        return nullptr;
    CExpValue* entry = CExpValue::FromValue(value);
    // The stored pointer is only compared until the entry under the row's key proves to hold the
    // same formula. A different formula now stored under that key is refused.
    return entry && !entry->IsConditionList() && entry->GetFormula() == formula ? formula : nullptr;
}

void CDlgFormulaFind::ActivateRow(int row)
{
    CExpression* formula = LiveFormula(row);
    if (!formula)
        return;
    CWnd* target = m_target && ::IsWindow(m_target->m_hWnd) ? m_target : nullptr;
    const HWND targetWindow = target ? target->m_hWnd : GetFormgateHostWindow();
    if (!targetWindow || !::IsWindow(targetWindow))
        return;
    tidemark::window::SendPayload<drag::FormulaToViews>(targetWindow, RegisteredDragMessage(), formula);
    // Tested after the formula has gone out, in case its handling closed this dialog. A maximised
    // or minimised target has no side to stand beside.
    if (!::IsWindow(m_hWnd) || ::IsZoomed(targetWindow) || ::IsIconic(targetWindow))
        return;
    // Beside the target, kept on the desktop.
    CRect targetRect;
    ::GetWindowRect(targetWindow, &targetRect);
    CRect own;
    GetWindowRect(&own);
    const int desktopRight = ::GetSystemMetrics(SM_CXSCREEN);
    // On a screen 1920 wide with a dialog 400 wide, a target ending at 1500 puts the dialog at
    // 1500; one ending at 1700 would need 2100, so it goes to 1520.
    const int left = targetRect.right + own.Width() > desktopRight ? desktopRight - own.Width() : targetRect.right;
    SetWindowPos(nullptr, left, own.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDlgFormulaFind::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_SEARCH:
        StartSearch();
        return TRUE;
    case IDC_STOP:
        StopSearch();
        return TRUE;
    default:
        return CPymBaseDialog::OnCommand(wParam, lParam);
    }
}

BOOL CDlgFormulaFind::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // A double click and the list's second click on a selected row both
    // come as the list's activation.
    if (header && header->idFrom == IDC_RESULTS && header->code == LVN_ITEMACTIVATE) {
        ActivateRow(m_results.GetSelectionMark());
        return TRUE;
    }
    return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
}

void CDlgFormulaFind::OnChar(UINT, UINT, UINT)
{
    // A key typed on the dialog itself (not in the keyword box) searches.
    StartSearch();
}

// The join comes while the window still exists, so the worker does not post to a destroyed handle.
void CDlgFormulaFind::OnDestroy()
{
    // A search still running ends with the window; its news is not wanted.
    JoinWorker();
    CPymBaseDialog::OnDestroy();
}
