// Requests to the X server and their replies, as every part of the X host makes
// them: replies that free themselves and the one way to wait for them, checked
// requests (a refused one fails the start: StartFailure.h), whether the
// connection takes more without blocking, and window ids in the form xprop
// prints them.
#pragma once

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/posix/EndSignals.h"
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

// Sends a request (request() makes it and returns its cookie) and waits for its
// reply (answer, the request's _reply function), with the end signals ending the
// process at once meanwhile: a stalled server that never answers keeps no end
// waiting, at the start or in the show. Null when the server refused.
template <typename Request, typename Cookie, typename T>
Reply<T> Ask(xcb_connection_t* c, Request request, T* (*answer)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
  const EndSignalsEndAtOnce signalsEnd;
  return Take(answer(c, request(), nullptr));
}

// Whether the server took a checked request (request() makes it), waited for as
// Ask waits.
template <typename Request>
bool Accepted(xcb_connection_t* c, Request request) {
  const EndSignalsEndAtOnce signalsEnd;
  return !Take(xcb_request_check(c, request()));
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
