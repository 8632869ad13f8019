// The queue model's event cycle without any drawing on screen: one whole event per
// RunEvent call (select the event, advance the statistics, carry out the arrival or
// completion, in the show's order), with the program's own uniform source behind the
// model's interface. Reported as events per second on one core.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "queue/QueueModel.h"
#include "queue/Residual.h"
#include "queue/Uniform.h"

namespace {

using qs::QueueModel;

// Arguments: lambda, mu1, mu2 in tenths; episodes of the saver's 14 units, or one long
// horizon when the fourth argument is 0.
void EventCycle(benchmark::State& state) {
  const double lambda = static_cast<double>(state.range(0)) / 10;
  const double mu1 = static_cast<double>(state.range(1)) / 10;
  const double mu2 = static_cast<double>(state.range(2)) / 10;
  const double horizon = state.range(3) != 0 ? 14.0 : 1e300;
  qs::EngineUniform uniform(5489u);
  qs::UniformSource& source = uniform;  // as the show holds it
  QueueModel model(source);
  for (int k = 0; k < QueueModel::LetterCount; ++k)
    model.Alphabet[static_cast<std::size_t>(k)] = static_cast<qs::Letter>('A' + k);
  model.ResetEpisode(lambda, mu1, mu2);
  for (auto _ : state) {
    if (model.SimTime >= horizon) model.ResetEpisode(lambda, mu1, mu2);
    benchmark::DoNotOptimize(model.RunEvent());
  }
  benchmark::DoNotOptimize(model.MeanL);
  state.counters["events/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(EventCycle)
    ->ArgNames({"lambda10", "mu1_10", "mu2_10", "episodes"})
    ->Args({50, 50, 50, 1})  // a middling saver episode
    ->Args({90, 5, 5, 1})    // overloaded: mostly full
    ->Args({10, 50, 2, 0})   // unequal servers, one long run
    ->Args({20, 1, 90, 0});  // slow server 1, one long run

// One exponential residual as the model forms it, -ln(U) / rate in double precision:
// the floor under the cost of an event, which redraws one to two clocks on average.
void ExponentialResidual(benchmark::State& state) {
  qs::EngineUniform uniform(5489u);
  double rate = 5;
  benchmark::DoNotOptimize(rate);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qs::ResidualTime(uniform.Next(), rate));
  }
  state.counters["draws/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ExponentialResidual);

// The uniform source on its own, for comparison: one draw through the interface.
void UniformDraw(benchmark::State& state) {
  qs::EngineUniform uniform(5489u);
  qs::UniformSource& source = uniform;
  for (auto _ : state) benchmark::DoNotOptimize(source.Draw());
  state.counters["draws/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(UniformDraw);

}  // namespace

BENCHMARK_MAIN();
