#pragma once
// The members of a client's request packet: a batch's members one by one
// (without the timing prefix members carry while the client's trace switch
// is on), any other packet as its only member.

#include <cstdint>
#include <functional>

// Calls visit for each member with its bytes and whether it came alone.
void ForEachRequestMember(const uint8_t* packet, int length,
                          const std::function<void(const uint8_t* member, int size, bool alone)>& visit);
