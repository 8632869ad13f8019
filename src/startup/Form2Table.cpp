/*
 * Holds the settings dialog as compile-time constants and hands out a reference to that one table.
 */
#include "startup/Form2Table.h"

#include <array>

namespace qs {

namespace {

using K = ControlKind;

// The spec's span only points at this array, so it needs static storage.
constexpr std::array<ControlSpec, 5> kControls{{
    {"Label2", K::Label, "Ｍ／Ｍ／２待ち行列", 56, 8, 185, 49},
    {"Label1", K::Label, "設定はありません。", 104, 88, 169, 25},
    {"Label3", K::Label, "for A. K. Erlang", 144, 136, 121, 33},
    {"Command1", K::Button, "OK", 120, 192, 73, 25},
    {"Command2", K::Button, "Cancel", 216, 192, 81, 25},
}};

constexpr Form2Spec kForm2{"設定", 340, 246, kControls};

}  // namespace

const Form2Spec& Form2Table() { return kForm2; }

}  // namespace qs
