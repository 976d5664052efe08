#pragma once
// CDlgFormulaMan: the formula manager, the library's central window. It is
// made once by the host's first open, performs the host link, owns the
// library's singletons (the keyboard wizard, the pickers embedded in host
// windows) and carries out the requests of the dispatch. It keeps the four
// formula trees (built from the formula table) that every picker copies;
// its own dialog face comes with the manager window's later work, until
// then it is a hidden popup.

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "formgate/manager/FormulaPickers.h"
#include "platform/window/Wnd.h"

class CFormulaTreeCtrl;
class CImageList;
class CPymTabCtrl;
class CSymbolMap;
class CWndKeyboard;
struct ExpressRequest;

class CDlgFormulaMan : public CWnd {
public:
    // ownerSlot is cleared when the window is gone and the object deleted.
    explicit CDlgFormulaMan(CDlgFormulaMan** ownerSlot);
    ~CDlgFormulaMan() override;

    // Creates the window (parent: the host window, may be null) and runs the
    // one-time initialisation with the host link.
    BOOL CreateManager(HWND parent);

    // The host link: asks the host window (or the stored one) for the shared
    // tables once and fills the built-in table; returns the formula table.
    CSymbolMap* SetupHostLinks(HWND host);

    // The keyboard wizard: made hidden by the first item request.
    void CreateKeyboardWizard();
    CWndKeyboard* GetKeyboardWizard() const { return m_keyboard.get(); }
    HWND ShowKeyboardWizard(int showCommand, ExpressRequest* request);
    void UpdateKeyboardItems(int command, ExpressRequest* request);

    // Stores every formula tree in its package file in the settings folder.
    void SaveTrees();

    // The four trees, in tab order: "技术指标", "交易系统", "条件选股", "五彩Ｋ线".
    CFormulaTreeCtrl* GetTabTree(int index) const;
    // The tree of a formula type (1, 2, 4 or 8), or null.
    CFormulaTreeCtrl* FindTabTree(int type) const;
    CImageList* GetTreeImages() const { return m_treeImages; }

    // Copies the four trees in tab order into target; flags of exactly
    // "copy from manager trees" clear the target with the first copy.
    void CopyAllTrees(CFormulaTreeCtrl* target, uint32_t flags);
    // EXPRESS_EMBED_TREE: a picker tree filling the container window
    // (request data) with the kinds of the type's low nibble; null without
    // a container. The manager keeps it until its own tear-down.
    CFormulaTreeCtrl* EmbedPickerTree(const ExpressRequest& request);
    // Fills every embedded picker again after the formulas changed.
    void RefreshPickers();
    size_t GetPickerCount() const { return m_pickers.size(); }

    // The library is unloaded with the manager still open: its windows go,
    // but the shared tables are left to the host, which may have freed them.
    void MarkUnloading() { m_unloading = true; }

protected:
    afx_msg void OnDestroy();
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    void TearDown();
    void BuildTrees();
    void FillPicker(CFormulaTreeCtrl& picker, const PickerRecord& record);
    void DestroyPickers();

    CDlgFormulaMan** m_ownerSlot;
    std::unique_ptr<CWndKeyboard> m_keyboard;
    std::unique_ptr<CPymTabCtrl> m_tabs;
    std::array<std::unique_ptr<CFormulaTreeCtrl>, 4> m_trees;
    std::unique_ptr<CImageList> m_ownImages;
    CImageList* m_treeImages = nullptr;
    std::vector<std::pair<std::unique_ptr<CFormulaTreeCtrl>, PickerRecord>> m_pickers;
    bool m_unloading = false;
};
