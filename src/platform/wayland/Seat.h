// Seat: the seat's pointer and keyboard, as the saver's input.
//
// A key that goes down, a button, the wheel and a pointer move reach the sink
// as on X; the cursor is hidden over the saver's surfaces (set_cursor with no
// surface at every enter). Keys are counted when they go down while the saver
// runs: a key already down when the saver's surface first gets the keyboard
// (the Return that started it from a terminal) is not, as on X; but on a
// keyboard that came after the start (a device plugged in, a virtual keyboard
// such as wtype's) every key down at its first enter went down while the saver
// ran, before the saver could hear it, and counts as a press. The keymap is not
// needed: only that a key went down.
#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qs {

// Which keys down at a keyboard's enter count as pressed while the saver runs
// (see Seat below): none at the first enter of a keyboard that was there at the
// start (they are noted, and passed over until they come up); every one at the
// first enter of a keyboard that came later; at a later enter, any not noted.
class HeldKeys {
 public:
  // A keyboard bound; `came` when it came after the start.
  void Bound(bool came) {
    came_ = came;
    entered_ = false;
    noted_.clear();
  }
  // The keys down at an enter; true when one of them counts as pressed.
  bool Enter(const std::uint32_t* keys, std::size_t count);
  // A key came up.
  void Up(std::uint32_t key);

 private:
  bool came_ = false;
  bool entered_ = false;
  std::vector<std::uint32_t> noted_;
};

class Seat {
 public:
  // Where the input goes.
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void KeyDown() = 0;
    virtual void Click() = 0;
    // The pointer moved to (x, y) on `surface`, in its logical pixels.
    virtual void PointerMoved(wl_surface* surface, double x, double y) = 0;
  };

  explicit Seat(Sink& sink) : sink_(sink) {}
  ~Seat();
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  // Binds the first seat the registry announces; true when this was it.
  bool Bind(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  // From now on a keyboard that comes is a new device (see above).
  void Started() { started_ = true; }
  // Hides the cursor over the saver's surfaces from now on, or leaves it to the
  // compositor again.
  void HideCursor(bool hidden);

 private:
  void Capabilities(std::uint32_t caps);

  static void SeatCapabilities(void* data, wl_seat*, std::uint32_t caps);
  static void SeatName(void*, wl_seat*, const char*) {}
  static void PointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t);
  static void PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*);
  static void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y);
  static void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state);
  static void PointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t);
  static void PointerFrame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void AxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
  static void AxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
  static void Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t);
  static void KeyboardEnterEvent(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array* keys);
  static void KeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  static void KeyEvent(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state);
  static void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) {}
  static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
  static const wl_seat_listener kSeatListener;
  static const wl_pointer_listener kPointerListener;
  static const wl_keyboard_listener kKeyboardListener;

  Sink& sink_;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  std::uint32_t pointerSerial_ = 0;
  wl_surface* pointerSurface_ = nullptr;  // the surface the pointer is over
  bool cursorHidden_ = false;
  bool started_ = false;
  HeldKeys held_;
};

}  // namespace qs
