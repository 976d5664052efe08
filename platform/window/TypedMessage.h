#pragma once
// Messages whose lParam carries the address of a record. A payload type
// names the record once, with the wParam code that selects it where several
// codes share one message; the sender and the handler both go through it,
// so neither casts and handing the wrong record does not compile:
//
//   using ShowFavorites = tidemark::window::Payload<const CString, 4102>;
//   SendPayload<ShowFavorites>(frame, RWM_COMPILE_DRAG_DATA, &name);
//   ...
//   if (const CString* name = PayloadOf<ShowFavorites>(wParam, lParam))
//
// The message number stays the caller's: registered numbers are looked up
// at run time and each deliverable keeps its own copy of them.

#include <concepts>
#include <type_traits>

#include "platform/base/WinTypes.h"
#include "platform/window/WinUser.h"

namespace tidemark::window {

// A record of type T, sent with wParam `Code` (0 where the message has one
// payload).
template <class T, WPARAM Code = 0>
struct Payload {
    using Type = T;
    static constexpr WPARAM code = Code;
};

template <class P>
concept PayloadKind = requires {
    typename P::Type;
    { P::code } -> std::convertible_to<WPARAM>;
};

template <PayloadKind P>
LPARAM PayloadParam(typename P::Type* record)
{
    // const records cross as the same address; the handler's type restores it.
    return reinterpret_cast<LPARAM>(const_cast<std::remove_const_t<typename P::Type>*>(record));
}

template <PayloadKind P>
LRESULT SendPayload(HWND window, UINT message, typename P::Type* record)
{
    return ::SendMessageA(window, message, P::code, PayloadParam<P>(record));
}

// For messages whose wParam is not a code but a value of its own.
template <PayloadKind P>
LRESULT SendPayloadWith(HWND window, UINT message, WPARAM wParam, typename P::Type* record)
{
    return ::SendMessageA(window, message, wParam, PayloadParam<P>(record));
}

// The record of a message handled with `code`; null when the message came
// with another code (whose lParam is another kind of record) or none.
template <PayloadKind P>
typename P::Type* PayloadOf(WPARAM code, LPARAM lParam)
{
    return code == P::code ? reinterpret_cast<typename P::Type*>(lParam) : nullptr;
}

// The record of a message whose wParam is not a code.
template <PayloadKind P>
typename P::Type* PayloadFrom(LPARAM lParam)
{
    return reinterpret_cast<typename P::Type*>(lParam);
}

}  // namespace tidemark::window
