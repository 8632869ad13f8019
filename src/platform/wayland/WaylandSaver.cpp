// The Wayland saver: the registry, the outputs, the seat and the scene's buffers
// joined to the show as its Host, with its presents and its wait.
#include "platform/wayland/WaylandSaver.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/posix/DeadlineWait.h"
#include "platform/posix/EndSignals.h"
#include "platform/posix/StartFailure.h"
#include "platform/wayland/Connection.h"
#include "platform/wayland/Globals.h"
#include "platform/wayland/Outputs.h"
#include "platform/wayland/SceneBuffers.h"
#include "platform/wayland/Seat.h"
#include "saver/Host.h"
#include "saver/Scene.h"

namespace qs {

wl_display* ConnectWayland() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  return wl_display_connect(nullptr);
}

namespace {

// How long the start waits for a compositor that does not answer.
constexpr std::int64_t kAnswerNs = 3'000'000'000;
// How long a show about to draw waits for the compositor to give back a buffer
// before it makes another: one that holds the buffer it shows gives the one
// before back as soon as it has taken the next.
constexpr std::int64_t kReleaseGraceNs = 20'000'000;
constexpr std::int64_t kFirstReleaseNs = 2'000'000;

class WaylandSaver final : public Host, private Output::Owner, private Seat::Sink {
 public:
  WaylandSaver(wl_display* display, Clock& clock, DeadlineWait& wait)
      : connection_(display, wait), clock_(clock), seat_(*this) {}

