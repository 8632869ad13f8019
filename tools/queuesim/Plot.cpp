// Plot: the page, its axes and the curves, all in the page's pixels.
#include "Plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace queuesim {

namespace {

constexpr double kWidth = 860, kHeight = 520;
constexpr double kLeft = 80, kRight = 820, kTop = 60, kBottom = 440;
// Stroke widths in pixels: the curves, the axes and ticks, the grid.
constexpr const char* kCurveWidth = "1.5";
constexpr const char* kAxisWidth = "1";

// The shortest text that reads back as the same double.
std::string Exact(double value) {
  // A double's shortest form needs at most 24 characters, so 32 suffice. to_chars writes no
  // terminating zero, so the string is built from the pointer range.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A page coordinate, to the last bit (ticks and curves alike, so that the one can be
// read through the other).
std::string Px(double value) { return Exact(value); }

// A tick's label: up to six significant digits, no exponent for ordinary sizes.
std::string Label(double value) {
  char text[32];
  // Values within 1e-12 of zero print as 0, which hides rounding residue and the sign of a
  // negative zero.
  std::snprintf(text, sizeof text, "%.6g", std::fabs(value) < 1e-12 ? 0.0 : value);
  return text;
}

// Works character by character in one pass, so the ampersand of an entity it has just written is
// not escaped again.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A tick step of 1, 2 or 5 times a power of ten that cuts [0, top] into about six.
double TickStep(double top) {
  // Needs top above 0 for the logarithm. For top = 17.85, rough is 2.975 and power is 1, so 1 and
  // 2 are too small and the step is 5. For top = 50, rough is 8.33, past all three, and the step
  // becomes 10.
  const double rough = top / 6;
  const double power = std::pow(10, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= rough) return m * power;
  }
  return 10 * power;
}

std::string Line(double x1, double y1, double x2, double y2, const char* colour, const char* width) {
  return "<line x1=\"" + Px(x1) + "\" y1=\"" + Px(y1) + "\" x2=\"" + Px(x2) + "\" y2=\"" + Px(y2) + "\" stroke=\"" +
         colour + "\" stroke-width=\"" + width + "\"/>";
}

// The page with axes from 0 to xTop and yTop; the curves follow, in its pixels.
class Page {
 public:
  Page(const std::string& title, const char* xLabel, double xTop, double yTop) : xTop_(xTop), yTop_(yTop) {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Px(kWidth) + "\" height=\"" + Px(kHeight) +
            "\" viewBox=\"0 0 " + Px(kWidth) + " " + Px(kHeight) + "\" font-family=\"sans-serif\" font-size=\"14\">\n";
    out_ += "<title>" + Escaped(title) + "</title>\n";
    out_ += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out_ += "<text x=\"" + Px(kWidth / 2) + "\" y=\"30\" text-anchor=\"middle\" font-size=\"16\">" + Escaped(title) +
            "</text>\n";
    Axis(true, xLabel);
    Axis(false, "number in system L");
  }

  // The page's x of a time and y of a number in system.
  [[nodiscard]] double X(double t) const { return kLeft + t / xTop_ * (kRight - kLeft); }
  [[nodiscard]] double Y(double l) const { return kBottom - l / yTop_ * (kBottom - kTop); }

  // A curve through the data points (t, L).
  void Curve(const char* id, const char* colour, const std::vector<std::pair<double, double>>& points,
             const char* dash = nullptr) {
    out_ += "<polyline id=\"" + std::string(id) + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" +
            kCurveWidth + "\" stroke-linejoin=\"round\"";
    if (dash != nullptr) out_ += " stroke-dasharray=\"" + std::string(dash) + "\"";
    out_ += " points=\"";
    for (std::size_t k = 0; k < points.size(); ++k) {
      if (k > 0) out_ += ' ';
      out_ += Px(X(points[k].first)) + "," + Px(Y(points[k].second));
    }
    out_ += "\"/>\n";
  }

  // Adds the legend, one line per curve, and closes the page.
  std::string Finish(const std::vector<std::pair<const char*, std::string>>& legend) {
    double y = kTop + 18;
    out_ += "<g id=\"legend\">\n";
    for (const auto& [colour, text] : legend) {
      out_ += Line(kRight - 300, y - 5, kRight - 270, y - 5, colour, kCurveWidth) + "\n";
      out_ += "<text x=\"" + Px(kRight - 262) + "\" y=\"" + Px(y) + "\">" + Escaped(text) + "</text>\n";
      y += 20;
    }
    out_ += "</g>\n</svg>\n";
    return out_;
  }

