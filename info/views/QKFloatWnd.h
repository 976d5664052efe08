#pragma once
// CQKFloatWnd: the floating window of real-time commentary ("实时解盘") that
// the quote server pushes (0x0A08). It lists every item received since it
// opened, newest last, each under its date and time; an item with more text
// opens the provider's stored list in the forum page. Its caption strip
// carries three buttons: the commentary page, its settings, close.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/controls/ListBox.h"
#include "platform/gdi/GdiObject.h"
#include "controls/PymBaseDialog.h"

class CQKChildFrame;
struct CommEvent;

inline constexpr int IDD_FLOAT_COMMENT = 465;
inline constexpr int IDC_FLOAT_COMMENT_LIST = 1001;
// Command of the commentary page (实时解盘(&R)).
inline constexpr UINT ID_COMMENTARY_PAGE = 28512;

struct CommentaryItem {
    int32_t date = 0;
    int32_t time = 0;
    CString title;
    uint16_t more = 0;
    CString text;
};

// The items of a 0x0A08 packet and its provider; false (nothing taken) when
// the packet is of another type or its count or any item's text runs past
// the bytes received.
bool ParseCommentaryPacket(const uint8_t* packet, int length, uint16_t& provider, std::vector<CommentaryItem>& items);
// An item's date and time line and its body as the list shows them.
CString CommentaryHeader(int32_t date, int32_t time);
CString CommentaryBody(const CommentaryItem& item);

class CQKFloatWnd;

// The list: each entry a block of wrapped white text on blue.
class CFloatCommentList : public CListBox {
public:
    struct Entry {
        int32_t date = 0;
        int32_t time = 0;
        CString header;
        uint16_t more = 0;
        CString body;
    };
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    // The entry under a point of the list, NULL for none.
    const Entry* EntryAt(CPoint point) const;
    const Entry* EntryOf(int index) const;
    int TextHeight(const CString& text) const;

    std::vector<std::unique_ptr<Entry>> m_entries;
    CFont* m_font = nullptr;  // the window's
};

class CQKFloatWnd : public CPymBaseDialog {
public:
    CQKFloatWnd(UINT templateId, CWnd* parent, CQKFloatWnd** creatorSlot);
    ~CQKFloatWnd() override;

    // 1 when the packet was taken (or is not commentary), 0 when nothing is
    // to be shown (its items all listed already among them).
    int AddCommentPacket(const uint8_t* packet, int length);
    // 1 unless the provider stands in the switched-off list.
    static int IsProviderShown(int providerId);
    // The middle caption button opens the system settings at the commentary
    // page; the sheet lives above this library, so the program installs it.
    using SettingsOpener = std::function<void(CWnd* frame)>;
    static void SetSettingsOpener(SettingsOpener opener);

    const CString& GetCaptionText() const { return m_caption; }
    const CFloatCommentList& GetList() const { return m_list; }
    // The three caption buttons, right to left: close, settings, page.
    CRect CaptionButton(int fromRight) const;
    // Opens the stored list at an entry with more text (what a click does).
    void OpenEntry(const CFloatCommentList::Entry& entry);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    void PostNcDestroy() override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnListClick();
    DECLARE_MESSAGE_MAP()

private:
    // False when the same item is listed already.
    bool AddItem(const CommentaryItem& item);
    void ShowNewest();
    void FitList();

    CQKFloatWnd** m_creatorSlot = nullptr;
    CFloatCommentList m_list;
    CString m_caption = "实时解盘";
    CString m_provider;  // as the settings name it; empty when they do not
    std::unique_ptr<CFont> m_font;
};

// The page frames' handling of a commentary packet: the one window takes it,
// made on the first packet it shows and shown; a window made only for a
// packet it does not take is closed again.
void ShowCommentary(CQKChildFrame& frame, CommEvent* event);
// The window while it lives, else NULL.
CQKFloatWnd* GetCommentaryWindow();
