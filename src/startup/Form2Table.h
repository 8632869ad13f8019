// Form2, the settings dialog, as data: its caption, client size and controls with
// their captions and pixel geometry. Every backend builds its dialog from this table.
#pragma once

#include <span>
#include <string_view>

namespace qs {

enum class ControlKind { Label, Button };

struct ControlSpec {
  std::string_view Name;
  ControlKind Kind;
  std::string_view Caption;  // UTF-8
  int Left;
  int Top;
  int Width;
  int Height;
};

struct Form2Spec {
  std::string_view Caption;  // UTF-8
  int ClientWidth;
  int ClientHeight;
  std::span<const ControlSpec> Controls;
};

// The dialog: caption, client area 340 x 246, and Label2, Label1, Label3, Command1
// (OK) and Command2 (Cancel) in that order.
const Form2Spec& Form2Table();

}  // namespace qs
