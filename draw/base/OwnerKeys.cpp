/*
 * Hands out increasing numbers for objects and maps them back to borrowed pointers. An owner must
 * release its key before it dies, or a later search returns a dangling pointer.
 */
#include "draw/base/OwnerKeys.h"

#include <unordered_map>

namespace {

struct KeyTable {
    std::unordered_map<uint32_t, const void*> objects;
    uint32_t next = 1;
};

KeyTable& Table()
{
    static KeyTable table;
    return table;
}

}  // namespace

uint32_t RegisterOwnerKey(const void* object)
{
    KeyTable& t = Table();
    // Skip 0 (no owner) and keys still in use after the counter wrapped.
    while (t.next == 0 || t.objects.contains(t.next))
        ++t.next;
    // The counter moves on even after a release, so a freed key is not reused until it wraps.
    uint32_t key = t.next++;
    t.objects.emplace(key, object);
    return key;
}

void ReleaseOwnerKey(uint32_t key)
{
    if (key != 0)
        Table().objects.erase(key);
}

const void* FindOwnerByKey(uint32_t key)
{
    KeyTable& t = Table();
    auto it = t.objects.find(key);
    return it == t.objects.end() ? nullptr : it->second;
}
