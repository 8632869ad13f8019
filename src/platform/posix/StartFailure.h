// The failure that ends a saver's start: its text is the one line the program
// prints before it exits with status 1. Both hosts throw it and catch it.
#pragma once

#include <stdexcept>

namespace qs {

struct StartFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace qs
