#include "platform/freetype/FreeTypeGlyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qs {

struct FreeTypeGlyphs::Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Library() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

namespace {

// The sub-pixel offsets a glyph of a run of text is kept at: quarter pixels.
constexpr int kGlyphOffsets = 4;

// FreeType's 26.6 fixed point and 16.16 values in pixels.
double Px(FT_Pos v) { return static_cast<double>(v) / 64.0; }
double Px16(FT_Fixed v) { return static_cast<double>(v) / 65536.0; }

// The code points of a UTF-8 run; a malformed byte stands for itself.
std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    if (length == 1 || i + static_cast<std::size_t>(length) > utf8.size()) {
      out.push_back(lead);
      ++i;
      continue;
    }
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// The file of the desktop's default sans-serif typeface, preferring one that has
// every letter the scene prints.
std::string DefaultSansFile() {
  if (FcInit() == FcFalse) throw std::runtime_error("fontconfig could not be initialised");
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcCharSet* needed = FcCharSetCreate();
  for (char32_t c = 'A'; c <= 'Z'; ++c) FcCharSetAddChar(needed, c);
  for (char32_t c : {U'0', U'9', U'=', U'[', U']', U'λ', U'μ', U'*'}) FcCharSetAddChar(needed, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, needed);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcCharSetDestroy(needed);
  FcPatternDestroy(pattern);
  if (file.empty()) throw std::runtime_error("no sans-serif typeface is installed");
  return file;
}

}  // namespace

// The library is touched by the opening alone until Ready has seen it end.
FreeTypeGlyphs::FreeTypeGlyphs() : ft_(std::make_unique<Library>()) {
  try {
    opening_ = std::async(std::launch::async, [this] { return Open(DefaultSansFile()); });
  } catch (const std::system_error&) {
    // No thread to be had (too little memory for its stack): found here, as the
    // caller waits.
    file_ = Open(DefaultSansFile());
  }
}

FreeTypeGlyphs::FreeTypeGlyphs(const std::string& fontFile) : ft_(std::make_unique<Library>()) {
  file_ = Open(fontFile);
}

FreeTypeGlyphs::~FreeTypeGlyphs() = default;

std::string FreeTypeGlyphs::Open(const std::string& fontFile) {
  if (FT_Init_FreeType(&ft_->library) != 0) throw std::runtime_error("FreeType could not be initialised");
  if (FT_New_Face(ft_->library, fontFile.c_str(), 0, &ft_->face) != 0 || FT_IS_SCALABLE(ft_->face) == 0)
    throw std::runtime_error("cannot read the typeface " + fontFile);
  return fontFile;
}

void FreeTypeGlyphs::Ready() const {
  if (opening_.valid()) {
    try {
      file_ = opening_.get();
    } catch (...) {
      failed_ = std::current_exception();
    }
  }
  if (failed_) std::rethrow_exception(failed_);
}

const FreeTypeGlyphs::Scale& FreeTypeGlyphs::ScaleOf(int points, int dpi) {
  const auto key = std::make_pair(points, dpi);
  if (const auto found = scales_.find(key); found != scales_.end()) return found->second;

  FT_Face face = ft_->face;
  FT_Set_Transform(face, nullptr, nullptr);
  // The capitals' extent at an em of size 26.6 units, unhinted.
  struct Extent {
    double top = 0, bottom = 0, left = 0;
  };
  const auto capitals = [face](FT_F26Dot6 size) {
    FT_Set_Char_Size(face, 0, size, 72, 72);
    Extent e;
    bool any = false;
    for (char32_t c = 'A'; c <= 'Z'; ++c) {
      const FT_UInt index = FT_Get_Char_Index(face, c);
      if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
      if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
      FT_BBox box;
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      e.top = any ? std::max(e.top, Px(box.yMax)) : Px(box.yMax);
      e.bottom = any ? std::min(e.bottom, Px(box.yMin)) : Px(box.yMin);
      e.left = any ? std::min(e.left, Px(box.xMin)) : Px(box.xMin);
      any = true;
    }
    if (!any) {
      const double em = Px(size);
      e.top = em * face->ascender / face->units_per_EM;
      e.bottom = em * face->descender / face->units_per_EM;
    }
    return e;
  };
  const double nominal = points * dpi / 72.0;
  const Extent atNominal = capitals(static_cast<FT_F26Dot6>(std::lround(nominal * 64)));
  // The rows of a cell and its erase box: the cell plus one row.
  const double rows = TextCellAt(points, dpi).EndRow;
  const double height = atNominal.top - atNominal.bottom;
  const double fit = height > rows ? rows / height * 0.999 : 1.0;
  // The size actually set is whole 26.6 units, so the extent is measured again at
  // it: the capitals' top then lies exactly where the placement puts it.
  const auto size = static_cast<FT_F26Dot6>(std::floor(nominal * fit * 64));
  const Extent e = capitals(size);
  const Scale scale{Px(size), e.top, std::min(0.0, e.left)};
  return scales_.emplace(key, scale).first->second;
}

