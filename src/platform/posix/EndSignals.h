// The end signals, SIGTERM, SIGINT and SIGHUP, as a descriptor: the savers hold
// them from their start on and read them in their event wait, so a signal stops
// the show at its next wait and no work runs in a handler.
#pragma once

#include <string>

namespace qs {

// Holds the end signals from now on and returns a non-blocking, close-on-exec
// descriptor they are read from. Ignores SIGPIPE too, so that a write to a
// server that has gone does not kill the process before it can say so. Returns
// -1 with `error` set to one line when the signals cannot be held.
int HoldEndSignals(std::string& error);

// Reads every end signal pending on the descriptor; true when there was any.
bool TakeEndSignals(int fd);

}  // namespace qs
