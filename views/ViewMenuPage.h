#pragma once
// CViewMenuPage: the main menu page. One level of the main menu as a list
// of numbered entries under a centred title; Enter or a click descends into
// a submenu or runs an entry (opening the page it names), Esc climbs back.

#include <functional>
#include <memory>
#include <vector>

#include "draw/base/PageStockRecord.h"
#include "frames/QKBaseView.h"
#include "views/MainMenuModel.h"

class CDrawList;

class CViewMenuPage : public CQKBaseView {
    DECLARE_DYNCREATE(CViewMenuPage)
public:
    CViewMenuPage();
    ~CViewMenuPage() override;

    // The stock picker the entries that ask for a stock run (mode 0x800 one
    // stock, 0x1000 a list); true when the user chose, the choice written
    // into the block. Without one installed (NULL), a list entry takes its
    // own list and a one-stock entry the stock last chosen in the program.
    using StockPicker = std::function<bool(int mode, PageStockRecord* block)>;
    static void SetStockPicker(StockPicker picker);

    void OnInitialUpdate() override;
    void DrawTopLayer(CDC* dc, RECT rect) override;

    // Keys of the page; 1 when taken.
    int PageAction(UINT key, UINT repeat, UINT flags);
    // Shows the current level with the entry selected.
    void BuildMenuList(int selection);
    int RunSelectedItem();
    int GoBack();
    // Opens the page an entry's action names; 1 when one was shown.
    static int RunMenuAction(const CString& action);
    BOOL IsAtRoot() const { return m_path.empty(); }
    // 28464-28489: the technical-analysis page shows the index trend of the id.
    void OnIndexCommand(UINT id);

    const MenuNode& CurrentLevel() const;
    const CString& GetTitleText() const { return m_strTitle; }
    CDrawList* GetList() const { return m_list.get(); }
    // The list's rectangle of an entry (0-based), in client coordinates.
    CRect EntryRect(int index) const;

protected:
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // The keyboard wizard's choice ("Compile Drag Data" 4096): the
    // technical-analysis page runs it.
    afx_msg LRESULT OnWizardChoice(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SetFrameCaption();
    // The typed code or chosen stock of the shortcut-code text, run on the
    // technical-analysis page; 1 when that page took it.
    int RunCodeOnAnalysisPage();
    int TitleBandHeight();

    std::vector<int> m_path;  // positions of the submenus entered, outermost first
    CString m_strTitle;
    std::unique_ptr<CDrawList> m_list;
};
