#pragma once
// For use inside the controls layer: the registration of each control's
// window class (RegisterControlClasses calls them all once).

namespace tidemark::controls::detail {

void RegisterDialogClass();
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterScrollBarClass();
void RegisterListViewClass();
void RegisterTreeViewClass();
void RegisterTabClass();
void RegisterHeaderClass();
void RegisterUpDownClass();
void RegisterTrackBarClass();
void RegisterProgressClass();
void RegisterDateTimeClass();
void RegisterRichEditClass();
void RegisterToolTipClass();
void RegisterAnimateClass();
void RegisterComboBoxExClass();
void RegisterHotKeyClass();
void RegisterPopupMenuClass();

}  // namespace tidemark::controls::detail
