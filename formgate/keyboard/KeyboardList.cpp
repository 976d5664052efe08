/*
 * Turns a typed text into lines of commands, formulas and stocks, and sends the chosen line to the
 * receiving window. Stocks are scanned by a worker when there are any, else in place; commands and
 * formulas are matched on the window's own thread when the lines are put together. m_idle,
 * m_pending and m_pendingText tie a worker's answer to the text it was asked for, so a late answer
 * is dropped. The control knows only a line count: texts, drawing and choice read m_lines by
 * index, so lines and count must change together.
 */
#include "formgate/keyboard/KeyboardList.h"

#include <algorithm>
#include <cstring>

#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/keyboard/KeyboardMessages.h"
#include "formgate/keyboard/StockTextMatch.h"
#include "formgate/keyboard/WndKeyboard.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

BEGIN_MESSAGE_MAP(CKeyboardList, CListBox)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_KEYBOARD_MATCHED, OnMatched)
    ON_MESSAGE(LB_GETTEXT, OnGetText)
    ON_MESSAGE(LB_GETTEXTLEN, OnGetTextLength)
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kCommandColour = RGB(255, 0, 0);
constexpr COLORREF kStockColour = RGB(0, 0, 255);
constexpr COLORREF kFormulaColour = RGB(64, 128, 128);

// The command item's text as it is sent: trimmed; with a space, what follows
// a "$" (a host item, 0x1008) or else what precedes the first space.
struct CommandChoice {
    WPARAM code;
    CString text;
};
// For example, "AB $News" gives 0x1008 with "News", and "61 Name" gives 0x1000 with "61". The "$"
// is looked for only once a space is found, so "$AB" alone is sent whole with 0x1000.
CommandChoice ChooseCommandText(const std::string& line)
{
    CString text(line);
    text.Trim();
    const int space = text.Find(' ');
    if (space < 0)
        return {0x1000, text};
    const int dollar = text.Find('$');
    if (dollar >= 0)
        return {0x1008, text.Mid(dollar + 1)};
    return {0x1000, text.Left(space)};
}

// The chosen line to the receiver, the record marked with the choice's code.
template <tidemark::window::PayloadKind P>
void SendChoice(HWND receiver, DragDataRecord& record, typename P::Type* payload)
{
    // The record is marked even when there is no receiver, and also when the payload is a formula
    // and not the record itself.
    record.code = static_cast<int32_t>(P::code);
    if (receiver)
        tidemark::window::SendPayload<P>(receiver, GetFormulaMessages().compileDragData, payload);
}

}  // namespace

CKeyboardList::CKeyboardList(CWndKeyboard* wizard) : m_wizard(wizard) { m_items.Load(); }

CKeyboardList::~CKeyboardList() { StopMatching(); }

int CKeyboardList::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CListBox::OnCreate(lpCreateStruct) == -1)
        return -1;
    // A negative height asks for characters 14 units high, not for a cell of that height.
    m_font.CreateFont(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
    SetFont(&m_font, FALSE);
    return 0;
}

void CKeyboardList::OnDestroy()
{
    // The worker was given this window's handle for its messages, so it is stopped while the
    // handle still exists.
    StopMatching();
    CListBox::OnDestroy();
}

void CKeyboardList::SetWorkerStarter(KeyboardMatchWorker::Starter starter)
{
    // The old worker is stopped and dropped; the next match that needs one makes it with the new
    // starter.
    StopMatching();
    m_worker.reset();
    m_starter = std::move(starter);
}

void CKeyboardList::EnsureWorker()
{
    if (m_worker)
        return;
    // Made on demand, because the window handle must exist by then. The current index is passed on
    // here, as EnsureIndex hands it only to a worker that is already there.
    m_worker = std::make_unique<KeyboardMatchWorker>(m_hWnd, WM_KEYBOARD_MATCHED, m_starter);
    m_worker->SetIndex(m_index);
}

// With no worker there is nothing to stop, which counts as success.
bool CKeyboardList::StopMatching() { return m_worker ? m_worker->Stop() : true; }

