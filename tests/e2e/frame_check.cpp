// frame_check: finds the saver's scene on a screenshot (binary PPM, 8 or 16 bits)
// and checks its
// static frame.
//
//   frame_check shot.ppm [--cyan | --scaled | --cut DPI] [--coarse]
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
// in (0, 255, 255). With --scaled the scene is drawn smaller than 1:1 (a small
// window) and only its extent is checked; with --cut DPI it is drawn at that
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
// background: the edges of text, and lines that fall partly between device
// pixels. Its channels keep the warm colour's proportions (within rounding).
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

// The scene drawn at a scale below 1, where a thin line may fall between device
// pixels: its warm ink must span at least 85 % of the shot's width, and its fully
// covered warm pixels end before the right edge, so it is the whole scene made
// smaller, not a cut-off corner. Ink at partial coverage counts for the span:
// which lines keep a fully covered pixel depends on where between device pixels
// the scene's random origin falls, and in some episodes none does; the text is
// there in every one. The scene's last column may be partly covered and fall on
// the edge.
int CheckScaled(const Image& image) {
  int minX = image.Width(), maxX = -1, maxFull = -1, warm = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (WarmInk(image.At(x, y))) {
        ++warm;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        if (Warm(image.At(x, y))) maxFull = std::max(maxFull, x);
      }
  std::cout << "warm ink pixels " << warm << " in columns " << minX << ".." << maxX << " of " << image.Width()
            << ", fully covered up to column " << maxFull << "\n";
  const bool ok = warm > 200 && (maxX - minX + 1) * 20 >= image.Width() * 17 && maxFull < image.Width() - 1;
  std::cout << (ok ? "ok   " : "FAIL ") << "the scene spans most of the width and ends inside it\n";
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
    std::cerr << "usage: frame_check shot.ppm [--cyan | --scaled | --cut DPI] [--coarse]\n";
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
  if (scaled) return CheckScaled(image);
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
