#include "web/QKIEView.h"

IMPLEMENT_DYNCREATE(CQKIEView, CHtmlView)
