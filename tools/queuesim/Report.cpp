// Report: the table and the JSON object, both from one list of the figures.
#include "queuesim/Report.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace queuesim {

namespace {

std::string Whole(std::uint64_t value) { return std::to_string(value); }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

const char* StoppedBy(End end) {
  switch (end) {
    case End::MaxEvents:
      return "max-events";
    case End::Interrupted:
      return "SIGINT";
    case End::Terminated:
      return "SIGTERM";
    case End::Complete:
      break;
  }
  return nullptr;
}

bool TwoServers(const Settings& s) { return s.Rates.size() == 2; }

// One of the standard figures: simulated, and exact where the theory gives it.
struct Figure {
  const char* Key;    // in JSON
  const char* Label;  // in the table
  Estimate Run;
  std::optional<double> Stationary;
  std::optional<double> Episode;
};

// The unit of a group of the table's rows, and the figures in it.
struct Group {
  const char* Unit;
  std::vector<Figure> Figures;
};

std::vector<Group> Groups(const Report& r) {
  const RunResult& t = r.Run;
  const qs::MarkovChain* c = r.Exact->Chain ? &*r.Exact->Chain : nullptr;
  const qs::EpisodeTheory* e = r.Exact->Episode ? &*r.Exact->Episode : nullptr;
  const auto exact = [c](double (qs::MarkovChain::*figure)() const) {
    return c != nullptr ? std::optional<double>((c->*figure)()) : std::nullopt;
  };
  const auto episode = [e](double value) { return e != nullptr ? std::optional<double>(value) : std::nullopt; };
  return {
      {"customers",
       {{"mean_l", "E[L]", t.MeanL, exact(&qs::MarkovChain::MeanL), episode(e != nullptr ? e->MeanL : 0)},
        {"mean_lq", "E[Lq]", t.MeanLq, exact(&qs::MarkovChain::MeanLq), std::nullopt}}},
      {"time units",
       {{"mean_w", "E[W]", t.MeanW, exact(&qs::MarkovChain::MeanW), std::nullopt},
        {"mean_wq", "E[Wq]", t.MeanWq, exact(&qs::MarkovChain::MeanWq), std::nullopt}}},
      {"per time unit",
       {{"throughput", "throughput", t.Throughput, exact(&qs::MarkovChain::Throughput), std::nullopt}}},
      {"probabilities",
       {{"blocking", "P(block), time full", t.TimeFull, exact(&qs::MarkovChain::Blocking),
         episode(e != nullptr ? e->TimeFull : 0)},
        {"p_wait", "P(wait)", t.PWait, exact(&qs::MarkovChain::PWait), std::nullopt},
        {"p0", "P0, time empty", t.P0, exact(&qs::MarkovChain::P0), std::nullopt}}},
  };
}

// The figure of a key.
const Figure& Find(const std::vector<Group>& groups, const char* key) {
  for (const Group& g : groups) {
    for (const Figure& f : g.Figures) {
      if (std::string(f.Key) == key) return f;
    }
  }
  return groups.front().Figures.front();
}

// A figure and its interval as the table shows them: "1.234567 ± 0.001234", or the
// figure alone with the reason there is no interval, or a dash where there is nothing.
std::string WithInterval(const Estimate& e, const char* none) {
  if (!e.HasValue) return Format("%12s  %-11s", "-", "(none)");
  if (e.HasInterval) return Format("%12.6f ± %-10.6f", e.Mean, e.HalfWidth);
  return Format("%12.6f  %-11s", e.Mean, none);
}

std::string ExactColumn(const std::optional<double>& value, int width) {
  return value ? Format("%*.6f", width, *value) : Format("%*s", width, "");
}

// Why no figure of the run has an interval, when none has.
const char* NoInterval(const Settings& s, const RunResult& t, const Theory& theory) {
  if (s.EpisodeMode) return t.EpisodesRun == 0 ? "(no episode)" : "(1 episode)";
  if (!theory.Chain) return "(no chain)";
  if (!std::isfinite(theory.MixingTime)) return "(no mixing)";
  if (!t.BatchesLongEnough) return "(short run)";
  return "(no spread)";
}

// Servers shown one a row in the table; more are summed up (every one is in the JSON).
constexpr std::size_t kServersShown = 8;

std::string ServerLabel(const char* what, std::size_t server) {
  return std::string(what) + " " + std::to_string(server + 1);
}

// One JSON object, keys in a fixed order. Every number is finite by construction; a
// value that were not would be written as null, so the output stays JSON.
class JsonObject {
 public:
  JsonObject& Number(const char* key, double value) { return Raw(key, NumberText(value)); }
  JsonObject& Number(const char* key, std::uint64_t value) { return Raw(key, Whole(value)); }
  JsonObject& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  // A plain text without control characters, quotes or backslashes, or null.
  JsonObject& Text(const char* key, const char* value) {
    return Raw(key, value != nullptr ? std::string("\"") + value + "\"" : std::string("null"));
  }
  JsonObject& Object(const char* key, const JsonObject& inner) { return Raw(key, inner.Str()); }
  [[nodiscard]] std::string Str() const { return "{" + body_ + "}"; }
  // A value already in JSON.
  JsonObject& Raw(const char* key, const std::string& value) {
    if (!body_.empty()) body_ += ", ";
    body_ += std::string("\"") + key + "\": " + value;
    return *this;
  }