void FreeTypeGlyphs::Render(std::string_view utf8, int points, int dpi, Coverage& out) {
  Ready();
  out = Coverage{};
  const std::vector<char32_t> text = CodePoints(utf8);
  if (text.empty()) return;
  const Scale& scale = ScaleOf(points, dpi);
  FT_Face face = ft_->face;
  FT_Set_Transform(face, nullptr, nullptr);
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(scale.emPx * 64)), 72, 72);  // exact: whole units

  // Ink starts on the column after the text position's (at any scale, whichever
  // device column that falls on) and the capitals' top on its row.
  const CellPixels cell = TextCellAt(points, dpi);
  const int gap = cell.FirstColumn;
  const int baseline = static_cast<int>(std::ceil(scale.capTopPx));
  const double lift = baseline - scale.capTopPx;

  double pen = gap - scale.inkLeftPx;
  double narrow = 1.0;
  if (text.size() == 1) {
    // One glyph fits its cell: narrowed when wider, centred either way.
    const FT_UInt index = FT_Get_Char_Index(face, text[0]);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_BBox box;
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      const double inkLeft = Px(box.xMin), inkWidth = Px(box.xMax - box.xMin);
      // Between the column after the text position's and the cell's last column,
      // which the first box of a walk-off clears beside a server's cell.
      const double room = cell.EndColumn - gap;
      if (inkWidth > room) narrow = room / inkWidth * 0.999;
      pen = gap + (room - inkWidth * narrow) / 2 - inkLeft * narrow;
    }
  }

  // The kept glyphs of the run, each with its top-left corner in device pixels
  // relative to the text position (the map's entries stay where they are).
  struct Placed {
    int left = 0;
    int top = 0;
    const Rendered* glyph = nullptr;
  };
  std::vector<Placed> placed;
  FT_UInt previous = 0;
  for (char32_t c : text) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern) == 0) pen += Px(kern.x);
    }
    previous = index;
    double whole = std::floor(pen);
    FT_Matrix matrix{static_cast<FT_Fixed>(std::lround(narrow * 0x10000)), 0, 0, 0x10000};
    // Rounded away from the cell's left edge and its top, so no rounding moves
    // ink over either: a glyph of a longer run to the next quarter pixel, so each
    // glyph is kept at no more than four offsets whatever the numbers before it;
    // a lone glyph (a letter centred in its cell, always at the same offset) to
    // the next 1/64, so that it keeps clear of the cell's last column too.
    const int step = text.size() == 1 ? 1 : 64 / kGlyphOffsets;
    auto offset = static_cast<FT_Pos>(std::ceil((pen - whole) * 64 / step) * step);
    if (offset >= 64) {
      whole += 1;
      offset = 0;
    }
    FT_Vector delta{offset, static_cast<FT_Pos>(std::floor(lift * 64))};
    const auto key = std::make_tuple(index, std::lround(scale.emPx * 64), static_cast<long>(matrix.xx),
                                     static_cast<long>(delta.x), static_cast<long>(delta.y));
    auto known = rendered_.find(key);
    if (known == rendered_.end()) {
      FT_Set_Transform(face, &matrix, &delta);
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0) {
        // Nothing to keep: the pen moves by whatever the slot holds, as ever.
        pen += Px16(face->glyph->linearHoriAdvance) * narrow;
        continue;
      }
      Rendered r;
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      r.advance = face->glyph->linearHoriAdvance;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0) {
        r.left = face->glyph->bitmap_left;
        r.top = face->glyph->bitmap_top;
        r.width = static_cast<int>(bitmap.width);
        r.height = static_cast<int>(bitmap.rows);
        r.alpha.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
        for (int y = 0; y < r.height; ++y) {
          const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
          std::copy(row, row + r.width, r.alpha.begin() + static_cast<std::ptrdiff_t>(y) * r.width);
        }
      }
      known = rendered_.emplace(key, std::move(r)).first;
    }
    const Rendered& r = known->second;
    if (r.width > 0) placed.push_back(Placed{static_cast<int>(whole) + r.left, baseline - r.top, &r});
    pen += Px16(r.advance) * narrow;
  }
  FT_Set_Transform(face, nullptr, nullptr);
  if (placed.empty()) return;

  int x0 = placed[0].left, y0 = placed[0].top;
  int x1 = x0 + placed[0].glyph->width, y1 = y0 + placed[0].glyph->height;
  for (const Placed& p : placed) {
    x0 = std::min(x0, p.left);
    y0 = std::min(y0, p.top);
    x1 = std::max(x1, p.left + p.glyph->width);
    y1 = std::max(y1, p.top + p.glyph->height);
  }
  out.Left = x0;
  out.Top = y0;
  out.Width = x1 - x0;
  out.Height = y1 - y0;
  out.Alpha.assign(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height), 0);
  for (const Placed& p : placed) {
    // Glyphs that meet keep the larger coverage of the two, row by row.
    const Rendered& g = *p.glyph;
    for (int y = 0; y < g.height; ++y) {
      std::uint8_t* to = out.Alpha.data() + static_cast<std::ptrdiff_t>(y + p.top - y0) * out.Width + (p.left - x0);
      const std::uint8_t* from = g.alpha.data() + static_cast<std::ptrdiff_t>(y) * g.width;
      for (int x = 0; x < g.width; ++x) to[x] = std::max(to[x], from[x]);
    }
  }
}

}  // namespace qs
