/*
 * Thin wrapper over the extended combo box window: item and style calls are inline CBEM_ messages,
 * while creation, child controls and image lists are handled out of line. Create has to succeed
 * first, because the other calls send to the window it makes.
 */
#pragma once
// CComboBoxEx: the class library's extended combo box object (items with
// images and indents).

#include "platform/controls/ComboBox.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/Edit.h"

class CImageList;

class CComboBoxEx : public CComboBox {
    DECLARE_DYNAMIC(CComboBoxEx)
public:
    CComboBoxEx() = default;
    ~CComboBoxEx() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

    int DeleteItem(int iIndex) { return static_cast<int>(SendMessage(CBEM_DELETEITEM, static_cast<WPARAM>(iIndex))); }
    BOOL GetItem(COMBOBOXEXITEMA* pCBItem) { return static_cast<BOOL>(SendMessage(CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(pCBItem))); }
    // The position comes from the iItem field of pCBItem, not from a parameter; the result is the
    // index used, or -1 on failure.
    int InsertItem(const COMBOBOXEXITEMA* pCBItem)
    {
        return static_cast<int>(SendMessage(CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(pCBItem)));
    }
    BOOL SetItem(const COMBOBOXEXITEMA* pCBItem)
    {
        return static_cast<BOOL>(SendMessage(CBEM_SETITEMA, 0, reinterpret_cast<LPARAM>(pCBItem)));
    }
    BOOL HasEditChanged() { return static_cast<BOOL>(SendMessage(CBEM_HASEDITCHANGED)); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(CBEM_GETEXTENDEDSTYLE)); }
    // Bits set in dwExMask choose which styles change; the previous styles come back.
    DWORD SetExtendedStyle(DWORD dwExMask, DWORD dwExStyles)
    {
        return static_cast<DWORD>(SendMessage(CBEM_SETEXTENDEDSTYLE, dwExMask, static_cast<LPARAM>(dwExStyles)));
    }
    CEdit* GetEditCtrl() const;
    CComboBox* GetComboBoxCtrl() const;
    CImageList* GetImageList() const;
    CImageList* SetImageList(CImageList* pImageList);
};
