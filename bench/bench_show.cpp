// The show's own work per wait, without a display: the real Form1 with the Linux
// glyphs on a frame buffer of its own, on a virtual clock whose waits return at
// once, so what is timed is the drawing and the dirty rectangle of every step and
// event. The counters give what each wait hands its host to put on the screen.
//
//   ShowWaits/dpi   a stretch of seeded show (episodes, walks, status lines) per
//                   iteration; ns per wait, presents and presented pixels per wait
//   WalkStep/dpi    one step of a walk as the show draws it: the letter at its new
//                   place, the box behind it erased, the dirty rectangle taken
//   StatusLine/dpi  the status line's redraw after an event: its box erased, time
//                   and E[L] printed with new figures, the dirty rectangle taken
//   Blend, Fill     the letter's coverage blended, and the erase box filled
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/freetype/FreeTypeGlyphs.h"
#include "queue/Uniform.h"
#include "saver/Clock.h"
#include "saver/Form1.h"
#include "saver/Host.h"
#include "saver/Scene.h"
#include "surface/FrameBuffer.h"
#include "surface/Surface.h"

namespace {

using namespace qs;

// The glyphs are made once: opening the typeface is start-up, not a step's work.
FreeTypeGlyphs& Glyphs() {
  static FreeTypeGlyphs glyphs;
  return glyphs;
}

// A host on a virtual clock: every wait moves the clock to its deadline, and the
// show is asked to stop after a number of waits.
class CountingHost final : public Host, public Clock {
 public:
  CountingHost(int dpi, int waits) : dpi_(dpi), waits_(waits) {}
  void Attach(Form1& form) { form_ = &form; }

  bool GetScreenSaveActive() override { return true; }
  void SetScreenSaveActive(bool) override {}
  void ShowCursor(bool) override {}
  void ShowWindow(bool) override {}
  std::vector<Display> Displays() override { return {Display{0, 0, 1920 * dpi_ / 96, 1080 * dpi_ / 96, dpi_, true}}; }
  void SizeBuffer(int deviceWidth, int deviceHeight, int dpi) override {
    buffer.Attach(deviceWidth, deviceHeight, dpi);
  }
  void Present(const DeviceRect& area) override {
    ++presents;
    pixels += static_cast<std::int64_t>(area.Width()) * area.Height();
    benchmark::DoNotOptimize(buffer.Row(area.Top));
  }
  void WaitEvents(std::int64_t deadlineNs) override {
    if (deadlineNs > now_) now_ = deadlineNs;
    if (++waited >= waits_) form_->RequestStop();
  }
  void EndProgram() override {}
  std::int64_t NowNs() override { return now_; }
  std::uint64_t Seed() override { return 7; }

  FrameBuffer buffer;
  std::int64_t presents = 0;
  std::int64_t pixels = 0;
  int waited = 0;

 private:
  int dpi_;
  int waits_;
  Form1* form_ = nullptr;
  std::int64_t now_ = 1'000'000'000;
};

void ShowWaits(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  constexpr int kWaits = 4000;  // about 50 s of show: several episodes
  std::int64_t presents = 0, pixels = 0, waits = 0;
  for (auto _ : state) {
    CountingHost host(dpi, kWaits);
    Surface surface(host.buffer, Glyphs());
    EngineUniform uniform;
    Form1 form(host, surface, uniform, host);
    host.Attach(form);
    form.Form_Load();
    presents += host.presents;
    pixels += host.pixels;
    waits += host.waited;
  }
  state.counters["ns/wait"] =
      benchmark::Counter(static_cast<double>(waits), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["presents/wait"] = static_cast<double>(presents) / static_cast<double>(waits);
  state.counters["px/wait"] = static_cast<double>(pixels) / static_cast<double>(waits);
}
BENCHMARK(ShowWaits)->ArgName("dpi")->Arg(96)->Arg(192)->Unit(benchmark::kMillisecond);

// The scene's frame buffer at a scale, with the scene's box and the letter size.
struct Canvas {
  explicit Canvas(int dpi)
      : buffer(static_cast<int>((scene::kBoxWidth + 1LL) * dpi / 96 + 1),
               static_cast<int>(scene::kBoxHeight * static_cast<long long>(dpi) / 96 + 1), dpi),
        surface(buffer, Glyphs()) {
    surface.SetForeColour(RGB(255, 230, 150));
  }
  FrameBuffer buffer;
  Surface surface;
};

void WalkStep(benchmark::State& state) {
  Canvas s(static_cast<int>(state.range(0)));
  s.surface.SetFontSize(kLetterPoints);
  const auto row = static_cast<float>(scene::kQueueRow);
  int x = scene::kWalkStartX;
  std::int64_t pixels = 0;
  for (auto _ : state) {
    const auto fx = static_cast<float>(x);
    s.surface.DrawLine(fx, row, fx, row);
    s.surface.PrintItems({std::string_view("W")});
    s.surface.FillBox(fx - scene::kStep, row, fx, row + scene::kStep, kBlack);
    const DeviceRect dirty = s.buffer.TakeDirty();
    pixels += static_cast<std::int64_t>(dirty.Width()) * dirty.Height();
    benchmark::DoNotOptimize(dirty);
    x = x + scene::kStep > scene::kWalkToCellX ? scene::kWalkStartX : x + scene::kStep;
  }
  state.counters["px/step"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
}
BENCHMARK(WalkStep)->ArgName("dpi")->Arg(96)->Arg(192);

void StatusLine(benchmark::State& state) {
  Canvas s(static_cast<int>(state.range(0)));
  s.surface.SetFontSize(scene::kTextPoints);
  double t = 0.0;
  for (auto _ : state) {
    t += 0.0731;
    const scene::Field& f = scene::kTimeField;
    s.surface.FillBox(static_cast<float>(f.Left), static_cast<float>(f.Top), static_cast<float>(f.Right),
                      static_cast<float>(f.Bottom), kBlack);
    s.surface.DrawLine(static_cast<float>(f.X), scene::kStatusY, static_cast<float>(f.X), scene::kStatusY);
    s.surface.PrintItems({std::string_view("time="), t});
    s.surface.DrawLine(scene::kMeanLX, scene::kStatusY, scene::kMeanLX, scene::kStatusY);
    s.surface.PrintItems({std::string_view("E[L]="), t / 3});
    benchmark::DoNotOptimize(s.buffer.TakeDirty());
  }
}
BENCHMARK(StatusLine)->ArgName("dpi")->Arg(96)->Arg(192);

void Blend(benchmark::State& state) {
  Canvas s(static_cast<int>(state.range(0)));
  Coverage letter;
  Glyphs().Render("W", kLetterPoints, s.buffer.Dpi(), letter);
  const Pixel at{100, scene::kQueueRow};
  for (auto _ : state) {
    s.buffer.Blend(at, letter, s.surface.ForeColour());
    benchmark::DoNotOptimize(s.buffer.Row(s.buffer.DeviceY(at.y)));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Blend)->ArgName("dpi")->Arg(96)->Arg(192);

void Fill(benchmark::State& state) {
  Canvas s(static_cast<int>(state.range(0)));
  const Pixel topLeft{100, scene::kQueueRow}, bottomRight{100 + scene::kStep, scene::kQueueRow + scene::kStep};
  for (auto _ : state) {
    s.buffer.Box(topLeft, bottomRight, kBlack);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Fill)->ArgName("dpi")->Arg(96)->Arg(192);

}  // namespace

BENCHMARK_MAIN();
