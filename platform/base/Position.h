#pragma once
// POSITION: the opaque iteration cursor of the class library's lists and
// maps. It points at a node of the container it came from; null ends an
// iteration.

struct __POSITION {};
using POSITION = __POSITION*;

