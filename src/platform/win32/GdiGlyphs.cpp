#include "GdiGlyphs.h"

#include <algorithm>
#include <cstring>

#include "Dpi.h"
#include "Text.h"

namespace qs::win32 {

GdiGlyphs::GdiGlyphs() : faceName_(MessageFont(kBaseDpi).lfFaceName) {}

GdiGlyphs::~GdiGlyphs() {
  for (const Font& f : fonts_) DeleteObject(f.handle);
}

HFONT GdiGlyphs::MakeFont(int em) const {
  LOGFONTW face = MessageFont(kBaseDpi);
  // A negative height asks for the em size itself; a positive one would mean the cell height,
  // internal leading included.
  face.lfHeight = -em;
  face.lfWidth = 0;
  face.lfEscapement = face.lfOrientation = 0;
  face.lfItalic = face.lfUnderline = face.lfStrikeOut = FALSE;
  face.lfQuality = ANTIALIASED_QUALITY;  // grey levels: the coverage itself
  return CreateFontIndirectW(&face);
}

GdiGlyphs::Ink GdiGlyphs::Draw(HFONT font, const std::wstring& text) {
  HDC dc = scratch_.Dc();
  if (dc == nullptr && !scratch_.Create(64, 64)) return {};
  dc = scratch_.Dc();
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  // Room for overhanging ink on every side.
  const int slack = static_cast<int>(metrics.tmHeight) / 2;
  const int width = kPad + static_cast<int>(extent.cx) + slack + kPad;
  const int height = kPad + static_cast<int>(metrics.tmHeight) + slack;
  // The scratch only grows, each side keeping the larger of the old and needed size. Create
  // deletes the DC, so the font is taken out before it and selected into the new DC after it.
  if (width > scratch_.Width() || height > scratch_.Height()) {
    SelectObject(dc, old);
    if (!scratch_.Create(std::max(width, scratch_.Width()), std::max(height, scratch_.Height()))) return {};
    dc = scratch_.Dc();
    old = SelectObject(dc, font);
  }
  GdiFlush();
  // Only the area this run can use is blacked. Older ink may remain beyond it, which does no harm
  // because the scan below stops at the same width and height.
  for (int y = 0; y < height; ++y) {
    std::memset(scratch_.Bits() + static_cast<std::ptrdiff_t>(y) * scratch_.Width(), 0,
                static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0xFFFFFF);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  TextOutW(dc, kPad, kPad, text.c_str(), static_cast<int>(text.size()));
  // GDI may batch its drawing, so the text is certain to be in memory only after this.
  GdiFlush();
  SelectObject(dc, old);

  // The box starts inside out, left at width and right at 0, so a run without ink, such as a
  // space, still has left >= right at the end.
  Ink ink{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = scratch_.Bits() + static_cast<std::ptrdiff_t>(y) * scratch_.Width();
    for (int x = 0; x < width; ++x) {
      if ((row[x] & 0xFF00) == 0) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x + 1);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y + 1);
    }
  }
  if (ink.left >= ink.right) return {};
  return ink;
}

const GdiGlyphs::Font& GdiGlyphs::FontFor(int points, int dpi) {
  for (const Font& f : fonts_) {
    if (f.points == points && f.dpi == dpi) return f;
  }
  // The device pixels a letter may ink from its text position.
  const CellPixels cell = TextCellAt(kLetterPoints, dpi);
  int em = std::max(1, MulDiv(points, dpi, 72));
  for (;;) {
    HFONT font = MakeFont(em);
    std::vector<Ink> capitals;
    int capTop = 0;
    bool any = false;
    for (wchar_t c = L'A'; c <= L'Z'; ++c) {
      const Ink ink = Draw(font, std::wstring(1, c));
      if (ink.left >= ink.right) continue;
      capitals.push_back(ink);
      capTop = any ? std::min(capTop, ink.top - kPad) : ink.top - kPad;
      any = true;
    }
    bool fits = true;
    if (points == kLetterPoints) {
      for (const Ink& ink : capitals) {
        const int left = std::max(ink.left - kPad, cell.FirstColumn);
        const int top = ink.top - kPad - capTop;
        if (left + (ink.right - ink.left) > cell.EndColumn || top + (ink.bottom - ink.top) > cell.EndRow) fits = false;
      }
    }
    if (fits || em <= 1) {
      fonts_.push_back(Font{points, dpi, font, em, capTop});
      return fonts_.back();
    }
    DeleteObject(font);
    --em;
  }
}

int GdiGlyphs::EmPixels(int points, int dpi) { return FontFor(points, dpi).em; }

void GdiGlyphs::Render(std::string_view utf8, int points, int dpi, Coverage& out) {
  out = Coverage{};
  const Font& font = FontFor(points, dpi);
  const Ink ink = Draw(font.handle, Utf16Of(utf8));
  if (ink.left >= ink.right) return;
  const int reserve = points == kLetterPoints ? TextCellAt(points, dpi).FirstColumn : 0;
  out.Width = ink.right - ink.left;
  out.Height = ink.bottom - ink.top;
  out.Left = std::max(ink.left - kPad, reserve);
  out.Top = ink.top - kPad - font.capTop;
  out.Alpha.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height));
  for (int y = 0; y < out.Height; ++y) {
    const std::uint32_t* row = scratch_.Bits() + static_cast<std::ptrdiff_t>(ink.top + y) * scratch_.Width();
    for (int x = 0; x < out.Width; ++x) {
      out.Alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.Width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(row[ink.left + x] >> 8 & 0xFF);
    }
  }
}

}  // namespace qs::win32
