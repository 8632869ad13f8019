// What every part of the X host shares: replies that free themselves, the
// failure that ends a start with one line, window ids in the form xprop prints
// them, and whether the connection takes more without blocking.
#pragma once

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/posix/StartFailure.h"

namespace qs {

// An XCB reply, freed when it goes out of scope.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
Reply<T> Take(T* reply) {
  return Reply<T>(reply, &std::free);
}

inline std::string Hex(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", id);
  return text;
}

// Fails the start with the given text when the server refused a checked request.
inline void CheckRequest(xcb_connection_t* c, xcb_void_cookie_t cookie, const std::string& what) {
  if (auto error = Take(xcb_request_check(c, cookie))) throw StartFailure(what);
}

// Whether the connection's socket takes more now without a write blocking: it
// polls writable (a local socket then has three quarters of its buffer free),
// or it has failed, which the next read of events reports.
inline bool HasRoom(xcb_connection_t* c) {
  pollfd p{xcb_get_file_descriptor(c), POLLOUT, 0};
  return ::poll(&p, 1, 0) != 0;
}

}  // namespace qs
