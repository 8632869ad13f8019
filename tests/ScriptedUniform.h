// ScriptedUniform: a uniform source that hands out a scripted list of draws, so a
// test names every draw the code under test takes, in its order. Asking for one
// more than the script holds fails the test; the seeds the code gives are kept.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "queue/Uniform.h"

namespace qs::testing {

class ScriptedUniform final : public UniformSource {
 public:
  explicit ScriptedUniform(std::vector<float> draws = {}) : draws_(std::move(draws)) {}

  float Draw() override {
    if (next_ >= draws_.size()) {
      // Not counted: a test that waits for the script's last draw still sees it.
      ADD_FAILURE() << "draw " << next_ + 1 << " asked for, but the script holds " << draws_.size();
      return 0.5f;
    }
    return draws_[next_++];
  }
  void Seed(std::uint64_t seed) override { seeds.push_back(seed); }

  // More draws after those scripted.
  void Add(std::initializer_list<float> more) { draws_.insert(draws_.end(), more); }
  // A new script, from its first draw.
  void Script(std::vector<float> draws) {
    draws_ = std::move(draws);
    next_ = 0;
  }
  // The scripted draws handed out so far, and those not yet.
  [[nodiscard]] std::size_t Used() const { return next_; }
  [[nodiscard]] std::size_t Remaining() const { return next_ < draws_.size() ? draws_.size() - next_ : 0; }

  std::vector<std::uint64_t> seeds;

 private:
  std::vector<float> draws_;
  std::size_t next_ = 0;
};

}  // namespace qs::testing
