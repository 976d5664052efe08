#include "pages/QKPropertyPageBase.h"

IMPLEMENT_DYNAMIC(CQKPropertyPageBase, CPymPropertyPage)

CQKPropertyPageBase::CQKPropertyPageBase(UINT templateId, UINT captionId) : CPymPropertyPage(templateId, captionId) {}

// The parent sheet adds the page itself; the page keeps no caption of its own.
CQKPropertyPageBase::CQKPropertyPageBase(UINT templateId, CWnd* /*parent*/) : CPymPropertyPage(templateId, 0) {}
