/*
 * Holds the one options record, built on the first call.
 */
#include "controls/PrintOptions.h"

PrintOptions* GetPrintOptions()
{
    static PrintOptions options;
    return &options;
}
