// input_device: a pointer and keyboards for a compositor that has none (a
// headless sway), made through the virtual-pointer and virtual-keyboard
// protocols and kept for as long as the tool runs, so the seat has them and its
// clients hear them, as on a desktop. Reads commands, one a line, from standard
// input and answers each with "ok" once the compositor has handled it:
//   move DX DY      a relative pointer motion
//   click           button 1 down and up
//   wheel           one step of the wheel
//   keyboard        makes the seat's keyboard (once; it stays)
//   key NAME        NAME down and up on that keyboard
//   new-key NAME    makes another keyboard and puts NAME down on it in the same
//                   breath, before any client could bind it (a keyboard plugged
//                   in with a key already going down); the key stays down
//   unplug          lets those keys up and those keyboards go
// NAME is one of a, Escape, Return, space. Ends at the end of input. Exit
// status 1 when the compositor offers no virtual pointer or keyboard, 2 on a
// command it does not know.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && g->seat == nullptr)
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    g->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    g->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {.global = &Global, .global_remove = &GlobalRemove};

// The keys the commands name: evdev codes, and in the keymap the XKB keycode
// (evdev + 8) and symbol of each.
struct Key {
  std::uint32_t code;
  const char* xkbName;
  const char* symbol;
};
const std::map<std::string, Key> kKeys = {
    {"a", {KEY_A, "AC01", "a"}},
    {"Escape", {KEY_ESC, "ESC", "Escape"}},
    {"Return", {KEY_ENTER, "RTRN", "Return"}},
    {"space", {KEY_SPACE, "SPCE", "space"}},
};

// A keymap of just those keys, in a memory file as the protocol asks.
int KeymapFile(std::uint32_t& size) {
  std::string text = "xkb_keymap {\nxkb_keycodes \"input_device\" {\nminimum = 8;\nmaximum = 255;\n";
  for (const auto& [name, key] : kKeys)
    text += "<" + std::string(key.xkbName) + "> = " + std::to_string(key.code + 8) + ";\n";
  text += "};\nxkb_types \"input_device\" { include \"complete\" };\n";
  text += "xkb_compatibility \"input_device\" { include \"complete\" };\nxkb_symbols \"input_device\" {\n";
  for (const auto& [name, key] : kKeys) text += "key <" + std::string(key.xkbName) + "> { [ " + key.symbol + " ] };\n";
  text += "};\n};\n";
  size = static_cast<std::uint32_t>(text.size() + 1);
  const int fd = ::memfd_create("input_device-keymap", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, text.c_str(), size) != static_cast<ssize_t>(size)) return -1;
  return fd;
}

zwp_virtual_keyboard_v1* MakeKeyboard(const Globals& g) {
  zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
  std::uint32_t size = 0;
  const int fd = KeymapFile(size);
  if (fd < 0) return nullptr;
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  ::close(fd);
  return keyboard;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "input_device: no compositor at WAYLAND_DISPLAY\n");
    return 1;
  }
  Globals g;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistryListener, &g);
  wl_display_roundtrip(display);
  if (g.pointers == nullptr || g.keyboards == nullptr || g.seat == nullptr) {
    std::fprintf(stderr, "input_device: the compositor offers no virtual pointer or keyboard\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
  zwp_virtual_keyboard_v1* keyboard = nullptr;
  struct Held {
    zwp_virtual_keyboard_v1* keyboard;
    std::uint32_t code;
  };
  std::vector<Held> others;
  wl_display_roundtrip(display);
  std::cout << "ready" << std::endl;

  std::uint32_t time = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    std::string name;
    words >> command;
    time += 10;
    const auto key = [&words, &name]() -> const Key* {
      words >> name;
      const auto found = kKeys.find(name);
      return found == kKeys.end() ? nullptr : &found->second;
    };
    if (command == "move") {
      double dx = 0;
      double dy = 0;
      words >> dx >> dy;
      zwlr_virtual_pointer_v1_motion(pointer, time, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (command == "click") {
      zwlr_virtual_pointer_v1_button(pointer, time, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, time + 1, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (command == "wheel") {
      zwlr_virtual_pointer_v1_axis(pointer, time, WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(10));
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (command == "keyboard") {
      if (keyboard == nullptr) keyboard = MakeKeyboard(g);
    } else if (const Key* k = command == "key" && keyboard != nullptr ? key() : nullptr) {
      zwp_virtual_keyboard_v1_key(keyboard, time, k->code, WL_KEYBOARD_KEY_STATE_PRESSED);
      zwp_virtual_keyboard_v1_key(keyboard, time + 1, k->code, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (const Key* n = command == "new-key" ? key() : nullptr) {
      zwp_virtual_keyboard_v1* added = MakeKeyboard(g);
      zwp_virtual_keyboard_v1_key(added, time, n->code, WL_KEYBOARD_KEY_STATE_PRESSED);
      others.push_back(Held{added, n->code});
    } else if (command == "unplug") {
      for (const Held& h : others) {
        zwp_virtual_keyboard_v1_key(h.keyboard, time, h.code, WL_KEYBOARD_KEY_STATE_RELEASED);
        zwp_virtual_keyboard_v1_destroy(h.keyboard);
      }
      others.clear();
    } else {
      std::fprintf(stderr, "input_device: cannot do '%s'\n", line.c_str());
      return 2;
    }
    if (wl_display_roundtrip(display) < 0) {
      std::fprintf(stderr, "input_device: the compositor went away\n");
      return 1;
    }
    std::cout << "ok" << std::endl;
  }
  for (const Held& h : others) zwp_virtual_keyboard_v1_destroy(h.keyboard);
  if (keyboard != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard);
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
