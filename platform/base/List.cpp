/*
 * Defines the run-time class records of the typed lists.
 */
#include "platform/base/List.h"

// CObject stands as base because CList declares no record.
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
