/*
 * Gives all callers the same options object, built on the first call.
 */
#include "ui/controls/PrintOptions.h"

PrintOptions* GetPrintOptions()
{
    static PrintOptions options;
    return &options;
}