 private:
  // An axis with its ticks, each a group of its mark and its label: id "x-axis" or
  // "y-axis", class "tick".
  void Axis(bool horizontal, const char* label) {
    const double top = horizontal ? xTop_ : yTop_;
    const double step = TickStep(top);
    out_ += std::string("<g id=\"") + (horizontal ? "x" : "y") + "-axis\">\n";
    for (int k = 0; k * step <= top * (1 + 1e-9); ++k) {
      const double v = k * step;
      out_ += "<g class=\"tick\">";
      if (horizontal) {
        const double x = X(v);
        out_ += Line(x, kBottom, x, kBottom + 6, "black", kAxisWidth);
        out_ +=
            "<text x=\"" + Px(x) + "\" y=\"" + Px(kBottom + 22) + "\" text-anchor=\"middle\">" + Label(v) + "</text>";
      } else {
        const double y = Y(v);
        if (k > 0) out_ += Line(kLeft, y, kRight, y, "#dddddd", kAxisWidth);
        out_ += Line(kLeft - 6, y, kLeft, y, "black", kAxisWidth);
        out_ +=
            "<text x=\"" + Px(kLeft - 10) + "\" y=\"" + Px(y + 5) + "\" text-anchor=\"end\">" + Label(v) + "</text>";
      }
      out_ += "</g>\n";
    }
    if (horizontal) {
      out_ += Line(kLeft, kBottom, kRight, kBottom, "black", kAxisWidth) + "\n";
      out_ += "<text x=\"" + Px((kLeft + kRight) / 2) + "\" y=\"" + Px(kBottom + 45) + "\" text-anchor=\"middle\">" +
              label + "</text>\n";
    } else {
      out_ += Line(kLeft, kTop, kLeft, kBottom, "black", kAxisWidth) + "\n";
      out_ += "<text transform=\"translate(" + Px(kLeft - 55) + " " + Px((kTop + kBottom) / 2) +
              ") rotate(-90)\" text-anchor=\"middle\">" + label + "</text>\n";
    }
    out_ += "</g>\n";
  }

  double xTop_;
  double yTop_;
  std::string out_;
};

// The top of the L axis: a whole number of ticks above the highest value, at least 1.
double LTop(double highest) {
  // Leaves 5% of headroom, then rounds up to a whole tick. A highest value of 17 gives 17.85, a
  // step of 5 and a top of 20. The result is at most six steps, so, rounding aside, Axis arrives
  // at the same step and the last grid line meets the top edge.
  const double top = std::max(1.0, highest * 1.05);
  const double step = TickStep(top);
  return std::ceil(top / step) * step;
}

std::string StationaryLabel(const std::optional<double>& stationary) {
  return stationary ? "stationary E[L] = " + Label(*stationary) : "no stationary E[L]: no exact chain";
}

}  // namespace

std::string EpisodePlot(const std::string& title, double horizon, const std::vector<double>& simulated,
                        const std::vector<double>& exact, const std::optional<double>& stationary) {
  double highest = stationary.value_or(0);
  for (const double v : simulated) highest = std::max(highest, v);
  for (const double v : exact) highest = std::max(highest, v);
  Page page(title, "time t", horizon, LTop(highest));
  const auto points = [horizon](const std::vector<double>& values) {
    std::vector<std::pair<double, double>> p;
    for (std::size_t j = 0; j < values.size(); ++j)
      p.emplace_back(horizon * static_cast<double>(j) / static_cast<double>(values.size() - 1), values[j]);
    return p;
  };
  std::vector<std::pair<const char*, std::string>> legend = {{"#1f77b4", "mean L(t) over the episodes"}};
  if (stationary) page.Curve("stationary", "#777777", {{0, *stationary}, {horizon, *stationary}}, "6 4");
  page.Curve("simulated", "#1f77b4", points(simulated));
  if (!exact.empty()) {
    page.Curve("exact", "#d62728", points(exact));
    legend.emplace_back("#d62728", "exact E[L(t)] from an empty system");
  } else {
    legend.emplace_back("#d62728", "no exact E[L(t)]: see the figures");
  }
  legend.emplace_back("#777777", StationaryLabel(stationary));
  return page.Finish(legend);
}

std::string PathPlot(const std::string& title, const std::vector<std::pair<double, int>>& path,
                     const std::optional<double>& stationary) {
  double highest = stationary.value_or(0), end = 0;
  for (const auto& [t, n] : path) {
    highest = std::max(highest, static_cast<double>(n));
    end = std::max(end, t);
  }
  if (!(end > 0)) end = 1;
  Page page(title, "time t", end, LTop(highest));
  std::vector<std::pair<double, double>> steps;
  for (std::size_t k = 0; k < path.size(); ++k) {
    if (k > 0) steps.emplace_back(path[k].first, path[k - 1].second);
    steps.emplace_back(path[k].first, path[k].second);
  }
  if (stationary) page.Curve("stationary", "#777777", {{0, *stationary}, {end, *stationary}}, "6 4");
  page.Curve("path", "#1f77b4", steps);
  const std::string events = std::to_string(path.empty() ? 0 : path.size() - 1);
  return page.Finish(
      {{"#1f77b4", "L(t) over the first " + events + " events"}, {"#777777", StationaryLabel(stationary)}});
}

}  // namespace queuesim
