#pragma once
// The edit box the text line study shows over a chart while the user types
// its text: Enter, Esc or a focus loss end the edit, hand the text to the
// owner and hide the box (it is shown again for the next edit).

#include "platform/controls/Edit.h"

// What receives the edited text (the text line study).
class CTextEditOwner {
public:
    virtual ~CTextEditOwner() = default;
    virtual void OnTextEdited(const CString& text, CWnd* parent) = 0;
};

class CDrawLEdit : public CEdit {
    DECLARE_DYNCREATE(CDrawLEdit)
public:
    CDrawLEdit() = default;

    // Keys go to the box itself, so the frame's accelerators never take them.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void SetOwner(CTextEditOwner* owner) { m_pOwner = owner; }
    CTextEditOwner* GetEditOwner() const { return m_pOwner; }

protected:
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    void EndEdit();

    CTextEditOwner* m_pOwner = nullptr;
    bool m_bEnding = false;
};