void CKeyboardList::UpdateItems(int command, const ExpressRequest* request)
{
    if (!request || !request->data)
        return;
    if (command == EXPRESS_KEYBOARD_ITEMS) {
        const KeyboardItemsRecord* record = request->data.KeyboardItems();
        const CPtrArray* list = record ? record->items : nullptr;
        // A record without a list leaves this empty, and so clears the stocks; null entries in a
        // list are skipped.
        std::vector<KeyboardItem> ranges;
        if (list)
            for (INT_PTR i = 0; i < list->GetSize(); ++i)
                if (const auto* item = static_cast<const KeyboardItem*>(list->GetAt(i))) {
                    KeyboardItem copy;
                    copy.CopyFrom(*item);
                    ranges.push_back(std::move(copy));
                }
        SetStockRanges(ranges);
        return;
    }
    const KeyboardHotKeyItem* item = request->data.HotKey();
    if (!item)
        return;
    const int32_t* remove = request->text.WithdrawFlag();
    // The "$" marks a host item, so that ChooseCommandText later sends what follows it. A removal
    // needs the same prefix, or the name would not match the stored one.
    AddOrRemoveItem(item->code, CString("$") + item->name, remove && *remove != 0);
}

void CKeyboardList::AddOrRemoveItem(const CString& code, const CString& name, bool remove)
{
    // Lines already shown stay as they are; the change counts from the next match.
    m_items.AddOrRemove(code, name, remove);
}

void CKeyboardList::SetStockRanges(const std::vector<KeyboardItem>& ranges)
{
    m_ranges.clear();
    for (const KeyboardItem& range : ranges) {
        KeyboardItem copy;
        copy.CopyFrom(range);
        m_ranges.push_back(std::move(copy));
    }
    // The index is rebuilt only when a search next needs it, so several updates in a row cost one
    // build.
    m_indexStale = true;
    // A market that arrives while the wizard stands with a text (typed
    // before the connection brought the market) is searched for it at once.
    if (m_hWnd && m_wizard && m_wizard->IsWindowVisible() && !m_currentText.IsEmpty() && !m_pendingText.empty()) {
        // With the list idle, OnMatched would throw away the worker's answer to this search.
        m_idle = false;
        MatchPendingText();
    }
}

void CKeyboardList::EnsureIndex()
{
    if (!m_indexStale)
        return;
    m_indexStale = false;
    // Each build makes a new constant index instead of changing the old one, which the worker may
    // still be reading through its own shared pointer.
    m_index = std::make_shared<const KeyboardStockIndex>(m_ranges);
    m_inlineSearch.SetIndex(m_index);
    if (m_worker)
        m_worker->SetIndex(m_index);
}

std::vector<KeyboardLine> CKeyboardList::QuickLines(const std::string& text) const
{
    // The order here is the order on screen: commands, then formulas, with the stocks appended by
    // the caller.
    std::vector<KeyboardLine> lines;
    MatchCommandItems(text, m_items.Items(), lines);
    // The formula table is the manager's; before the host link there is none.
    MatchFormulas(text, GetFormulaManDlg() ? GetFormulaTable() : nullptr, lines);
    return lines;
}

int CKeyboardList::StartMatch(const CString& typed)
{
    CString text(typed);
    // In such a placement the text is matched every time, even when unchanged, and the added space
    // keeps it from ever being empty. Elsewhere a text that differs only in case from the current
    // one returns 0 and starts nothing.
    if (m_wizard && PlacementRematch(m_wizard->Placement()))
        text += " ";
    else if (text.CompareNoCase(m_currentText) == 0)
        return 0;
    m_currentText = text;
    if (text.IsEmpty()) {
        // The list keeps what it shows until the next text.
        m_idle = true;
        return 1;
    }
    m_idle = false;
    m_pendingText = UpperAscii(text.GetString());
    MatchPendingText();
    return 1;
}

