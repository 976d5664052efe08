/*
 * Supplies the run-time class data that lets CValue be created dynamically.
 */
#include "formula/engine/Value.h"

IMPLEMENT_DYNCREATE(CValue, CObject)
