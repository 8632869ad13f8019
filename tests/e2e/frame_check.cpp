// frame_check: finds the saver's scene on a screenshot (binary PPM, 8 or 16 bits)
// and checks its
// static frame.
//
//   frame_check shot.ppm [--cyan | --scaled [--dpi D] | --cut DPI] [--coarse]
//
// The scene's origin is random, so it is found by its time axis: a row run of 671
// pixels (scene x 30 to 700) in a warm colour (R = 255, G 200..254, B 100..199),
// or fewer where the image's right edge cuts it (a scene at the right end of its
// place may lose its last column to the rounding of its fractional origin), with
// the first two time ticks below it. From there, in scene coordinates: the lines at y 191 and 121 over
// the same x range (the graph's cyan may cross them), the axis x 29 from y 120 to
// 290 with its 18 level ticks (x 22..29), the 7 time ticks (x 30 + 100 j, y
// 292..298), the cell edges x 582 (y 0..30 and 60..90), all in the axis's colour;
// text in the parameter line and the slot numbers; and with --cyan, graph pixels
// in (0, 255, 255). With --scaled the shot is a window the scene is fit in whole,
// smaller than 1:1 where it must be (at a desktop of D dpi, 96 unless given),
// and every line of its frame is checked at its scaled place, length and width;
// with --cut DPI it is drawn at that
// scale on a screen too small for it, and its frame's lines are checked. With
// --coarse the screen keeps fewer bits a channel than 8 (a 16-bit or 8-bit
// display): the warm range is widened by one step of 5 bits, since the screen
// shows the fore colour rounded to its bits; every other check is unchanged. Prints what it found; exits 0 when
// everything holds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

bool coarse = false;

bool Warm(Rgb c) {
  if (coarse) return c.r >= 247 && c.g >= 192 && c.b >= 92 && c.b <= 207;
  return c.r == 255 && c.g >= 200 && c.g <= 254 && c.b >= 100 && c.b <= 199;
}

// The warm colour at a quarter of full coverage or more, blended over the black
// background: the edges of text, and the half-strength bars that stand for text
// too small to read. Its channels keep the warm colour's proportions (within
// rounding).
bool WarmInk(Rgb c) {
  if (c.r < 64) return false;
  const double g = static_cast<double>(c.g) / c.r, b = static_cast<double>(c.b) / c.r;
  return g >= 200.0 / 255 - 0.03 && g <= 254.0 / 255 + 0.01 && b >= 100.0 / 255 - 0.03 && b <= 199.0 / 255 + 0.03;
}

class Image {
 public:
  bool Load(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    if (!(in >> magic) || magic != "P6") return false;
    if (!(SkipComments(in) >> width_) || !(SkipComments(in) >> height_) || !(SkipComments(in) >> max)) return false;
    if ((max != 255 && max != 65535) || width_ <= 0 || height_ <= 0) return false;
    in.get();
    const std::size_t samples = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3;
    const std::size_t bytes = max == 255 ? 1 : 2;  // 16-bit samples: big-endian, the high byte is the 8-bit value
    std::vector<unsigned char> raw(samples * bytes);
    if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()))) return false;
    data_.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) data_[i] = raw[i * bytes];
    return true;
  }
  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  [[nodiscard]] Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
    return Rgb{data_[i], data_[i + 1], data_[i + 2]};
  }

 private:
  static std::istream& SkipComments(std::istream& in) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string line;
      std::getline(in, line);
      in >> std::ws;
    }
    return in;
  }
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> data_;
};

class Check {
 public:
  Check(const Image& image, int ox, int oy) : image_(image), ox_(ox), oy_(oy), colour_(image.At(ox + 30, oy + 291)) {}

  [[nodiscard]] Rgb At(int x, int y) const { return image_.At(ox_ + x, oy_ + y); }
  // Whether the scene's point (x, y) is on the image.
  [[nodiscard]] bool OnImage(int x, int y) const {
    return ox_ + x >= 0 && oy_ + y >= 0 && ox_ + x < image_.Width() && oy_ + y < image_.Height();
  }
  [[nodiscard]] Rgb Colour() const { return colour_; }