void CKeyboardList::MatchPendingText()
{
    EnsureIndex();
    if (m_index && !m_index->Entries().empty()) {
        EnsureWorker();
        // The generation identifies this search, and OnMatched accepts no other. When Submit gives
        // none, the code falls through to the search in place.
        if (auto generation = m_worker->Submit(m_pendingText)) {
            m_pending = *generation;
            return;
        }
    }
    // No stocks to scan, or no worker: match here.
    std::vector<const KeyboardStockIndex::Entry*> found;
    m_inlineSearch.Run(m_pendingText, found);
    std::vector<KeyboardLine> lines = QuickLines(m_pendingText);
    AppendStockLines(found, lines);
    ApplyResult(m_pendingText, std::move(lines));
}

LRESULT CKeyboardList::OnMatched(WPARAM wParam, LPARAM)
{
    // An answer is stale when the worker is gone, when the list has finished with the text, or
    // when wParam carries the generation of an earlier search.
    if (!m_worker || m_idle || wParam != m_pending)
        return 0;
    // The message only says that a result exists. The latest one may belong to another search than
    // the message, so generation and text are compared again.
    auto result = m_worker->LatestResult();
    if (!result || result->generation != m_pending || result->text != m_pendingText)
        return 0;
    std::vector<KeyboardLine> lines = QuickLines(result->text);
    AppendStockLines(result->stocks, lines);
    ApplyResult(result->text, std::move(lines));
    return 0;
}

void CKeyboardList::ApplyResult(const std::string& text, std::vector<KeyboardLine> lines)
{
    // Set before the test for lines, so that a search without hits is finished too.
    m_idle = true;
    if (lines.empty())
        return;  // the lines of the last text that had any stay
    m_lastSuccessful = CString(text);
    m_lines = std::move(lines);
    // The control holds no data of its own: line i is m_lines[i], so a list
    // of thousands of stocks is set with one message.
    SetRedraw(FALSE);
    // m_lines is filled before the count is set, because a repaint reads the lines by index.
    SendMessage(LB_SETCOUNT, static_cast<WPARAM>(m_lines.size()));
    // The first line is selected, so Enter right after typing takes it.
    SetCurSel(0);
    SetRedraw(TRUE);
    Invalidate();
}

LRESULT CKeyboardList::SendToWizard(WPARAM code)
{
    // Without a wizard the answer is 0, which callers that check it read as "not used" and pass
    // the key to the list box.
    return m_wizard ? m_wizard->SendMessage(WM_KEYBOARD_CHAR, code, reinterpret_cast<LPARAM>(this)) : 0;
}

void CKeyboardList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_RETURN) {
        DeliverLine();
        return;
    }
    // Left and Right are offered to the wizard first; if it answers 0 they move the selection as
    // usual.
    if ((nChar == VK_LEFT || nChar == VK_RIGHT) && SendToWizard(nChar | kKeyboardVirtualKey) != 0)
        return;
    if (nChar == VK_ESCAPE) {
        SendToWizard(VK_ESCAPE | kKeyboardVirtualKey);
        return;
    }
    CListBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CKeyboardList::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (SendToWizard(nChar) == 0)
        CListBox::OnChar(nChar, nRepCnt, nFlags);
}

void CKeyboardList::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CListBox::OnLButtonDblClk(nFlags, point);
    // A double click takes the path of Enter. SendMessage returns only after the line is
    // delivered, and then the wizard gets Enter as a plain character, without the virtual key
    // flag.
    SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    SendToWizard(VK_RETURN);
}

void CKeyboardList::FinishPendingMatch()
{
    if (m_idle || m_pendingText.empty())
        return;
    // The worker's pass for this text is not in yet: the lines are matched
    // here, and the pass, when it comes, finds the list idle and is dropped.
    EnsureIndex();
    std::vector<const KeyboardStockIndex::Entry*> found;
    m_inlineSearch.Run(m_pendingText, found);
    std::vector<KeyboardLine> lines = QuickLines(m_pendingText);
    AppendStockLines(found, lines);
    ApplyResult(m_pendingText, std::move(lines));
}

