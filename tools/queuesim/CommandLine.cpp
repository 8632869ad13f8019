// queuesim's command line. Options take their value as --name=value or as the next
// argument; flags take none. Numbers are read in the forms a person writes: decimal,
// with or without a fraction and an exponent ("2", "0.5", "1e-3", "+4"), never hex,
// "inf" or "nan"; whole numbers may use an exponent ("1e10") as long as the value is
// whole. Blanks, empty values, repeats and values out of range are errors.
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>

#include "startup/Usage.h"

namespace queuesim {

namespace {

// How much of a value an error line shows.
constexpr std::size_t kShownLength = 40;

// A value as an error line shows it: quoted, cut when long (never inside a UTF-8
// character), control characters as '?' so that the line stays one line.
std::string Quoted(std::string_view value) {
  std::string text = "'";
  std::size_t shown = value.size() > kShownLength ? kShownLength : value.size();
  while (shown < value.size() && shown > 0 && (static_cast<unsigned char>(value[shown]) & 0xc0) == 0x80) --shown;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    text += c < 0x20 || c == 0x7f ? '?' : value[i];
  }
  text += '\'';
  if (value.size() > shown) text += "... (" + std::to_string(value.size()) + " bytes)";
  return text;
}

// A limit as a person writes it: 1e-6, 1e6, 1e12.
std::string Shown(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  std::string shown(text, result.ptr);
  const std::size_t e = shown.find('e');
  if (e != std::string::npos) {
    std::size_t digits = e + 1;
    if (digits < shown.size() && shown[digits] == '+') shown.erase(digits, 1);
    if (digits < shown.size() && shown[digits] == '-') ++digits;
    while (digits + 1 < shown.size() && shown[digits] == '0') shown.erase(digits, 1);
  }
  return shown;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
bool IsDecimalNumber(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == s.size();
}

// The value of a decimal number (one IsDecimalNumber takes) when it lies from low to
// high, else nothing. from_chars reports a number too large for a double, and one so
// small that it would read as 0, as out of range; either is outside every range here.
std::optional<double> DecimalInRange(std::string_view s, double low, double high) {
  const std::string_view digits = !s.empty() && s.front() == '+' ? s.substr(1) : s;
  double v = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (error != std::errc() || end != digits.data() + digits.size() || !(v >= low && v <= high)) return std::nullopt;
  return v;
}

// The value of a decimal number when it is a whole number from 0 to limit, else nothing.
std::optional<std::uint64_t> ExactWhole(std::string_view s, std::uint64_t limit) {
  if (!IsDecimalNumber(s)) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  std::string digits;
  std::int64_t exponent = 0;  // the value is digits * 10^exponent
  for (; i < s.size() && IsDigit(s[i]); ++i) digits += s[i];
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && IsDigit(s[i]); ++i) {
      digits += s[i];
      --exponent;
    }
  }
  if (i < s.size()) {  // the exponent, saturated far beyond any value that matters
    ++i;
    bool down = false;
    if (s[i] == '+' || s[i] == '-') down = s[i++] == '-';
    std::int64_t e = 0;
    for (; i < s.size(); ++i) e = std::min<std::int64_t>(e * 10 + (s[i] - '0'), 1'000'000'000);
    exponent += down ? -e : e;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return std::uint64_t{0};  // zero, whatever its form
  if (negative) return std::nullopt;
  digits.erase(0, first);
  while (digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  if (exponent < 0) return std::nullopt;  // a fraction is left
  if (static_cast<std::int64_t>(digits.size()) + exponent > 19) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : digits) v = v * 10 + static_cast<std::uint64_t>(c - '0');
  for (std::int64_t k = 0; k < exponent; ++k) {
    if (v > limit / 10) return std::nullopt;
    v *= 10;
  }
  if (v > limit) return std::nullopt;
  return v;
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  ParseResult Run() {
    for (std::size_t i = 0;
         i < args_.size() && result_.Error.empty() && !result_.Parsed.Help && !result_.Parsed.Version; ++i) {
      i = Argument(i);
    }
    const Options& o = result_.Parsed;
    if (result_.Error.empty() && !o.Help && !o.Version) {
      if (o.Horizon && o.Episodes) Fail("--horizon and --episodes exclude each other: give one of them");
      if (o.Mu && (o.Mu1 || o.Mu2)) Fail("--mu gives every server's rate: give no --mu1 or --mu2 beside it");
      if (o.Sweep && (o.Lambda || o.Mu1 || o.Mu2))
        Fail("--sweep takes its rates from its file: give no --lambda, --mu1 or --mu2");
      if (o.Sweep && o.Svg) Fail("--sweep and --svg exclude each other: plot one rate set at a time");
      const std::size_t servers = o.Mu ? o.Mu->size() : 2;
      if (o.Capacity && static_cast<std::size_t>(*o.Capacity) < servers) {
        Fail("--capacity must be from the number of servers, " + std::to_string(servers) + ", to " +
             std::to_string(kMaxCapacity) + ", got " + std::to_string(*o.Capacity));
      }
      if (!o.Capacity && servers > static_cast<std::size_t>(kSaverCapacity)) {
        Fail("--mu gives " + std::to_string(servers) + " servers, more than the default room for " +
             std::to_string(kSaverCapacity) + ": give --capacity");
      }
    }
    return result_;
  }

 private:
  // Reads the argument at i (and its value, when that is the next argument); returns
  // the index of the last argument it used.
  std::size_t Argument(std::size_t i) {
    const std::string& arg = args_[i];
    if (arg.size() < 2 || arg[0] != '-' || IsDecimalNumber(arg)) {
      Fail("unexpected argument " + std::to_string(i + 1) + ", " + Quoted(arg) + ": every value follows its option");
      return i;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const bool attached = equals != std::string::npos;

    if (name == "--json" || name == "--quiet" || name == "--help" || name == "-h" || name == "--version") {
      if (attached) {
        Fail(name + " takes no value, got " + Quoted(std::string_view(arg).substr(equals + 1)));
      } else if (name == "--json") {
        if (Once(name)) result_.Parsed.Json = true;
      } else if (name == "--quiet") {
        if (Once(name)) result_.Parsed.Quiet = true;
      } else if (name == "--version") {
        result_.Parsed.Version = true;
      } else {
        result_.Parsed.Help = true;
      }
      return i;
    }

    Options& o = result_.Parsed;
    std::optional<double>* rate = name == "--lambda" ? &o.Lambda
                                  : name == "--mu1"  ? &o.Mu1
                                  : name == "--mu2"  ? &o.Mu2
                                                     : nullptr;
    const bool known = rate != nullptr || name == "--mu" || name == "--capacity" || name == "--horizon" ||
                       name == "--episodes" || name == "--seed" || name == "--max-events" || name == "--threads" ||
                       name == "--sweep" || name == "--svg";
    if (!known) {
      Fail("unknown option " + Quoted(name) + " (see --help)");
      return i;
    }
    std::string_view value;
    if (attached) {
      value = std::string_view(arg).substr(equals + 1);
    } else if (i + 1 < args_.size()) {
      value = args_[++i];
    } else {
      Fail(name + " needs a value");
      return i;
    }
    if (!Once(name)) return i;

    if (rate != nullptr) {
      *rate = Number(name, value, kMinRate, kMaxRate, RateRange());
    } else if (name == "--mu") {
      o.Mu = Rates(name, value);
    } else if (name == "--capacity") {
      if (const auto v = Whole(name, value, kMaxCapacity)) o.Capacity = static_cast<int>(*v);
    } else if (name == "--horizon") {
      o.Horizon = Number(name, value, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                         "a finite length above 0");
    } else if (name == "--episodes") {
      o.Episodes = Whole(name, value, kMaxEpisodes);
    } else if (name == "--max-events") {
      if (const auto v = Whole(name, value, kMaxMaxEvents)) o.MaxEvents = *v;
    } else if (name == "--threads") {
      o.Threads = Whole(name, value, kMaxThreads);
    } else if (name == "--sweep" || name == "--svg") {
      if (Present(name, value)) (name == "--sweep" ? o.Sweep : o.Svg) = std::string(value);
    } else {
      o.Seed = Seed(name, value);
    }
    return i;
  }

  // True the first time an option is met; an error the second time.
  bool Once(const std::string& name) {
    if (!seen_.insert(name).second) {
      Fail(name + " is given twice");
      return false;
    }
    return true;
  }

  // Checks what every value must be, then gives the reason it is not, or nothing.
  bool Present(const std::string& name, std::string_view value) {
    if (value.empty()) {
      Fail(name + " has an empty value");
      return false;
    }
    if (IsBlank(value.front()) || IsBlank(value.back())) {
      Fail(name + " has blanks around its value " + Quoted(value));
      return false;
    }
    return true;
  }

  // A decimal number from low to high; range says what the option takes.
  std::optional<double> Number(const std::string& name, std::string_view value, double low, double high,
                               const std::string& range) {
    if (!Present(name, value)) return std::nullopt;
    if (!IsDecimalNumber(value)) {
      Fail(name + " needs a decimal number such as 2, 0.5 or 1e-3, got " + Quoted(value));
      return std::nullopt;
    }
    const std::optional<double> v = DecimalInRange(value, low, high);
    if (!v) Fail(name + " must be " + range + ", got " + Quoted(value));
    return v;
  }

  static std::string RateRange() { return "a rate from " + Shown(kMinRate) + " to " + Shown(kMaxRate); }

  // One rate per server, apart by commas: 1 to kMaxServers of them, each a decimal
  // number from kMinRate to kMaxRate.
  std::optional<std::vector<double>> Rates(const std::string& name, std::string_view value) {
    if (!Present(name, value)) return std::nullopt;
    std::vector<double> rates;
    for (std::size_t at = 0; at <= value.size();) {
      const std::size_t comma = std::min(value.find(',', at), value.size());
      const std::string_view field = value.substr(at, comma - at);
      at = comma + 1;
      if (rates.size() == static_cast<std::size_t>(kMaxServers)) {
        Fail(name + " gives more than " + std::to_string(kMaxServers) + " servers");
        return std::nullopt;
      }
      const std::string which = name + " rate " + std::to_string(rates.size() + 1);
      if (field.empty()) {
        Fail(which + " is empty: give the rates apart by commas, as in 1,2.5,3");
        return std::nullopt;
      }
      const std::optional<double> rate =
          IsDecimalNumber(field) ? DecimalInRange(field, kMinRate, kMaxRate) : std::nullopt;
      if (!rate) {
        Fail(which + " must be " + RateRange() + ", got " + Quoted(field));
        return std::nullopt;
      }
      rates.push_back(*rate);
    }
    return rates;
  }

  // A whole number from 1 to the limit, in any decimal form whose value is exactly whole
  // ("2.0", "1e3", "1.5e1"), read from its digits so that no rounding can make a whole
  // number of one that is not (0.99999999999999999999 is refused).
  std::optional<std::uint64_t> Whole(const std::string& name, std::string_view value, std::uint64_t limit) {
    const std::string range = "a whole number from 1 to " + Shown(static_cast<double>(limit));
    if (!Present(name, value)) return std::nullopt;
    const std::optional<std::uint64_t> v = ExactWhole(value, limit);
    if (!v || *v < 1) {
      Fail(name + " must be " + range + ", got " + Quoted(value));
      return std::nullopt;
    }
    return v;
  }

  // A seed: digits only, 0 to 2^64 - 1 (a seed names a sequence, it is not a quantity).
  std::optional<std::uint64_t> Seed(const std::string& name, std::string_view value) {
    if (!Present(name, value)) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (!IsDigit(value.front()) || error != std::errc() || end != value.data() + value.size()) {
      Fail(name + " must be a whole number from 0 to 18446744073709551615 in digits, got " + Quoted(value));
      return std::nullopt;
    }
    return v;
  }

  void Fail(const std::string& message) {
    if (result_.Error.empty()) result_.Error = message;
  }

  const std::vector<std::string>& args_;
  ParseResult result_;
  std::set<std::string> seen_;  // the options met so far
};

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) { return Parser(args).Run(); }

std::string QuotedValue(std::string_view value) { return Quoted(value); }

SweepFile ParseSweep(std::string_view text, const std::vector<double>& servers) {
  static constexpr const char* kNames[] = {"lambda", "mu1", "mu2"};
  const std::size_t wanted = servers.empty() ? 3 : 1;
  SweepFile file;
  std::size_t at = 0;
  for (std::size_t line = 1; at < text.size() && file.Error.empty(); ++line) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view rest = text.substr(at, end - at);
    at = end + 1;
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    std::vector<std::string_view> fields;
    while (!rest.empty()) {
      const std::size_t start = rest.find_first_not_of(" \t");
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      const std::size_t stop = std::min(rest.find_first_of(" \t"), rest.size());
      fields.push_back(rest.substr(0, stop));
      rest.remove_prefix(stop);
    }
    if (fields.empty() || fields.front().front() == '#') continue;
    const std::string where = "line " + std::to_string(line) + ": ";
    if (fields.size() != wanted) {
      file.Error =
          where +
          (servers.empty() ? "needs three rates, lambda mu1 mu2" : "needs lambda alone (--mu gives the servers)") +
          ", got " + std::to_string(fields.size()) + " field(s)";
      break;
    }
    double rates[3] = {};
    for (std::size_t k = 0; k < wanted && file.Error.empty(); ++k) {
      const std::optional<double> rate =
          IsDecimalNumber(fields[k]) ? DecimalInRange(fields[k], kMinRate, kMaxRate) : std::nullopt;
      if (rate) {
        rates[k] = *rate;
      } else {
        file.Error = where + kNames[k] + " must be a rate from " + Shown(kMinRate) + " to " + Shown(kMaxRate) +
                     ", got " + Quoted(fields[k]);
      }
    }
    if (!file.Error.empty()) break;
    if (file.Sets.size() == kMaxSweepSets) {
      file.Error = "more than " + std::to_string(kMaxSweepSets) + " rate sets";
      break;
    }
    file.Sets.push_back({rates[0], servers.empty() ? std::vector<double>{rates[1], rates[2]} : servers});
  }
  if (file.Error.empty() && file.Sets.empty()) file.Error = "holds no rate set";
  return file;
}

std::string HelpText() {
  return "Usage: queuesim [--lambda X] [--mu R1,R2,... | --mu1 Y --mu2 Z] [--capacity K]\n"
         "                [--horizon T | --episodes N] [--seed S] [--threads P] [--max-events M]\n"
         "                [--sweep FILE] [--svg FILE] [--json] [--quiet]\n"
         "       queuesim --help | --version\n"
         "\n"
         "Runs the saver's queue headless, or the same queue with any number of servers and\n"
         "any room, and sets its figures, with 95 % confidence intervals, beside the exact\n"
         "figures of the queue's Markov chain: for episodes, those of an episode from an\n"
         "empty system over [0, 14]; for a horizon, the stationary ones.\n"
         "\n"
         "The queue: Poisson arrivals at rate lambda; c servers, each serving at its own\n"
         "rate, exponential; first come, first served; room for K customers in the system\n"
         "(c in service, K - c waiting); an arrival that finds the system full is lost. An\n"
         "arrival that finds several servers idle goes to one of them, chosen\n"
         "uniformly at random (the saver's rule).\n"
         "\n"
         "  --lambda X      arrival rate\n"
         "  --mu R1,R2,...  the service rate of each server, apart by commas: 1 to 64 servers\n"
         "  --mu1 Y         service rate of server 1 (two servers; --mu1 Y --mu2 Z is --mu Y,Z)\n"
         "  --mu2 Z         service rate of server 2\n"
         "                  Each rate from 1e-6 to 1e6. Without --mu a rate not given is drawn\n"
         "                  as the saver draws its first episode's, 0.01 to 10, from the seed.\n"
         "  --capacity K    room in the system, from the number of servers to 1000 (default 17)\n"
         "  --horizon T     run one path of T time units (above 0); intervals by 20 batch\n"
         "                  means, given when each batch lasts 50 of the chain's mixing times\n"
         "                  (also for a path cut short, over what ran)\n"
         "  --episodes N    run N episodes of the saver's 14 time units, 1 to 1e12, and report\n"
         "                  their means (the default is one such episode); only episodes that\n"
         "                  ran their whole 14 units count, one cut short is counted apart\n"
         "  --seed S        seed of the uniform draws, 0 to 18446744073709551615 (from the\n"
         "                  clock when not given; reported)\n"
         "  --threads P     run episodes on P threads, 1 to 1024 (default: the cores this\n"
         "                  process may use); the figures are the same for every P\n"
         "  --max-events M  end the run after M events, 1 to 1e12 (default 1e10), with the\n"
         "                  figures so far, marked truncated\n"
         "  --sweep FILE    run each rate set of FILE, one \"lambda mu1 mu2\" a line (with --mu,\n"
         "                  one \"lambda\" a line; '#' starts a comment line), with the other\n"
         "                  options, and print one JSON line per set\n"
         "  --svg FILE      also write a plot of L(t): for episodes, the mean over episodes\n"
         "                  beside the exact E[L(t)]; for a horizon, the path's first stretch\n"
         "  --json          print one JSON object instead of the table\n"
         "  --quiet         no progress line on stderr (it is shown only on a terminal)\n"
         "  -h, --help      print this text\n"
         "  --version       print the version\n"
         "\n"
         "Figures, each simulated with its interval and exact beside it: E[L] and E[Lq], the\n"
         "mean numbers in the system and waiting; E[W] and E[Wq], the mean times in the\n"
         "system and waiting of the customers served; throughput, arrivals admitted per time\n"
         "unit; P(block), the chance that an arrival finds the system full (the fraction of\n"
         "time full, which arrivals see); P(wait), the chance that an admitted arrival waits;\n"
         "P0, the fraction of time empty; and each server's utilization, its fraction of time\n"
         "busy. The exact figures come from the chain of the number in system when every\n"
         "server has the same rate, and of which servers are busy otherwise (up to 12\n"
         "servers; beyond that none is given, and the output says why).\n"
         "\n"
         "Counts: arrivals are the arrivals admitted; lost counts the arrivals lost to a full\n"
         "system as the saver's model loses them: it keeps one arrival clock, which runs out\n"
         "at most once while the system stays full, so an event at K loses at most one\n"
         "arrival (fewer than a Poisson stream would), and episodes from an empty system\n"
         "spend less time full than the stationary queue; offered is admitted plus lost.\n"
         "\n"
         "Example: M/M/3/10 with lambda 2.5 and mu 1, a long path beside its exact figures:\n"
         "  queuesim --lambda 2.5 --mu 1,1,1 --capacity 10 --horizon 1e6\n"
         "\n"
         "Numbers are decimal (2, 0.5, 1e-3); whole numbers may use an exponent (1e6) and must\n"
         "be exactly whole. SIGINT or SIGTERM ends the run at the next event with the figures\n"
         "so far, marked truncated, and exit status 130 or 143. Exit status 2: bad input (one\n"
         "line on stderr, nothing on stdout); 1: the figures could not be written.\n";
}

std::string VersionText() { return "queuesim " + std::string(qs::ProgramVersion()) + "\n"; }

}  // namespace queuesim
