#pragma once
// CDlgFormulaMan: the formula manager, the library's central window. It is
// made once by the host's first open, performs the host link, owns the
// library's singletons (the keyboard wizard, the pickers embedded in host
// windows) and carries out the requests of the dispatch. It keeps the four
// formula trees (built from the formula table) that every picker copies,
// and the buttons that move formulas in and out of packages (the
// commands on one formula come with the formula editor). Hidden until the
// host shows it.

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "formgate/manager/FormulaPickers.h"
#include "platform/window/Wnd.h"

class CButton;
class CDlgFormulaEdit;
class CExpression;
class CFormulaTreeCtrl;
class CImageList;
class CPymTabCtrl;
class CSymbolMap;
class CWndKeyboard;
struct ExpressRequest;
struct FormulaPackageRecord;

class CDlgFormulaMan : public CWnd {
public:
    // ownerSlot is cleared when the window is gone and the object deleted.
    explicit CDlgFormulaMan(CDlgFormulaMan** ownerSlot);
    ~CDlgFormulaMan() override;

    // Creates the window (parent: the host window, may be null) and runs the
    // one-time initialisation with the host link: a popup, or a child of
    // the parent when child is set.
    BOOL CreateManager(HWND parent, bool child = false);

    // The host link: asks the host window (or the stored one) for the shared
    // tables once and fills the built-in table; returns the formula table.
    CSymbolMap* SetupHostLinks(HWND host);

    // The keyboard wizard: made hidden by the first item request.
    void CreateKeyboardWizard();
    CWndKeyboard* GetKeyboardWizard() const { return m_keyboard.get(); }
    HWND ShowKeyboardWizard(int showCommand, ExpressRequest* request);
    void UpdateKeyboardItems(int command, ExpressRequest* request);
    // Runs the work on the manager's thread and gives its result: at once
    // on that thread, else sent there while the caller waits. The wizard
    // and the manager's other windows and tables are that thread's; a host
    // window of another thread reaches them only through this.
    LRESULT RunOnOwnThread(const std::function<LRESULT()>& work);

    // The formula editor for a formula (null: a new one), made on first use
    // with its open state set to "being opened"; null for a formula
    // imported only for this run (flag 0x8000), which is not edited.
    CDlgFormulaEdit* GetEditorDlg(CExpression* formula);
    CDlgFormulaEdit* GetEditor() const { return m_editor.get(); }
    // Fills the editor's group list with the groups of the formula's tree
    // (or the current tab's), selects the formula's group or "自定义", and
    // shows the editor.
    void FillEditorGroups(CDlgFormulaEdit* editor, CExpression* formula);
    // The commands on formulas follow enable; "关闭&C" always works.
    void EnableControls(BOOL enable, const ExpressRequest* request);
    // Activates the manager when it is visible and not skip, else the host.
    void ActivateManagerOrHost(CWnd* skip);
    // "新建&N" and EXPRESS_NEW_FORMULA (type 1, state 12): the editor on a
    // new formula of the current tab's kind.
    CDlgFormulaEdit* OpenNewFormula(bool fromHost);
    // "修改&U": the selected formula of the current tab in the editor.
    void ModifySelectedFormula();

    // Stores every formula tree in its package file in the settings folder.
    void SaveTrees();
    // Makes the tree's tab current and shows it; the other trees hide.
    void ShowTabTree(CFormulaTreeCtrl* tree);
    // Ctrl+Left / Ctrl+Right from a manager tree: the previous or next tab,
    // round; TRUE while Ctrl is held (the key is then taken).
    BOOL SwitchTabByKey(UINT key);
    // Selects the formula in the tree of its type and makes that tab
    // current (QKShowExpression); false when it has no item there.
    bool SelectFormula(CExpression* formula);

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
    // A tree's items changed (a delete, a move, an import): the pickers
    // fill again and the commands follow the current tree's selection.
    void TreesChanged();
    // The commands on one formula follow the selection of the current tab's
    // tree: a formula of a type root takes them all, one in 回收站 only
    // 删除 (for good there), anything else none.
    void FollowSelection();
    size_t GetPickerCount() const { return m_pickers.size(); }

    // Gives a tree the trees' image list, and the manager as owner.
    void AttachTreeImages(CFormulaTreeCtrl* tree);
    // One formula of an import (the record's entry; its name is the group):
    // a name the table has already is replaced with option 0x1, else the
    // formula comes in under a new name; new ones go into the tree of their
    // kind.
    void ImportFormula(const FormulaPackageRecord& item, uint32_t options);
    // "引入&I" (temporary: "临时引入&T") and "输出&O".
    void ImportFromFile(bool temporary);
    void ExportToFile();
    // EXPRESS_IMPORT_FILE: the request's data is {path, option word}.
    LRESULT ImportFileRequest(const ExpressRequest& request);
    // EXPRESS_FORMULA_USAGE and EXPRESS_PARAM_EDIT: the usage notes or the
    // parameter wizard of the request's formula; 0 without a formula.
    LRESULT ShowFormulaNote(const ExpressRequest& request, bool parameters);
    // The option word of the import and export dialog.
    uint16_t GetImportOptions() const { return m_importOptions; }
    void SetImportOptions(uint16_t options) { m_importOptions = options; }

    // Control ids of the manager's buttons.
    static constexpr UINT IDC_EXPORT = 1084;
    static constexpr UINT IDC_IMPORT = 1083;
    static constexpr UINT IDC_TEMP_IMPORT = 1085;
    static constexpr UINT IDC_FIND = 7003;
    static constexpr UINT IDC_DELETE = 1016;
    static constexpr UINT IDC_NOTES = 1077;
    static constexpr UINT IDC_PARAMS = 1093;
    static constexpr UINT IDC_TABS = 1080;
    static constexpr UINT IDC_NEW = 1069;
    static constexpr UINT IDC_MODIFY = 1073;

    // The library is unloaded with the manager still open: its windows go,
    // but the shared tables are left to the host, which may have freed them.
    void MarkUnloading() { m_unloading = true; }

protected:
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* oldFocus);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    void TearDown();
    // WM_FORMULA_OPEN: a formula chosen in a tree (any wParam) or to be
    // opened in the editor (2); none disables the commands on one formula.
    LRESULT OnFormulaOpen(WPARAM wParam, LPARAM lParam);
    // "Compile Drag Data": 0x1002 selects a formula, 0x100A refreshes its mark.
    LRESULT OnCompileDragData(WPARAM wParam, LPARAM lParam);
    void OnTabChanged();

    void BuildTrees();
    void CreateButtons();
    void LayoutControls();
    // Runs the import and export dialog modally; its result.
    INT_PTR RunInOutDialog(const CString& path, int import, void* olderRecords);
    void FillPicker(CFormulaTreeCtrl& picker, const PickerRecord& record);
    void DestroyPickers();

    CDlgFormulaMan** m_ownerSlot;
    std::unique_ptr<CWndKeyboard> m_keyboard;
    std::unique_ptr<CDlgFormulaEdit> m_editor;
    std::unique_ptr<CPymTabCtrl> m_tabs;
    std::array<std::unique_ptr<CFormulaTreeCtrl>, 4> m_trees;
    std::unique_ptr<CImageList> m_ownImages;
    CImageList* m_treeImages = nullptr;
    std::vector<std::pair<std::unique_ptr<CFormulaTreeCtrl>, PickerRecord>> m_pickers;
    std::vector<std::unique_ptr<CButton>> m_buttons;
    uint16_t m_importOptions = 0;
    bool m_unloading = false;
};
