#pragma once
// The request of a view's "属性" sheet (CQKView::EditProperties): a list
// of pointers to records, ended by a null pointer.

#include <cstdint>

struct PropertyRecord {
    enum Kind : int32_t {
        kRepaint = 1,   // data: the drawing object repainted after OK
        kPen = 2,       // data: the 16-byte pen the first page edits
        kSection = 3,   // data: the profile section (text) of the object's kind
        kLevels = 4,    // data: twelve doubles for the second page
        kTarget = 32,   // data: the object that takes the values
    };
    int32_t kind = 0;
    void* data = nullptr;
    int32_t size = 0;
};

// What a view's sheet answers: the view has none, or the user's choice.
constexpr int PROPERTY_SHEET_NONE = 0;