  static std::string NumberText(double value) { return std::isfinite(value) ? Shortest(value) : "null"; }

 private:
  std::string body_;
};

// A JSON array of the values given.
template <typename T, typename F>
std::string Array(const std::vector<T>& values, F text) {
  std::string out = "[";
  for (std::size_t k = 0; k < values.size(); ++k) out += (k > 0 ? ", " : "") + text(values[k]);
  return out + "]";
}

std::string EstimateJson(const Estimate& e) { return e.HasValue ? JsonObject::NumberText(e.Mean) : "null"; }

// [low, high] of a figure's interval, or null.
std::string IntervalJson(const Estimate& e) {
  if (!e.HasValue || !e.HasInterval) return "null";
  const double low = e.Mean - e.HalfWidth, high = e.Mean + e.HalfWidth;
  if (!std::isfinite(low) || !std::isfinite(high)) return "null";
  return "[" + Shortest(low) + ", " + Shortest(high) + "]";
}

std::string Counts(const std::vector<std::uint64_t>& counts) {
  return Array(counts, [](std::uint64_t v) { return Whole(v); });
}

std::string Numbers(const std::vector<double>& values) { return Array(values, JsonObject::NumberText); }

}  // namespace

std::string Shortest(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string Readable(double value) {
  const double size = std::fabs(value);
  if (size < 1e-5 || size >= 1e16) return Shortest(value);
  char text[48];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

std::string QueueText(const Settings& s) {
  std::string text = "lambda " + Readable(s.Lambda) + ", ";
  bool equal = true;
  for (const double mu : s.Rates) equal = equal && mu == s.Rates.front();
  if (TwoServers(s)) {
    text += "mu1 " + Readable(s.Rates[0]) + ", mu2 " + Readable(s.Rates[1]);
  } else if (equal) {
    text += std::to_string(s.Rates.size()) + (s.Rates.size() == 1 ? " server" : " servers") + " at mu " +
            Readable(s.Rates.front());
  } else {
    text += "mu";
    for (std::size_t k = 0; k < s.Rates.size(); ++k) text += (k > 0 ? ", " : " ") + Readable(s.Rates[k]);
  }
  return text + ", capacity " + std::to_string(s.Capacity);
}

std::string TextReport(const Settings& s, const Report& r) {
  const RunResult& t = r.Run;
  const Theory& theory = *r.Exact;
  std::string out = "queuesim: " + QueueText(s) + ", seed " + Whole(s.Seed) + "\n";
  if (!s.EpisodeMode) {
    out += "one path of " + Readable(s.Horizon) + " time units from an empty system; intervals by " +
           std::to_string(kBatches) + " batch means of " + Readable(t.BatchLength);
    out += std::isfinite(theory.MixingTime) ? " (the chain mixes in " + Readable(theory.MixingTime) + ")\n"
                                            : " (no mixing time: " + theory.MixingMissing + ")\n";
  } else if (s.Episodes == 1) {
    out += "one episode of " + Readable(s.Horizon) + " time units from an empty system\n";
  } else {
    out += Whole(s.Episodes) + " episodes of " + Readable(s.Horizon) +
           " time units from an empty system, means over episodes, " + std::to_string(t.ThreadsUsed) + " thread(s)\n";
  }
  if (t.Ending != End::Complete) {
    out += "truncated: ";
    out += t.Ending == End::MaxEvents ? "--max-events " + Whole(s.MaxEvents) + " reached"
                                      : std::string(StoppedBy(t.Ending));
    out += " after " + Whole(t.Events) + " events; ";
    if (s.EpisodeMode) {
      out += Whole(t.EpisodesRun) + " whole episode(s) in the means, ";
      out += t.EpisodesCut == 0 ? std::string("none cut short\n")
                                : Whole(t.EpisodesCut) + " cut short and left out (" + Whole(t.CutEvents) + " events" +
                                      (t.EpisodesCut > 1 ? ", one on each thread)\n" : ")\n");
    } else {
      out += t.BatchLength > 0 ? "intervals over the first " + Readable(t.BatchedTime) + " time units\n"
                               : "too short for batches\n";
    }
  }
  const char* none = NoInterval(s, t, theory);
  const std::vector<Group> groups = Groups(r);
  out += '\n';
  if (s.EpisodeMode) {
    out += Format("%-24s %12s %-13s %14s %12s\n", "", "run", "± 95 %", "exact episode", "stationary");
  } else {
    out += Format("%-24s %12s %-13s %12s\n", "", "run", "± 95 %", "chain");
  }
  const auto row = [&](const std::string& label, const Estimate& run, const std::optional<double>& stationary,
                       const std::optional<double>& episode) {
    std::string line = Format("%-24s %s", label.c_str(), WithInterval(run, none).c_str());
    if (s.EpisodeMode) line += " " + ExactColumn(episode, 14);
    line += " " + ExactColumn(stationary, 12);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
  };
  for (const Group& g : groups) {
    out += std::string("(") + g.Unit + ")\n";
    for (const Figure& f : g.Figures) out += row(f.Label, f.Run, f.Stationary, f.Episode);
  }
  const std::size_t servers = s.Rates.size();
  const qs::MarkovChain* chain = theory.Chain ? &*theory.Chain : nullptr;
  if (servers <= kServersShown) {
    for (std::size_t k = 0; k < servers; ++k) {
      out += row(ServerLabel("utilization, server", k), t.Utilization[k],
                 chain != nullptr ? std::optional<double>(chain->Utilization(static_cast<int>(k))) : std::nullopt,
                 std::nullopt);
    }
  } else {
    out += "utilization: one figure a server, " + std::to_string(servers) + " of them, in the JSON (--json)\n";
  }
  if (!theory.ChainMissing.empty()) out += "no exact figures: " + theory.ChainMissing + "\n";
  if (s.EpisodeMode && theory.Chain && !theory.EpisodeMissing.empty())
    out += "no exact episode: " + theory.EpisodeMissing + "\n";

  if (s.EpisodeMode) {
    const qs::EpisodeTheory* e = theory.Episode ? &*theory.Episode : nullptr;
    const auto exact = [e](double value) { return e != nullptr ? std::optional<double>(value) : std::nullopt; };
    out += '\n';
    out += Format("%-24s %12s %-13s %14s\n", "per episode", "run", "± 95 %", "exact episode");
    const auto perEpisode = [&](const std::string& label, const Estimate& run, const std::optional<double>& episode) {
      std::string line =
          Format("%-24s %s %s", label.c_str(), WithInterval(run, none).c_str(), ExactColumn(episode, 14).c_str());
      while (!line.empty() && line.back() == ' ') line.pop_back();
      return line + "\n";
    };
    out += perEpisode("arrivals admitted", t.ArrivalsPerEpisode, exact(e != nullptr ? e->Arrivals : 0));
    out += perEpisode("lost arrivals", t.LostPerEpisode, exact(e != nullptr ? e->Lost : 0));
    out += perEpisode("offered (admitted, lost)", t.OfferedPerEpisode, exact(e != nullptr ? e->Arrivals + e->Lost : 0));
    if (servers <= kServersShown) {
      for (std::size_t k = 0; k < servers; ++k) {
        out += perEpisode(ServerLabel("completions at server", k), t.CompletionsPerEpisode[k],
                          exact(e != nullptr ? e->Completions[k] : 0));
      }
    }
  }
  out += '\n';
  out += Format("%-24s %12s\n", "simulated time", Readable(t.SimTime).c_str());
  out += Format("%-24s %12s\n", "arrivals admitted", Whole(t.Arrivals).c_str());
  out += Format("%-24s %12s   (arrival clock ran out while full)\n", "lost arrivals", Whole(t.Lost).c_str());
  out += Format("%-24s %12s\n", "offered arrivals", Whole(t.Arrivals + t.Lost).c_str());
  std::uint64_t completions = 0;
  for (std::size_t k = 0; k < servers; ++k) {
    completions += t.Completions[k];
    if (servers <= kServersShown)
      out += Format("%-24s %12s\n", ServerLabel("completions at server", k).c_str(), Whole(t.Completions[k]).c_str());
  }
  if (servers > kServersShown) out += Format("%-24s %12s\n", "completions", Whole(completions).c_str());
  out += Format("%-24s %12s\n", "events", Whole(t.Events).c_str());
  const double rate = r.WallSeconds > 0 ? static_cast<double>(t.Events) / r.WallSeconds : 0;
  out += Format("%-24s %12.6f s, %.3g events/s\n", "wall time", r.WallSeconds, rate);
  return out;
}

std::string JsonReport(const Settings& s, const Report& r) {
  const RunResult& t = r.Run;
  const Theory& theory = *r.Exact;
  const std::vector<Group> groups = Groups(r);
  // The figures: today's first (E[L], E[W], the time full), then the others.
  static constexpr const char* kFirst[] = {"mean_l", "mean_w"};
  static constexpr const char* kRest[] = {"mean_lq", "mean_wq", "blocking", "p_wait", "throughput", "p0"};
  JsonObject ci;
  for (const char* key : kFirst) ci.Raw(key, IntervalJson(Find(groups, key).Run));
  ci.Raw("time_full", IntervalJson(t.TimeFull));
  for (const char* key : kRest) ci.Raw(key, IntervalJson(Find(groups, key).Run));
  ci.Raw("utilization", Array(t.Utilization, IntervalJson));

  JsonObject o;
  o.Number("lambda", s.Lambda);
  if (TwoServers(s)) o.Number("mu1", s.Rates[0]).Number("mu2", s.Rates[1]);
  o.Raw("mu", Numbers(s.Rates))
      .Number("servers", static_cast<std::uint64_t>(s.Rates.size()))
      .Number("capacity", static_cast<std::uint64_t>(s.Capacity))
      .Number("horizon", s.Horizon)
      .Number("episodes", s.Episodes)
      .Number("seed", s.Seed)
      .Number("max_events", s.MaxEvents)
      .Number("threads", std::uint64_t{t.ThreadsUsed})
      .Bool("truncated", t.Ending != End::Complete)
      .Text("stopped_by", StoppedBy(t.Ending))
      .Number("episodes_run", t.EpisodesRun)
      .Number("episodes_cut", t.EpisodesCut)
      .Number("cut_events", t.CutEvents)
      .Number("sim_time", t.SimTime);
  for (const char* key : kFirst) o.Raw(key, EstimateJson(Find(groups, key).Run));
  o.Raw("time_full", EstimateJson(t.TimeFull));
  for (const char* key : kRest) o.Raw(key, EstimateJson(Find(groups, key).Run));
  o.Raw("utilization", Array(t.Utilization, EstimateJson))
      .Object("ci95", ci)
      .Text("ci_method", s.EpisodeMode ? "episodes" : "batch means")
      .Number("arrivals", t.Arrivals)
      .Number("lost", t.Lost)
      .Number("offered", t.Arrivals + t.Lost);
  if (TwoServers(s)) o.Number("completions1", t.Completions[0]).Number("completions2", t.Completions[1]);
  o.Raw("completions", Counts(t.Completions)).Number("events", t.Events);

  if (theory.Chain) {
    const qs::MarkovChain& c = *theory.Chain;
    JsonObject exact;
    exact.Number("mean_l", c.MeanL()).Number("mean_w", c.MeanW()).Number("blocking", c.Blocking());
    exact.Number("mean_lq", c.MeanLq())
        .Number("mean_wq", c.MeanWq())
        .Number("p_wait", c.PWait())
        .Number("throughput", c.Throughput())
        .Number("p0", c.P0());
    std::vector<double> utilization;
    for (int k = 0; k < c.Servers(); ++k) utilization.push_back(c.Utilization(k));
    exact.Raw("utilization", Numbers(utilization));
    o.Object("theory", exact).Raw("theory_missing", "null");
  } else {
    o.Raw("theory", "null").Text("theory_missing", theory.ChainMissing.c_str());
  }
  if (s.EpisodeMode && theory.Episode) {
    const qs::EpisodeTheory& e = *theory.Episode;
    JsonObject episode;
    episode.Number("mean_l", e.MeanL).Number("time_full", e.TimeFull).Number("arrivals", e.Arrivals);
    if (TwoServers(s)) episode.Number("completions1", e.Completions[0]).Number("completions2", e.Completions[1]);
    episode.Number("lost", e.Lost).Number("offered", e.Arrivals + e.Lost).Raw("completions", Numbers(e.Completions));
    o.Object("episode_theory", episode).Raw("episode_theory_missing", "null");
  } else {
    o.Raw("episode_theory", "null");
    if (s.EpisodeMode) {
      const std::string& why = theory.Chain ? theory.EpisodeMissing : theory.ChainMissing;
      o.Text("episode_theory_missing", why.c_str());
    } else {
      o.Raw("episode_theory_missing", "null");
    }
  }
  if (s.EpisodeMode) {
    JsonObject perEpisode, perEpisodeCi;
    perEpisode.Raw("arrivals", EstimateJson(t.ArrivalsPerEpisode))
        .Raw("lost", EstimateJson(t.LostPerEpisode))
        .Raw("offered", EstimateJson(t.OfferedPerEpisode))
        .Raw("completions", Array(t.CompletionsPerEpisode, EstimateJson));
    perEpisodeCi.Raw("arrivals", IntervalJson(t.ArrivalsPerEpisode))
        .Raw("lost", IntervalJson(t.LostPerEpisode))
        .Raw("offered", IntervalJson(t.OfferedPerEpisode))
        .Raw("completions", Array(t.CompletionsPerEpisode, IntervalJson));
    perEpisode.Object("ci95", perEpisodeCi);
    o.Object("per_episode", perEpisode).Raw("batch_means", "null");
  } else {
    JsonObject batches;
    batches.Number("batches", std::uint64_t{kBatches})
        .Number("batch_length", t.BatchLength)
        .Raw("mixing_time", JsonObject::NumberText(theory.MixingTime))
        .Bool("long_enough", t.BatchesLongEnough)
        .Number("batched_time", t.BatchedTime);
    o.Raw("per_episode", "null").Object("batch_means", batches);
  }
  const double rate = r.WallSeconds > 0 ? static_cast<double>(t.Events) / r.WallSeconds : 0;
  o.Number("wall_seconds", r.WallSeconds).Number("events_per_second", rate);
  return o.Str() + "\n";
}

}  // namespace queuesim
