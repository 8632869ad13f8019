// The saver's options and the show on an open host: the one place the X and
// the Wayland hosts take them from.
#pragma once

#include <functional>

#include "queue/Uniform.h"
#include "saver/Clock.h"
#include "saver/Form1.h"
#include "surface/Glyphs.h"
#include "surface/Surface.h"

namespace qs {

// Whether the X host's presents go through a shared-memory segment where the
// server offers one. The program always uses WhereOffered; the benchmark
// compares it with Never. (The Wayland host's pixels are always in shared
// memory.)
enum class SharedMemory { WhereOffered, Never };

struct SaverOptions {
  GlyphSource* glyphs = nullptr;     // the typeface's renderer; required
  Clock* clock = nullptr;            // the steady clock when null
  ShowObserver* observer = nullptr;  // none in the program
  SharedMemory sharedMemory = SharedMemory::WhereOffered;
  // Tests only (none in the program): handed the show's surface and form once
  // they exist, just before the show starts.
  std::function<void(Surface&, const Form1&)> started;
};

// The show on a saver host that is open (X's or Wayland's): the surface over
// its buffer, the form joined to it, and what the options ask for; the show
// ends the process from inside.
template <class SaverHost>
void RunShow(SaverHost& saver, Clock& clock, const SaverOptions& options) {
  Surface surface(saver.Buffer(), *options.glyphs);
  EngineUniform uniform;
  Form1 form(saver, surface, uniform, clock);
  form.SetShowObserver(options.observer);
  saver.SetForm(&form);
  if (options.started) options.started(surface, form);
  form.Form_Load();
}

}  // namespace qs