  void Expect(bool ok, const std::string& what) {
    std::cout << (ok ? "ok   " : "FAIL ") << what << "\n";
    failures_ += ok ? 0 : 1;
  }
  [[nodiscard]] int Failures() const { return failures_; }

  // Every pixel of the scene's segment (x0, y0)-(x1, y1), axis-aligned, in the colour.
  [[nodiscard]] bool Segment(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (At(x, y) != colour_) return false;
    return true;
  }

 private:
  const Image& image_;
  int ox_, oy_;
  Rgb colour_;
  int failures_ = 0;
};

}  // namespace

// The pixel rule of the scene at a scale of dpi / 96 device pixels per logical
// pixel: logical pixel v starts at device floor(v * dpi / 96); a line is
// max(1, dpi / 96) device pixels wide from there, and along its length covers its
// logical pixels and at least its width from the first device pixel of its last.
struct Rule {
  int dpi;
  [[nodiscard]] int Device(int v) const {
    const long long p = static_cast<long long>(v) * dpi;
    return static_cast<int>(p >= 0 ? p / 96 : -((-p + 95) / 96));
  }
  [[nodiscard]] int Width() const { return std::max(1, dpi / 96); }
  [[nodiscard]] int AlongEnd(int b) const { return std::max(Device(b + 1), Device(b) + Width()); }
};

// One line of the frame in scene coordinates: horizontal at y = at from x from to
// x to, or vertical at x = at.
struct FrameLine {
  bool horizontal;
  int at, from, to;
};

std::vector<FrameLine> FrameLines() {
  std::vector<FrameLine> lines = {{true, 291, 30, 700},  {true, 121, 30, 700}, {true, 191, 30, 700},
                                  {false, 29, 120, 290}, {false, 582, 0, 30},  {false, 582, 60, 90}};
  for (int j = 0; j < 7; ++j) lines.push_back({false, 30 + 100 * j, 292, 298});
  for (int j = 0; j <= 17; ++j) lines.push_back({true, 290 - 10 * j, 22, 29});
  return lines;
}

// The scene fit whole in a window (the screenshot is the window): drawn at the
// largest whole dpi, at most the desktop's, at which its 731 x 320 logical
// pixels fit. Its origin is found by trying every logical origin the window
// leaves room for: at the right one every line of the frame (the three long
// lines, the level axis, the 7 time ticks, the 18 level ticks, the two cell
// edges) covers its device pixels by the rule above in the fore colour, but where
// the graph's cyan lies over it (at a small scale the graph's levels share rows
// with the frame's lines). The fore colour must be most of it, one colour, warm;
// the parameter line must hold ink.
int CheckScaled(const Image& image, int desktopDpi) {
  int dpi = std::max(desktopDpi, 1);
  while (dpi > 1 && (731LL * dpi > 96LL * image.Width() || 320LL * dpi > 96LL * image.Height())) --dpi;
  const Rule rule{dpi};
  const int roomX = image.Width() * 96 / dpi - 731 + 1, roomY = image.Height() * 96 / dpi - 320 + 1;
  std::cout << "window " << image.Width() << "x" << image.Height() << ": the scene at " << dpi << " dpi, lines "
            << rule.Width() << " device pixels wide, origins 0.." << roomX << " x 0.." << roomY << "\n";
  int found = 0;
  std::string best;
  for (int oy = 0; oy <= std::max(roomY, 0); ++oy) {
    for (int ox = 0; ox <= std::max(roomX, 0); ++ox) {
      const Rgb colour = image.At(rule.Device(ox + 30), rule.Device(oy + 121));
      if (!Warm(colour)) continue;
      long long fore = 0, cyan = 0, other = 0;
      for (const FrameLine& line : FrameLines()) {
        const int o = line.horizontal ? ox : oy, across = line.horizontal ? oy : ox;
        const int a = rule.Device(o + line.from), b = rule.AlongEnd(o + line.to);
        const int c = rule.Device(across + line.at);
        for (int d = a; d < b; ++d)
          for (int w = c; w < c + rule.Width(); ++w) {
            const Rgb p = line.horizontal ? image.At(d, w) : image.At(w, d);
            fore += p == colour;
            cyan += p == kCyan;
            other += !(p == colour) && !(p == kCyan);
          }
      }
      if (other > 0 || fore < 2 * cyan) continue;
      // Text of the parameter line at y 81..99, glyphs or the bars that stand for them.
      int ink = 0;
      for (int y = rule.Device(oy + 81); y < rule.Device(oy + 100); ++y)
        for (int x = rule.Device(ox); x < rule.Device(ox + 640); ++x) ink += WarmInk(image.At(x, y));
      if (ink == 0) continue;
      ++found;
      best = "origin " + std::to_string(ox) + " " + std::to_string(oy) + " colour " + std::to_string(colour.r) + "," +
             std::to_string(colour.g) + "," + std::to_string(colour.b) + ": frame pixels " + std::to_string(fore) +
             " in the fore colour, " + std::to_string(cyan) + " under the graph; parameter line ink " +
             std::to_string(ink);
    }
  }
  if (found > 0) std::cout << best << "\n";
  const bool ok = found > 0;
  std::cout << (ok ? "ok   " : "FAIL ")
            << "every line of the frame at its place and width at the window's scale, whole\n";
  return ok ? 0 : 1;
}

