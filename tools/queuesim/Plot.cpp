// Plot: the page, its axes and the curves.
#include "Plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace queuesim {

namespace {

// The page is 860 by 520 and the plot area inside it 740 by 380. SVG's y grows downwards, so
// kBottom is the larger number and stands for L = 0.
constexpr double kWidth = 860, kHeight = 520;
constexpr double kLeft = 80, kRight = 820, kTop = 60, kBottom = 440;

// The shortest text that reads back as the same double.
std::string Exact(double value) {
  // A double's shortest form needs at most 24 characters, so 32 suffice. to_chars writes no
  // terminating zero, so the string is built from the pointer range.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A page coordinate, to a hundredth of a pixel.
std::string Px(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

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

// The page with axes from 0 to xTop and yTop, its curves to follow in the data's group.
class Page {
 public:
  // Leaves the data group open for the curves, so the order is constructor, Curve calls, Finish.
  // Both tops must be above 0, as the scales divide by them. With xTop = 100 and yTop = 20 the
  // scales are 7.4 and -19, which takes the point (50, 10) to x = 80 + 370 = 450 and y = 440 - 190
  // = 250.
  Page(const std::string& title, const char* xLabel, double xTop, double yTop) : xTop_(xTop), yTop_(yTop) {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Px(kWidth) + "\" height=\"" + Px(kHeight) +
            "\" viewBox=\"0 0 " + Px(kWidth) + " " + Px(kHeight) + "\" font-family=\"sans-serif\" font-size=\"14\">\n";
    out_ += "<title>" + Escaped(title) + "</title>\n";
    out_ += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out_ += "<text x=\"" + Px(kWidth / 2) + "\" y=\"30\" text-anchor=\"middle\" font-size=\"16\">" + Escaped(title) +
            "</text>\n";
    // SVG paints in document order, so axes written before the data group lie beneath the curves.
    // They are in page coordinates, outside the group's transform.
    Axis(true, xLabel);
    Axis(false, "number in system L");
    // Data (t, L) to the page: x = left + t sx, y = bottom - L sy.
    out_ += "<g id=\"data\" transform=\"matrix(" + Exact((kRight - kLeft) / xTop) + " 0 0 " +
            Exact(-(kBottom - kTop) / yTop) + " " + Exact(kLeft) + " " + Exact(kBottom) + ")\" fill=\"none\">\n";
  }

  // A curve through the points, in the data's units.
  void Curve(const char* id, const char* colour, const std::vector<std::pair<double, double>>& points,
             const char* dash = nullptr) {
    // The group scales t and L by different factors, which would distort the line's width;
    // non-scaling-stroke keeps it at 2 page units. The id and colour go in unescaped, so they must
    // be free of markup.
    out_ += "<polyline id=\"" + std::string(id) + "\" stroke=\"" + colour +
            "\" stroke-width=\"2\" vector-effect=\"non-scaling-stroke\"";
    if (dash != nullptr) out_ += " stroke-dasharray=\"" + std::string(dash) + "\"";
    out_ += " points=\"";
    for (std::size_t k = 0; k < points.size(); ++k) {
      if (k > 0) out_ += ' ';
      out_ += Exact(points[k].first) + "," + Exact(points[k].second);
    }
    out_ += "\"/>\n";
  }

  // Closes the data's group and adds the legend, one line per curve.
  std::string Finish(const std::vector<std::pair<const char*, std::string>>& legend) {
    // The group must close first, or the legend's page coordinates would go through the data
    // transform. Call this once, after the last curve.
    out_ += "</g>\n";
    // The text baselines run 78, 98, 118 and so on; each colour sample sits 5 higher, near the
    // middle of its text.
    double y = kTop + 18;
    for (const auto& [colour, text] : legend) {
      out_ += "<line x1=\"" + Px(kRight - 300) + "\" y1=\"" + Px(y - 5) + "\" x2=\"" + Px(kRight - 270) + "\" y2=\"" +
              Px(y - 5) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
      out_ += "<text x=\"" + Px(kRight - 262) + "\" y=\"" + Px(y) + "\">" + Escaped(text) + "</text>\n";
      y += 20;
    }
    out_ += "</svg>\n";
    return out_;
  }

 private:
  // Reads xTop_ or yTop_, so those must be set before the constructor calls it. The label is
  // written unescaped.
  void Axis(bool horizontal, const char* label) {
    const double top = horizontal ? xTop_ : yTop_;
    const double step = TickStep(top);
    if (horizontal) {
      out_ += "<line x1=\"" + Px(kLeft) + "\" y1=\"" + Px(kBottom) + "\" x2=\"" + Px(kRight) + "\" y2=\"" +
              Px(kBottom) + "\" stroke=\"black\"/>\n";
      out_ += "<text x=\"" + Px((kLeft + kRight) / 2) + "\" y=\"" + Px(kBottom + 45) + "\" text-anchor=\"middle\">" +
              label + "</text>\n";
    } else {
      out_ += "<line x1=\"" + Px(kLeft) + "\" y1=\"" + Px(kTop) + "\" x2=\"" + Px(kLeft) + "\" y2=\"" + Px(kBottom) +
              "\" stroke=\"black\"/>\n";
      out_ += "<text transform=\"translate(" + Px(kLeft - 55) + " " + Px((kTop + kBottom) / 2) +
              ") rotate(-90)\" text-anchor=\"middle\">" + label + "</text>\n";
    }
    // Multiplying k by the step avoids the drift of repeated addition. The small tolerance keeps
    // the last tick when rounding lifts it over the top: 6 * 0.2 comes out a hair above 1.2.
    for (int k = 0; k * step <= top * (1 + 1e-9); ++k) {
      const double v = k * step;
      if (horizontal) {
        const double x = kLeft + v / top * (kRight - kLeft);
        out_ += "<line x1=\"" + Px(x) + "\" y1=\"" + Px(kBottom) + "\" x2=\"" + Px(x) + "\" y2=\"" + Px(kBottom + 6) +
                "\" stroke=\"black\"/>\n";
        out_ +=
            "<text x=\"" + Px(x) + "\" y=\"" + Px(kBottom + 22) + "\" text-anchor=\"middle\">" + Label(v) + "</text>\n";
      } else {
        const double y = kBottom - v / top * (kBottom - kTop);
        // Each L tick runs on across the plot as a grid line. The one at 0 is black because it
        // covers the time axis, which was drawn earlier.
        out_ += "<line x1=\"" + Px(kLeft - 6) + "\" y1=\"" + Px(y) + "\" x2=\"" + Px(kRight) + "\" y2=\"" + Px(y) +
                "\" stroke=\"" + (k == 0 ? "black" : "#dddddd") + "\"/>\n";
        out_ +=
            "<text x=\"" + Px(kLeft - 10) + "\" y=\"" + Px(y + 5) + "\" text-anchor=\"end\">" + Label(v) + "</text>\n";
      }
    }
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

}  // namespace

std::string EpisodePlot(const std::string& title, double horizon, const std::vector<double>& simulated,
                        const std::vector<double>& exact, double stationary) {
  // The L axis must cover all three curves, since nothing clips a curve that leaves the plot area.
  double highest = stationary;
  for (const double v : simulated) highest = std::max(highest, v);
  for (const double v : exact) highest = std::max(highest, v);
  Page page(title, "time t", horizon, LTop(highest));
  // Spreads the values evenly from 0 to the horizon, both ends included: with 101 values over a
  // horizon of 100, values[25] lies at t = 25.
  const auto points = [horizon](const std::vector<double>& values) {
    std::vector<std::pair<double, double>> p;
    for (std::size_t j = 0; j < values.size(); ++j)
      p.emplace_back(horizon * static_cast<double>(j) / static_cast<double>(values.size() - 1), values[j]);
    return p;
  };
  // The dashed reference line is drawn first so that the other curves stay visible where they
  // cross it.
  page.Curve("stationary", "#777777", {{0, stationary}, {horizon, stationary}}, "6 4");
  page.Curve("simulated", "#1f77b4", points(simulated));
  page.Curve("exact", "#d62728", points(exact));
  return page.Finish({{"#1f77b4", "mean L(t) over the episodes"},
                      {"#d62728", "exact E[L(t)] from an empty system"},
                      {"#777777", "stationary E[L] = " + Label(stationary)}});
}

std::string PathPlot(const std::string& title, const std::vector<std::pair<double, int>>& path, double stationary) {
  double highest = stationary, end = 0;
  for (const auto& [t, n] : path) {
    highest = std::max(highest, static_cast<double>(n));
    end = std::max(end, t);
  }
  // An empty path, or one that never leaves time 0, would give the time axis zero length and make
  // its scale divide by zero.
  if (!(end > 0)) end = 1;
  Page page(title, "time t", end, LTop(highest));
  std::vector<std::pair<double, double>> steps;
  for (std::size_t k = 0; k < path.size(); ++k) {
    // L holds its value until the next event, so the old level is carried to the new time before
    // the jump; joining the entries directly would draw slopes. The path (0, 0), (1.5, 1), (2, 2)
    // becomes (0, 0), (1.5, 0), (1.5, 1), (2, 1), (2, 2).
    if (k > 0) steps.emplace_back(path[k].first, path[k - 1].second);
    steps.emplace_back(path[k].first, path[k].second);
  }
  page.Curve("stationary", "#777777", {{0, stationary}, {end, stationary}}, "6 4");
  page.Curve("path", "#1f77b4", steps);
  // The first entry is the starting state, so four entries mean three events. The test for an
  // empty path keeps the unsigned size() - 1 from wrapping round.
  const std::string events = std::to_string(path.empty() ? 0 : path.size() - 1);
  return page.Finish({{"#1f77b4", "L(t) over the first " + events + " events"},
                      {"#777777", "stationary E[L] = " + Label(stationary)}});
}

}  // namespace queuesim