  // Everything made on the connection goes before it closes.
  ~WaylandSaver() override {
    outputs_.clear();
    buffers_.Drop();
    if (pixel_ != nullptr) wl_buffer_destroy(pixel_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
  }

  // The globals, the outputs and the first configure of a surface on each,
  // before anything shows; a compositor silent for 3 s fails the start.
  void Open() {
    const std::int64_t deadline = steady_.NowNs() + kAnswerNs;
    registry_ = wl_display_get_registry(connection_.Display());
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    RoundTrip(deadline);
    if (globals_.compositor == nullptr || globals_.shm == nullptr || globals_.subcompositor == nullptr)
      throw StartFailure("the Wayland compositor offers no shared-memory surfaces");
    if (globals_.wmBase == nullptr) throw StartFailure("the Wayland compositor offers no xdg-shell");
    // The outputs' descriptions, which make their surfaces; then each
    // surface's first configure.
    RoundTrip(deadline);
    RoundTrip(deadline);
    if (outputs_.empty()) throw StartFailure("the Wayland compositor has no outputs");
    // What a black surface shows: one pixel, where a viewport can stretch it.
    if (globals_.viewporter != nullptr) pixel_ = MakeBlackBuffer(globals_, 1, 1);
    Relayout();
    if (displays_.empty()) throw StartFailure("the Wayland compositor gave the saver no place on its outputs");
    displaysChanged_ = false;
    seat_.Started();
  }

  FrameBuffer& Buffer() { return buffer_; }
  void SetForm(Form1* form) { form_ = form; }

  // --- Host ---
  // The compositor's idle daemon owns idle and power management: the switch is
  // state only.
  bool GetScreenSaveActive() override { return screenSaveActive_; }
  void SetScreenSaveActive(bool active) override { screenSaveActive_ = active; }

  // A client hides the cursor only over its own surfaces, by setting none while
  // the pointer is there; elsewhere the compositor draws its own, so showing it
  // again needs nothing.
  void ShowCursor(bool visible) override {
    if (connection_.Backlogged()) return;
    seat_.HideCursor(!visible);
    connection_.SendOut();
  }

  // Shown, the surfaces go up at the show's first wait, with its first frame.
  void ShowWindow(bool visible) override {
    shown_ = visible;
    if (visible || connection_.Backlogged()) return;
    for (const auto& o : outputs_) {
      o->Hide();
      o->Commit();
    }
    shownPlace_ = DeviceRect{};
    connection_.SendOut();
  }

  std::vector<Display> Displays() override { return displays_; }

  void SizeBuffer(int deviceWidth, int deviceHeight, int dpi) override {
    const int multiple = sceneOutput_ != nullptr ? sceneOutput_->Scale().BufferScale() : 1;
    buffers_.Size(buffer_, globals_.shm, deviceWidth, deviceHeight, dpi, multiple);
    sceneDamage_ = buffer_.Whole();
    shownPlace_ = DeviceRect{};
  }

  // Goes up at the next wait.
  void Present(const DeviceRect& area) override { sceneDamage_.Unite(area.Within(buffer_.Whole())); }

  // What the show presented goes up; then events are dispatched until one
  // gives the show something to act on (input, a stop, a change of the
  // displays) or the deadline comes: a buffer given back or a configure is
  // handled here. The frame buffer is writable again when the wait returns.
  void WaitEvents(std::int64_t deadlineNs) override {
    // From the show's first wait on, a signal stops it as input does.
    DeadlineWait::Hold();
    acted_ = false;
    Flush();  // after this, FollowChanges sends what each batch changed
    do {
      const int events = Pump(deadlineNs, clock_);
      FollowChanges();
      if (events == 0) break;  // the deadline
    } while (!acted_);
    MakeWritable();
  }

  [[noreturn]] void EndProgram() override {
    if (!connection_.Backlogged()) wl_display_flush(connection_.Display());
    EndProcess(0);  // by the end signal that stopped the show, if one did
  }

 private:
  // --- the connection ---
  // One batch of events, or the deadline; an end signal stops the show.
  int Pump(std::int64_t deadlineNs, Clock& clock) {
    const Connection::Batch batch = connection_.Pump(deadlineNs, clock);
    if (batch.signalled) Stop();
    return batch.events + (batch.signalled ? 1 : 0);
  }

  void RoundTrip(std::int64_t deadlineNs) {
    if (!connection_.RoundTrip(deadlineNs, steady_))
      throw StartFailure("the Wayland compositor did not answer within 3 s");
  }

  // --- the layout ---
  // Follows what a batch of events changed: a close stops the show, a gone
  // output has the others' toplevels made anew, a changed layout is laid out
  // and put up, and the show hears of new displays (it repaints them once it
  // may draw).
  void FollowChanges() {
    if (closed_) Stop();
    if (renew_) {
      // An output went: the compositor may have moved the others' surfaces out
      // of sight or taken the keyboard from them.
      renew_ = false;
      for (const auto& o : outputs_) o->Renew(globals_);
    }
    if (relayout_) Relayout();
    // Configures are answered and new outputs covered at once, before the show
    // may draw its repaint.
    Flush();
    if (displaysChanged_ && form_ != nullptr) {
      MakeWritable();
      displaysChanged_ = false;
      form_->DisplaysChanged();
      acted_ = true;
    }
  }

  // The displays as the outputs stand (device pixels, each at its output's
  // scale) and the scene's output by the core's rule. An output that stops
  // being the scene's is black again at once: its subsurface goes.
  void Relayout() {
    relayout_ = false;
    std::vector<Display> displays;
    std::vector<Output*> ready;
    for (const auto& o : outputs_) {
      if (!o->Ready()) continue;
      displays.push_back(o->AsDisplay());
      ready.push_back(o.get());
    }
    const int primary = scene::PrimaryIndex(displays);
    Output* scene = primary >= 0 ? ready[static_cast<std::size_t>(primary)] : nullptr;
    if (displays != displays_ || scene != sceneOutput_) displaysChanged_ = true;
    if (scene != sceneOutput_) {
      if (sceneOutput_ != nullptr) sceneOutput_->DropScene();
      sceneOutput_ = scene;
      shownPlace_ = DeviceRect{};
    }
    displays_ = displays;
  }

  // Where the frame buffer lies on the scene's surface.
  [[nodiscard]] DeviceRect Place() const {
    return DeviceRect{buffer_.DeviceLeft(), buffer_.DeviceTop(), buffer_.DeviceLeft() + buffer_.DeviceWidth(),
                      buffer_.DeviceTop() + buffer_.DeviceHeight()};
  }

  // Commits what changed: black on every output that is configured, the
  // scene's change on its output, every configure's acknowledgement.
  void Flush() {
    if (connection_.Backlogged()) return;
    if (shown_) {
      for (const auto& o : outputs_)
        if (o->Ready()) o->Cover(globals_, pixel_);
      PresentScene();
    }
    for (const auto& o : outputs_) o->Commit();
    connection_.SendOut();
  }

  void PresentScene() {
    Output* o = sceneOutput_;
    if (o == nullptr || !o->Ready() || buffers_.Current() == nullptr) return;
    const DeviceRect place = Place();
    const bool moved = place != shownPlace_ || !o->HasScene();
    if (sceneDamage_.Empty() && !moved) return;
    // Every buffer is with the compositor: the change goes up when one comes back.
    if (!buffers_.Free(buffer_, globals_.shm, false)) return;
    const DeviceRect damage = moved ? buffer_.Whole() : sceneDamage_;
    o->ShowScene(globals_, buffers_.Current()->buffer, place, damage);
    buffers_.Given(damage);
    sceneDamage_ = DeviceRect{};
    shownPlace_ = place;
  }

  // Before the show draws: the frame buffer out of a buffer the compositor
  // holds, into one it gave back (waiting a moment for that) or a new one; with
  // every buffer held the show draws on, and its next present waits for one.
  void MakeWritable() {
    if (buffers_.Current() == nullptr || buffers_.Free(buffer_, globals_.shm, false)) return;
    // With one buffer only, a compositor that copies gives it back within a
    // round trip; one that shows from it never does while it is the only one.
    const std::int64_t until = steady_.NowNs() + (buffers_.Count() < 2 ? kFirstReleaseNs : kReleaseGraceNs);
    while (!buffers_.Free(buffer_, globals_.shm, false)) {
      if (Pump(until, steady_) == 0) break;
      Flush();  // configures that came meanwhile are answered
    }
    buffers_.Free(buffer_, globals_.shm, true);
  }

  // --- Output::Owner ---
  void Described(Output& output) override {
    output.MakeSurface(globals_);
    relayout_ = true;
  }
  void Configured(Output&) override { relayout_ = true; }
  void CloseRequested() override { closed_ = true; }

  // --- Seat::Sink ---
  void KeyDown() override {
    acted_ = true;
    if (form_ != nullptr) form_->Form_KeyDown();
  }
  void Click() override {
    acted_ = true;
    if (form_ != nullptr) form_->Form_Click();
  }
  // A move in the layout's coordinates: the output's place plus the position
  // on its surface.
  void PointerMoved(wl_surface* surface, double x, double y) override {
    acted_ = true;
    if (form_ == nullptr) return;
    for (const auto& o : outputs_)
      if (o->Owns(surface)) form_->Form_MouseMove(static_cast<float>(o->X() + x), static_cast<float>(o->Y() + y));
  }

  void Stop() {
    acted_ = true;
    if (form_ != nullptr) form_->RequestStop();
  }

  // --- the registry ---
  void Global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (globals_.Bind(registry, name, interface, version)) return;
    if (seat_.Bind(registry, name, interface, version)) return;
    if (std::string_view(interface) == wl_output_interface.name && version >= 2) {
      auto* output = static_cast<wl_output*>(
          wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 3)));
      Output::Owner& owner = *this;
      outputs_.push_back(std::make_unique<Output>(owner, name, output));
    }
  }

  void GlobalRemove(std::uint32_t name) {
    const auto gone =
        std::find_if(outputs_.begin(), outputs_.end(), [name](const auto& o) { return o->Name() == name; });
    if (gone == outputs_.end()) return;
    if (sceneOutput_ == gone->get()) sceneOutput_ = nullptr;  // until the relayout picks another
    outputs_.erase(gone);
    relayout_ = true;
    renew_ = true;
  }

  static WaylandSaver& Of(void* data) { return *static_cast<WaylandSaver*>(data); }
  static void RegistryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                             std::uint32_t version) {
    Of(data).Global(registry, name, interface, version);
  }
  static void RegistryGlobalRemove(void* data, wl_registry*, std::uint32_t name) { Of(data).GlobalRemove(name); }
  static constexpr wl_registry_listener kRegistryListener = {
      .global = &WaylandSaver::RegistryGlobal,
      .global_remove = &WaylandSaver::RegistryGlobalRemove,
  };

  Connection connection_;  // first made, last gone
  Clock& clock_;
  SteadyClock steady_;  // the start's and the buffers' waits are real time
  wl_registry* registry_ = nullptr;
  Globals globals_;
  Seat seat_;
  wl_buffer* pixel_ = nullptr;                    // black, stretched; null without viewporter
  std::vector<std::unique_ptr<Output>> outputs_;  // in the order the compositor named them
  Output* sceneOutput_ = nullptr;
  std::vector<Display> displays_;
  FrameBuffer buffer_;
  SceneBuffers buffers_;
  DeviceRect sceneDamage_;  // presented, not yet up
  DeviceRect shownPlace_;   // the frame buffer's place on the scene's surface, as last put up
  Form1* form_ = nullptr;
  bool shown_ = false;
  bool screenSaveActive_ = true;
  bool relayout_ = false;
  bool displaysChanged_ = false;
  bool closed_ = false;
  bool renew_ = false;
  bool acted_ = false;  // the show has something to act on
};

}  // namespace

int RunWaylandSaver(wl_display* display, const SaverOptions& options) {
  SteadyClock steady;
  Clock& clock = options.clock != nullptr ? *options.clock : steady;
  try {
    DeadlineWait wait;
    WaylandSaver saver(display, clock, wait);
    saver.Open();
    RunShow(saver, clock, options);  // ends the process from inside
    return 0;
  } catch (const StartFailure& failure) {
    std::fprintf(stderr, "queuesaver: %s\n", failure.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "queuesaver: out of memory\n");
    return 1;
  }
}

}  // namespace qs
