// The end signals, SIGTERM, SIGINT and SIGHUP. During a saver's start each of
// them ends the process at once by that signal: nothing is on the screen yet
// that the end sequence would take away, and a start that waits for a stalled
// server's answer still ends on a signal. From the show's first wait on they are
// held and read from a descriptor in the event wait, so a signal stops the show
// at its next wait and no work runs in a handler; once the show's end sequence
// has run, EndProcess ends the process by the signal that stopped it. Either
// way the parent sees the signal (status 143, 130 or 129 in a shell), as for a
// program that never caught it. Around a request that waits for the server's
// answer they end the process at once again, so that a stalled server keeps no
// end waiting.
#pragma once

#include <signal.h>

#include <string>

namespace qs {

// Makes the end signals end the process at once, by that signal, until they
// are held, and returns a non-blocking, close-on-exec descriptor they are read
// from once they are. Ignores SIGPIPE too, so that a write to a server that has
// gone does not kill the process before it can say so. Returns -1 with `error`
// set to one line when the signals cannot be taken.
int OpenEndSignals(std::string& error);

// Holds the end signals from now on: they wait on the descriptor. The savers call
// it at every wait; only the first call does anything.
void HoldEndSignals();

// Reads every end signal pending on the descriptor; true when there was any. The
// first one read is the one EndProcess ends the process by.
bool TakeEndSignals(int fd);

// The end signal taken first, or 0 when none was.
int TakenEndSignal();

// Ends the process after the end sequence, stdio flushed and no destructor run:
// by the end signal taken, with that signal's default action (the handler
// reset, the signal unblocked and raised again), else with `status`.
[[noreturn]] void EndProcess(int status);

// While one lives, an end signal ends the process at once, even once the signals
// are held (one held already ends it as the scope begins): for a wait on a
// server that may never answer. They do as before once it ends.
class EndSignalsEndAtOnce {
 public:
  EndSignalsEndAtOnce();
  ~EndSignalsEndAtOnce();
  EndSignalsEndAtOnce(const EndSignalsEndAtOnce&) = delete;
  EndSignalsEndAtOnce& operator=(const EndSignalsEndAtOnce&) = delete;

 private:
  sigset_t before_;
};

// While one lives, an end signal waits, even during the start: for the few calls
// that must not be cut apart (a resource made and then handed to the kernel to
// free). A signal that came meanwhile does what it would have done as the scope
// ends.
class EndSignalsDeferred {
 public:
  EndSignalsDeferred();
  ~EndSignalsDeferred();
  EndSignalsDeferred(const EndSignalsDeferred&) = delete;
  EndSignalsDeferred& operator=(const EndSignalsDeferred&) = delete;

 private:
  sigset_t before_;
};

}  // namespace qs