// The scene on a screen smaller than its place, drawn at the screen's own scale
// (dpi / 96 device pixels per logical pixel) and cut off at its edges: the three
// long lines of the graph's frame (levels 0, 10 and 17, scene y 291, 191 and 121)
// are found as the rows with at least 560 logical pixels of warm colour (at least
// 610 of the time axis's 671 are on a 640-pixel screen; the graph's cyan may
// cross the other two lines), and they lie 70 and 100 logical pixels apart, so
// the scene is not made smaller to fit; the time axis, 700 logical pixels from a
// negative origin at most 60 from the screen's left, runs to its right edge. The
// dpi is a whole multiple of 96; the screen is 640 logical pixels wide.
int CheckCut(const Image& image, int dpi) {
  const int scale = dpi / 96;
  const int minimum = 560 * scale;
  std::vector<int> rows;
  for (int y = 0; y < image.Height(); ++y) {
    int warm = 0;
    for (int x = 0; x < image.Width(); ++x) warm += Warm(image.At(x, y));
    if (warm >= minimum) rows.push_back(y);
  }
  std::cout << "rows with " << minimum << " warm pixels or more:";
  for (const int y : rows) std::cout << " " << y;
  std::cout << "\n";
  // A line at a scale above 1 is several rows thick: its rows count as one.
  std::vector<int> lines;
  for (const int y : rows) {
    if (lines.empty() || y > lines.back() + 1)
      lines.push_back(y);
    else
      lines.back() = y;
  }
  const bool ok = lines.size() == 3 && lines[2] - lines[1] == 100 * scale && lines[1] - lines[0] == 70 * scale &&
                  Warm(image.At(image.Width() - 1, lines[2]));
  std::cout << (ok ? "ok   " : "FAIL ")
            << "the frame's three lines at the screen's scale, 70 and 100 logical pixels apart, the time axis to the "
               "right edge\n";
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: frame_check shot.ppm [--cyan | --scaled [--dpi D] | --cut DPI] [--coarse]\n";
    return 2;
  }
  bool wantCyan = false, scaled = false;
  for (int i = 2; i < argc; ++i) {
    wantCyan = wantCyan || std::strcmp(argv[i], "--cyan") == 0;
    scaled = scaled || std::strcmp(argv[i], "--scaled") == 0;
    coarse = coarse || std::strcmp(argv[i], "--coarse") == 0;
  }
  Image image;
  if (!image.Load(argv[1])) {
    std::cerr << "frame_check: cannot read " << argv[1] << " as a binary PPM\n";
    return 2;
  }
  if (scaled) {
    int desktopDpi = 96;
    for (int i = 2; i + 1 < argc; ++i)
      if (std::strcmp(argv[i], "--dpi") == 0) desktopDpi = std::atoi(argv[i + 1]);
    return CheckScaled(image, desktopDpi);
  }
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--cut") == 0) return CheckCut(image, std::max(std::atoi(argv[i + 1]), 96));

  // The time axis: a run of one warm colour over scene x 30 to 700, whole or cut
  // by the right edge, with the time ticks at x 30 and 130 below its row. The
  // lines at y 121 and 191 have no ticks below; where the level axis (x 29) meets
  // them their runs start a column earlier, so at the edge they too are 671 long.
  int found = 0, ox = 0, oy = 0;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width();) {
      const Rgb c = image.At(x, y);
      int end = x + 1;
      while (end < image.Width() && image.At(end, y) == c) ++end;
      const int length = end - x;
      const bool span = length == 671 || (end == image.Width() && length >= 600 && length < 671);
      if (Warm(c) && span && image.At(x, y + 1) == c && image.At(x + 100, y + 1) == c) {
        ++found;
        ox = x - 30;
        oy = y - 291;
      }
      x = end;
    }
  }
  std::cout << "time axes found: " << found << "\n";
  if (found != 1) {
    std::cout << "FAIL not one time axis (a 671-pixel warm run with its ticks)\n";
    return 1;
  }
  Check check(image, ox, oy);
  const Rgb c = check.Colour();
  std::cout << "origin " << ox << " " << oy << " colour " << c.r << "," << c.g << "," << c.b << "\n";
  check.Expect(Warm(c), coarse ? "fore colour is warm, R near 255" : "fore colour is warm with R = 255");

  // The lines at 10 and 17 customers: the axis colour, crossed only by the graph,
  // as far as the image reaches.
  for (const int y : {191, 121}) {
    int warm = 0, other = 0;
    for (int x = 30; x <= 700 && check.OnImage(x, y); ++x) {
      const Rgb p = check.At(x, y);
      warm += p == c;
      other += !(p == c) && !(p == kCyan);
    }
    check.Expect(other == 0 && warm >= 600 && check.At(30, y) == c && !(check.At(701, y) == c),
                 "line at y " + std::to_string(y) + " from x 30 to 700 (" + std::to_string(warm) + " px)");
  }
  check.Expect(check.Segment(29, 120, 29, 290), "axis x 29 from y 120 to 290");

  int levelTicks = 0;
  bool ticksWhole = true;
  for (int y = 115; y <= 295; ++y) levelTicks += check.At(25, y) == c;
  for (int j = 0; j <= 17; ++j) ticksWhole = ticksWhole && check.Segment(22, 290 - 10 * j, 29, 290 - 10 * j);
  check.Expect(levelTicks == 18 && ticksWhole, "18 level ticks x 22..29 (" + std::to_string(levelTicks) + ")");

  int timeTicks = 0;
  bool timeWhole = true;
  for (int x = 20; x <= 740; ++x) timeTicks += check.At(x, 295) == c;
  for (int j = 0; j <= 6; ++j) timeWhole = timeWhole && check.Segment(30 + 100 * j, 292, 30 + 100 * j, 298);
  check.Expect(timeTicks == 7 && timeWhole, "7 time ticks y 292..298 (" + std::to_string(timeTicks) + ")");

  check.Expect(check.Segment(582, 0, 582, 30) && check.Segment(582, 60, 582, 90), "cell edges x 582");

  // Text: antialiased glyphs of the parameter line and of the slot numbers.
  auto inkIn = [&](int x0, int y0, int x1, int y1) {
    int lit = 0, blended = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const Rgb p = check.At(x, y);
        lit += !(p == kBlack);
        blended += !(p == kBlack) && !(p == c);
      }
    }
    return std::pair{lit, blended};
  };
  const auto [paramInk, paramBlend] = inkIn(1, 81, 640, 99);
  const auto [slotInk, slotBlend] = inkIn(190, 15, 520, 31);
  check.Expect(paramInk > 100 && paramBlend > 0, "parameter line letters (" + std::to_string(paramInk) + " px)");
  check.Expect(slotInk > 100 && slotBlend > 0, "slot numbers (" + std::to_string(slotInk) + " px)");

  int cyan = 0;
  for (int y = 120; y <= 290; ++y)
    for (int x = 30; x <= image.Width() - ox; ++x) cyan += check.At(x, y) == kCyan;
  std::cout << "cyan graph pixels: " << cyan << "\n";
  if (wantCyan) check.Expect(cyan > 0, "cyan graph pixels (0, 255, 255)");

  return check.Failures() == 0 ? 0 : 1;
}
