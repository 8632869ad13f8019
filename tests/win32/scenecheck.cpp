// scenecheck: a test helper that finds the saver's scene in a screenshot (a
// binary PPM) and reports what it shows. The frame is found from its three long
// horizontal lines in the episode's warm fore colour (red 255, green 200..254,
// blue 100..199): the time axis at scene y 291 and the lines at y 191 and 121,
// each running from x 30 to x 700 (671 pixels at 96 DPI, `scale` times as many
// at a higher one). It prints
//   scene <origin x> <origin y> axis <length> yaxis <length> cyan <pixels in the graph area>
//   widths <time axis> <line y 191> <line y 121> <axis x 29>
// the widths in device pixels (rows of the horizontal lines, columns of the
// vertical one, each counted where the line is warm over nine tenths of its
// length), and exits 0 when a frame was found, 1 when not, 2 when the file is
// unreadable.
//
//   scenecheck <file.ppm> [scale]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  [[nodiscard]] const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
  }
};

bool ReadPpm(const char* path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> image.width >> image.height >> maxval;
  if (!in || magic != "P6" || maxval != 255 || image.width <= 0 || image.height <= 0) return false;
  in.get();
  image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return static_cast<std::size_t>(in.gcount()) == image.rgb.size();
}

bool Warm(const unsigned char* p) { return p[0] == 255 && p[1] >= 200 && p[1] <= 254 && p[2] >= 100 && p[2] <= 199; }
bool Cyan(const unsigned char* p) { return p[0] == 0 && p[1] == 255 && p[2] == 255; }

struct Run {
  int x;
  int y;
  int length;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: scenecheck <file.ppm> [scale]\n", stderr);
    return 2;
  }
  const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
  Image image;
  if (!ReadPpm(argv[1], image)) {
    std::fprintf(stderr, "scenecheck: cannot read %s as a binary PPM\n", argv[1]);
    return 2;
  }
  // Horizontal warm runs long enough to be one of the frame's lines.
  const int minimum = static_cast<int>(600 * scale);
  std::vector<Run> runs;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width;) {
      int end = x;
      while (end < image.width && Warm(image.At(end, y))) ++end;
      if (end - x >= minimum) runs.push_back(Run{x, y, end - x});
      x = end + 1;
    }
  }
  // The axis is a run with two more lines above it at the spacing of the lines at
  // scene y 191 and 121, over the same span; the graph's vertical steps may cross
  // those two, so they need only be mostly warm.
  auto Px = [scale](int v) { return static_cast<int>(v * scale); };
  auto WarmIn = [&image](int y, int x, int length) {
    int n = 0;
    for (int i = 0; y >= 0 && y < image.height && i < length && x + i < image.width; ++i)
      n += Warm(image.At(x + i, y)) ? 1 : 0;
    return n;
  };
  for (const Run& axis : runs) {
    const int need = axis.length * 9 / 10;
    if (WarmIn(axis.y - Px(100), axis.x, axis.length) < need) continue;
    if (WarmIn(axis.y - Px(170), axis.x, axis.length) < need) continue;
    const int originX = axis.x - Px(30), originY = axis.y - Px(291);
    // The axis of the number in system: scene x 29, from y 120 to 290. At a
    // fractional scale its device column may lie one off the estimate.
    int yaxis = 0, yaxisWidth = 0;
    for (int ax = originX + Px(29) - 2; ax <= originX + Px(29) + 2; ++ax) {
      int warm = 0;
      for (int y = originY + Px(120); ax >= 0 && ax < image.width && y <= originY + Px(291) && y < image.height; ++y) {
        if (y >= 0 && Warm(image.At(ax, y))) ++warm;
      }
      yaxis = std::max(yaxis, warm);
      yaxisWidth += warm * 10 >= Px(170) * 9 ? 1 : 0;
    }
    // Each long line's rows: those near its estimate warm over nine tenths of the axis's span.
    const auto rows = [&](int estimate) {
      int n = 0;
      for (int y = estimate - 2; y <= estimate + 3; ++y) n += WarmIn(y, axis.x, axis.length) >= need ? 1 : 0;
      return n;
    };
    // Cyan in the graph's area: x from 30 (the graph may run past 730), y 120..290.
    int cyan = 0;
    for (int y = std::max(originY + Px(119), 0); y <= originY + Px(291) && y < image.height; ++y) {
      for (int x = std::max(originX + Px(29), 0); x < image.width; ++x) {
        if (Cyan(image.At(x, y))) ++cyan;
      }
    }
    std::printf("scene %d %d axis %d yaxis %d cyan %d\n", originX, originY, axis.length, yaxis, cyan);
    std::printf("widths %d %d %d %d\n", rows(axis.y), rows(axis.y - Px(100)), rows(axis.y - Px(170)), yaxisWidth);
    return 0;
  }
  std::printf("no frame: %zu long warm runs\n", runs.size());
  return 1;
}
