// The seat: its pointer and keyboard, and their listeners.
#include "platform/wayland/Seat.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qs {

const wl_seat_listener Seat::kSeatListener = {.capabilities = &Seat::SeatCapabilities, .name = &Seat::SeatName};
const wl_pointer_listener Seat::kPointerListener = {
    .enter = &Seat::PointerEnter,
    .leave = &Seat::PointerLeave,
    .motion = &Seat::PointerMotion,
    .button = &Seat::PointerButton,
    .axis = &Seat::PointerAxis,
    .frame = &Seat::PointerFrame,
    .axis_source = &Seat::AxisSource,
    .axis_stop = &Seat::AxisStop,
    .axis_discrete = &Seat::AxisDiscrete,
    .axis_value120 = &Seat::AxisValue120,
};
const wl_keyboard_listener Seat::kKeyboardListener = {
    .keymap = &Seat::Keymap,
    .enter = &Seat::KeyboardEnterEvent,
    .leave = &Seat::KeyboardLeave,
    .key = &Seat::KeyEvent,
    .modifiers = &Seat::Modifiers,
    .repeat_info = &Seat::RepeatInfo,
};

namespace {

void ReleasePointer(wl_pointer* pointer) {
  if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
    wl_pointer_release(pointer);
  } else {
    wl_pointer_destroy(pointer);
  }
}

void ReleaseKeyboard(wl_keyboard* keyboard) {
  if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(keyboard);
  } else {
    wl_keyboard_destroy(keyboard);
  }
}

}  // namespace

Seat::~Seat() {
  if (pointer_ != nullptr) ReleasePointer(pointer_);
  if (keyboard_ != nullptr) ReleaseKeyboard(keyboard_);
  if (seat_ != nullptr) {
    if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION) {
      wl_seat_release(seat_);
    } else {
      wl_seat_destroy(seat_);
    }
  }
}

bool Seat::Bind(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  if (std::string_view(interface) != wl_seat_interface.name || seat_ != nullptr) return false;
  seat_ =
      static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
  wl_seat_add_listener(seat_, &kSeatListener, this);
  return true;
}

void Seat::HideCursor(bool hidden) {
  cursorHidden_ = hidden;
  if (hidden && pointer_ != nullptr && pointerSerial_ != 0)
    wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
}

void Seat::Capabilities(std::uint32_t caps) {
  const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (pointer && pointer_ == nullptr) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
  } else if (!pointer && pointer_ != nullptr) {
    ReleasePointer(pointer_);
    pointer_ = nullptr;
    pointerSurface_ = nullptr;
  }
  if (keyboard && keyboard_ == nullptr) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    held_.Bound(started_);
  } else if (!keyboard && keyboard_ != nullptr) {
    ReleaseKeyboard(keyboard_);
    keyboard_ = nullptr;
  }
}

bool HeldKeys::Enter(const std::uint32_t* keys, std::size_t count) {
  const bool first = !entered_;
  entered_ = true;
  bool pressed = false;
  for (std::size_t i = 0; i < count; ++i) {
    const bool noted = std::find(noted_.begin(), noted_.end(), keys[i]) != noted_.end();
    if (first && !came_) {
      if (!noted) noted_.push_back(keys[i]);
    } else if (!noted) {
      pressed = true;
    }
  }
  return pressed;
}

void HeldKeys::Up(std::uint32_t key) { noted_.erase(std::remove(noted_.begin(), noted_.end(), key), noted_.end()); }

// --- listeners ---

void Seat::SeatCapabilities(void* data, wl_seat*, std::uint32_t caps) { static_cast<Seat*>(data)->Capabilities(caps); }

void Seat::PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t,
                        wl_fixed_t) {
  auto& s = *static_cast<Seat*>(data);
  s.pointerSerial_ = serial;
  s.pointerSurface_ = surface;
  if (s.cursorHidden_) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

void Seat::PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
  static_cast<Seat*>(data)->pointerSurface_ = nullptr;
}

void Seat::PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto& s = *static_cast<Seat*>(data);
  if (s.pointerSurface_ != nullptr)
    s.sink_.PointerMoved(s.pointerSurface_, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void Seat::PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) static_cast<Seat*>(data)->sink_.Click();
}

// The wheel is a button on X, and ends the show there too.
void Seat::PointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {
  static_cast<Seat*>(data)->sink_.Click();
}

void Seat::Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { ::close(fd); }

void Seat::KeyboardEnterEvent(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array* keys) {
  auto& s = *static_cast<Seat*>(data);
  if (s.held_.Enter(static_cast<const std::uint32_t*>(keys->data), keys->size / sizeof(std::uint32_t)))
    s.sink_.KeyDown();
}

void Seat::KeyEvent(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
  auto& s = *static_cast<Seat*>(data);
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
    s.sink_.KeyDown();
  } else {
    s.held_.Up(key);
  }
}

}  // namespace qs
