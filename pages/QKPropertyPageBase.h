#pragma once
// The base of the system settings sheet's pages: the first activation keeps
// the controls as initialised, every later one reloads them from the members.

#include "controls/PymPropertyPage.h"

class CQKPropertyPageBase : public CPymPropertyPage {
    DECLARE_DYNAMIC(CQKPropertyPageBase)
public:
    CQKPropertyPageBase(UINT templateId, UINT captionId);
    CQKPropertyPageBase(UINT templateId, CWnd* parent);
};
