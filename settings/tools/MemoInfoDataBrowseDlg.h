#pragma once
// CMemoInfoDataBrowseDlg: 备忘录浏览器, the dated notes of one stock. It
// lists the stock's memos, edits title, date and body, makes and deletes
// memos and switches between stocks; one window for the program. The
// files are MemoFiles'.

#include <memory>
#include <vector>

#include "core/StockCode.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "settings/tools/MemoFiles.h"
#include "controls/PymBaseDialog.h"
#include "controls/RichEditViewExt.h"

class CMemoInfoDataBrowseDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10093;
    static constexpr int kTitlePlace = 2001, kDate = 10259, kBodyPlace = 10260, kList = 10158, kCodes = 10264,
                         kSave = 10241, kMore = 10261, kNew = 10191, kDelete = 10190, kPrevious = 10193,
                         kNext = 10194;
    static constexpr int kBodyEditor = 256, kTitleEditor = 512;

    explicit CMemoInfoDataBrowseDlg(CWnd* parent);
    ~CMemoInfoDataBrowseDlg() override;

    void SetStock(const StockCode* stock);
    const StockCode& Stock() const { return m_stock; }
    // The memos listed, in row order.
    std::vector<const MemoIndexRecord*> ListedMemos() const;
    void NewMemoFromText(const CString& title, const CString& body);
    bool WriteMemoIndex();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnCancel() override;
    afx_msg void OnSave();
    afx_msg void OnMore();
    afx_msg void OnNew();
    afx_msg void OnDelete();
    afx_msg void OnPrevious();
    afx_msg void OnNext();
    afx_msg void OnCodeChange();
    afx_msg void OnEdited();
    afx_msg void OnDateChange(NMHDR* header, LRESULT* result);
    afx_msg void OnListDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnCompileDragData(WPARAM, LPARAM record);
    DECLARE_MESSAGE_MAP()

private:
    void LoadStockMemos();
    bool ReadMemoIndex();
    void SaveCurrentMemo(bool keepDate);
    void ShowMemo(MemoIndexRecord* record);
    void NewMemo();
    void DeleteMemo();
    void MarkMemoModified();
    void CloseMemoBrowser();
    void SwitchStock(const StockCode& code);
    int WriteMemoContent(const CString& body, MemoIndexRecord* record);
    CString ReadMemoContent(const MemoIndexRecord* record) const;
    void UpdateMemoButtons(const MemoIndexRecord* record);
    int SetMemoListItem(MemoIndexRecord* record, int row);
    void FillMemoCodeCombo();
    int AddMemoCodeToCombo(const CString& code);
    MemoIndexRecord* SelectedMemo() const;
    MemoIndexRecord* NewRecord();
    void SelectRow(int row);
    void Layout();
    int32_t PickerDate() const;
    CString EditorText(const CWnd& editor) const;

    CRichEditViewExt m_body;
    CRichEditViewExt m_title;
    CListCtrl m_list;
    CDateTimeCtrl m_date;
    CComboBox m_codes;
    StockCode m_stock;
    // Every record read or made, freed when the window goes; the ones of
    // other markets sharing the folder are kept and written back as read.
    std::vector<std::unique_ptr<MemoIndexRecord>> m_records;
    std::vector<MemoIndexRecord*> m_otherMarkets;
    uint16_t m_listHidden = 0;
    CString m_bodyCopy;
    bool m_columnsMade = false;
    bool m_indexRead = false;  // the stock's index was opened
};

// Makes the one browser on first use, sets its stock and shows it (hidden
// when asked); the browser.
CMemoInfoDataBrowseDlg* ShowMemoBrowser(CWnd* parent, const StockCode* stock, bool hidden);
CMemoInfoDataBrowseDlg* GetMemoBrowser();