void CKeyboardList::DeliverLine()
{
    // The choice is made on the lines of the text as typed, however fast.
    FinishPendingMatch();
    // An unpinned wizard is hidden even when there turns out to be no line to send.
    if (m_wizard && !m_wizard->IsPinned())
        m_wizard->ShowWizard(SW_HIDE);
    if (m_lines.empty() || GetCount() <= 0)
        return;
    // No selection counts as the first line.
    int selected = GetCurSel();
    if (selected < 0)
        selected = 0;
    const auto index = static_cast<size_t>(selected);
    if (index >= m_lines.size())
        return;
    const KeyboardLine& line = m_lines[index];

    HWND receiver = m_wizard ? m_wizard->ReceiverWindow() : nullptr;
    if (!receiver)
        receiver = GetFormgateHostWindow();
    // One record serves all choices, so it is reset first, or fields of the previous choice could
    // go out with this one.
    DragDataRecord& record = LibraryDragRecord();
    record.Reset();
    switch (line.kind) {
    case kKeyboardStock:
        record.SetStock(&line.stockCode);
        SendChoice<drag::SelectStock>(receiver, record, &record);
        return;
    case kKeyboardFormula: {
        // A formula gone from the table since the lines were made is not sent.
        CExpression* formula = LineFormula(line, GetFormulaManDlg() ? GetFormulaTable() : nullptr);
        if (formula)
            SendChoice<drag::FormulaToViews>(receiver, record, formula);
        return;
    }
    case kKeyboardLinkedCommand:
        record.SetLink(line.item->link.get());
        SendChoice<drag::PageRecord>(receiver, record, &record);
        return;
    default: {
        const CommandChoice choice = ChooseCommandText(line.text);
        record.SetText(choice.text);
        // The code is known only at run time, while SendChoice needs its payload kind at compile
        // time, hence the branch.
        if (choice.code == drag::PageByName::code)
            SendChoice<drag::PageByName>(receiver, record, &record);
        else
            SendChoice<drag::SelectStock>(receiver, record, &record);
        return;
    }
    }
}

// The lines' texts, read as from a list that keeps its strings.
LRESULT CKeyboardList::OnGetText(WPARAM wParam, LPARAM lParam)
{
    // A negative index becomes a huge unsigned value and fails this test as well.
    if (wParam >= m_lines.size() || !lParam)
        return LB_ERR;
    const std::string& text = m_lines[wParam].text;
    // The terminating zero is copied too, so the caller's buffer needs one byte more than
    // LB_GETTEXTLEN reports.
    std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

LRESULT CKeyboardList::OnGetTextLength(WPARAM wParam, LPARAM)
{
    return wParam < m_lines.size() ? static_cast<LRESULT>(m_lines[wParam].text.size()) : LB_ERR;
}

void CKeyboardList::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    CClientDC dc(this);
    // Measured in the font that DrawItem uses, so the row height fits the text drawn.
    CFont* old = dc.SelectObject(&m_font);
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    dc.SelectObject(old);
    lpMeasureItemStruct->itemHeight = static_cast<UINT>(metrics.tmHeight + metrics.tmExternalLeading);
}

void CKeyboardList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // No message to the list from here: each would re-lay its scroll bar
    // during the paint and ask for another one.
    if (m_lines.empty() || lpDrawItemStruct->itemID == static_cast<UINT>(-1))
        return;
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    CRect rect(lpDrawItemStruct->rcItem);
    const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&rect, selected ? ::GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255));

    const auto index = static_cast<size_t>(lpDrawItemStruct->itemID);
    COLORREF colour = RGB(0, 0, 0);
    std::string text;
    // An index beyond the lines gets only its background, with no text.
    if (index < m_lines.size()) {
        const KeyboardLine& line = m_lines[index];
        text = line.text;
        // A linked command matches none of these kinds and keeps black.
        if (line.kind == kKeyboardCommand)
            colour = kCommandColour;
        else if (line.kind == kKeyboardStock)
            colour = kStockColour;
        else if (line.kind == kKeyboardFormula)
            colour = kFormulaColour;
    }
    if (selected)
        colour = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    // The device context belongs to the caller, so font, background mode and text colour are put
    // back at the end.
    CFont* old = dc->SelectObject(&m_font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(colour);
    rect.left += 1;
    // DT_NOPREFIX shows an "&" in a name as it is, instead of underlining the next character.
    dc->DrawText(text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(old);
}
