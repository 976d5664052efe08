#pragma once
// CKeyboardList: the keyboard wizard's candidate list. Holds the command
// items and the host's stock ranges, turns each typed text into its lines
// (command items and formulas at once, stocks on the matching worker) and
// sends the chosen line to the receiver window as "Compile Drag Data".

#include <memory>
#include <string>
#include <vector>

#include "formgate/keyboard/KeyboardCommandItems.h"
#include "formgate/keyboard/KeyboardMatchWorker.h"
#include "formgate/keyboard/KeyboardMatcher.h"
#include "platform/controls/ListBox.h"
#include "platform/gdi/GdiObject.h"

class CWndKeyboard;
struct ExpressRequest;

class CKeyboardList : public CListBox {
public:
    // Loads the command items (the short-cut file or the built-in items).
    explicit CKeyboardList(CWndKeyboard* wizard);
    ~CKeyboardList() override;

    // EXPRESS_KEYBOARD_ITEMS: command 0x500 replaces the stock ranges with
    // the host's (the pointer array in the third word of the request's data);
    // any other command adds (int 0) or removes one command item whose code
    // and name begin the request's data, the int at the request's text.
    void UpdateItems(int command, const ExpressRequest* request);
    void AddOrRemoveItem(const CString& code, const CString& name, bool remove);
    void SetStockRanges(const std::vector<KeyboardItem>& ranges);
    // The host's stock ranges as the last 0x500 request gave them.
    const std::vector<KeyboardItem>& GetStockRanges() const { return m_ranges; }

    // Called on every change of the wizard's edit; 0 when the text needs no
    // new match (the same text, without regard to case).
    int StartMatch(const CString& text);
    // Stops the matching worker (bounded); true when it left in time.
    bool StopMatching();

    // True when the list shows the result of the current text.
    bool IsIdle() const { return m_idle; }
    const CString& CurrentText() const { return m_currentText; }
    const CString& LastSuccessfulText() const { return m_lastSuccessful; }
    void ClearLastSuccessfulText() { m_lastSuccessful.Empty(); }
    const std::vector<KeyboardLine>& Lines() const { return m_lines; }
    KeyboardCommandItems& CommandItems() { return m_items; }
    // The worker (tests stop it while it matches, or replace its thread starter).
    KeyboardMatchWorker* Worker() { return m_worker.get(); }
    void SetWorkerStarter(KeyboardMatchWorker::Starter starter);

    // Sends the selected line (the first when none is) to the receiver,
    // once the lines are those of the current text.
    void DeliverLine();

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg LRESULT OnMatched(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void EnsureWorker();
    // The index of the ranges, read from the host's records when first
    // matched against: the host sends its ranges at start-up and again each
    // time the wizard opens, so an index made on every send would mostly go
    // unused.
    void EnsureIndex();
    // Matches m_pendingText on the worker, or here when none can run.
    void MatchPendingText();
    // Matches the current text here when its pass has not come in yet.
    void FinishPendingMatch();
    // Shows the lines of a complete match of `text` (an empty result keeps
    // the lines of the last text that had any).
    void ApplyResult(const std::string& text, std::vector<KeyboardLine> lines);
    std::vector<KeyboardLine> QuickLines(const std::string& text) const;
    LRESULT SendToWizard(WPARAM code);

    CWndKeyboard* m_wizard;
    KeyboardCommandItems m_items;
    std::vector<KeyboardItem> m_ranges;
    std::shared_ptr<const KeyboardStockIndex> m_index;
    bool m_indexStale = false;  // the ranges changed since m_index was made
    std::unique_ptr<KeyboardMatchWorker> m_worker;
    KeyboardMatchWorker::Starter m_starter = KeyboardMatchWorker::ThreadStarter();
    KeyboardStockSearch m_inlineSearch;  // when no worker can be started
    uint64_t m_pending = 0;              // generation of the current text's pass
    std::string m_pendingText;
    bool m_idle = true;
    CString m_currentText;
    CString m_lastSuccessful;
    std::vector<KeyboardLine> m_lines;
    CFont m_font;
};
