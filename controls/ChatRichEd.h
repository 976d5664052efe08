#pragma once
// CChatRichEd: a read-mostly log window: a rich edit control that appends
// coloured lines, each optionally led by the time of day, keeps its own
// length bounded (over 125000 characters, the first 50000 go when a line
// is added) and opens a clicked link with the shell.

#include "platform/controls/RichEditCtrl.h"
#include "platform/window/MessageMap.h"

class CChatRichEd : public CRichEditCtrl {
    DECLARE_DYNAMIC(CChatRichEd)
public:
    static constexpr long kTrimAbove = 125000;
    static constexpr long kTrimCount = 50000;

    CChatRichEd();
    ~CChatRichEd() override;

    // Appends the text (which carries its own line break) in the colour.
    void AddLine(const char* text, COLORREF colour);
    // Empties the log (not undoable).
    void Clear();
    void SetTimeStamp(bool on) { m_timeStamp = on; }
    bool GetTimeStamp() const { return m_timeStamp; }
    const CHARFORMAT& GetLineFormat() const { return m_lineFormat; }

protected:
    // Opens a clicked link; the shell's "open" by default.
    virtual void OpenLink(const CString& link);
    afx_msg void OnLink(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    long TextLength() const;

    bool m_timeStamp = true;
    CHARFORMAT m_lineFormat{};
};
