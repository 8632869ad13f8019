// queuesim's command line: every option read strictly, so that a script that gets a
// run back gets the run it asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace queuesim {

// Rates, the arrival rate and each server's: outside this range the model's clocks lose the
// fast clock's steps against the slow one's (their ratio must stay far below 2^52)
// or a run takes too many events to say anything.
constexpr double kMinRate = 1e-6;
constexpr double kMaxRate = 1e6;
constexpr std::uint64_t kMaxEpisodes = 1'000'000'000'000;    // 10^12
constexpr std::uint64_t kMaxMaxEvents = 1'000'000'000'000;   // 10^12
constexpr std::uint64_t kDefaultMaxEvents = 10'000'000'000;  // 10^10
constexpr double kSaverHorizon = 14;
constexpr std::uint64_t kMaxThreads = 1024;
constexpr std::size_t kMaxSweepSets = 100000;
constexpr int kMaxServers = 64;
constexpr std::uint64_t kMaxCapacity = 1000;
constexpr int kSaverCapacity = 17;

struct Options {
  std::optional<double> Lambda;
  std::optional<double> Mu1;
  std::optional<double> Mu2;
  std::optional<std::vector<double>> Mu;  // every server's rate
  std::optional<int> Capacity;
  std::optional<double> Horizon;
  std::optional<std::uint64_t> Episodes;
  std::optional<std::uint64_t> Seed;
  std::uint64_t MaxEvents = kDefaultMaxEvents;
  std::optional<std::uint64_t> Threads;
  std::optional<std::string> Sweep;  // the file of rate sets
  std::optional<std::string> Svg;    // the file of the plot
  bool Json = false;
  bool Quiet = false;
  bool Help = false;
  bool Version = false;
};

struct ParseResult {
  Options Parsed;
  std::string Error;  // empty when the command line is good: else one line, naming the option
};

// Reads the arguments after the program's name.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

struct RateSet {
  double Lambda = 0;
  std::vector<double> Rates;  // one per server
};

struct SweepFile {
  std::vector<RateSet> Sets;
  std::string Error;  // empty when the file is good: else one line, naming the line
};

// Reads a sweep file: one rate set a line, the numbers apart by blanks, as the options
// take them: "lambda mu1 mu2" for two servers, or, when the servers' rates are given
// (servers not empty), "lambda" alone; empty lines and lines starting with '#' skipped.
SweepFile ParseSweep(std::string_view text, const std::vector<double>& servers = {});

// A value as an error line shows it: quoted, cut when long, control characters as '?'.
std::string QuotedValue(std::string_view value);

// The text of --help, and of --version.
std::string HelpText();
std::string VersionText();

}  // namespace queuesim
