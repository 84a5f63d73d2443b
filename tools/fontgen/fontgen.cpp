// fontgen.cpp - novti-fontgen: rasterises the application's three fonts
// (13, 14 and 19) from an outline face with FreeType and writes them as C++
// tables (osd/resources/font13.cpp, font14.cpp, font19.cpp).
//
// Usage: novti-fontgen FACE OUTDIR [--from TEXT] [--preview DIR]
//   FACE     an outline font file FreeType reads (TTF, OTF, WOFF)
//   OUTDIR   where font13.cpp, font14.cpp and font19.cpp are written
//   --from   where FACE came from; named in the first line of each file
//   --preview also writes fontNN.pgm sheets (white on dark grey) into DIR
//
// Every font has 191 glyphs, ISO 8859-1 0x20..0x7E and 0xA0..0xFF, 8-bit
// coverage, one cell height for all glyphs and the cell width as advance.
// The shape of each font is fixed by the table kFonts below: the cell
// height, the allowed cell widths, the pixel size, a horizontal condensing
// factor (it brings the average advance close to the widths the screens
// were laid out for) and the width of the blank, which sets the word
// spacing (the word wrap of the info window counts on 5 px in font 14).
// Glyphs wider than the widest allowed cell are rendered narrower (scaled,
// not cut); ink that leans out of its cell is moved into it. A glyph whose ink does
// not fit the cell height is an error: the pixel size is then too large.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <getopt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct FontShape {
  const char *name;  // "13", "14", "19"
  int height;        // cell height in pixels
  int minWidth;      // narrowest cell
  int maxWidth;      // widest cell
  double pixels;     // em size in pixels (vertical)
  double condense;   // horizontal scale of the whole face
  int spaceWidth;    // width of the blank (0: from the face)
  double gamma;      // coverage curve: c' = 255 * (c / 255)^(1 / gamma)
};

constexpr FontShape kFonts[] = {
    {"13", 21, 2, 15, 17.0, 0.92, 4, 1.25},
    {"14", 24, 2, 17, 19.0, 0.92, 5, 1.25},
    {"19", 32, 3, 22, 24.5, 0.94, 6, 1.2},
};

constexpr int kGlyphCount = 191;

struct Glyph {
  int code = 0;  // ISO 8859-1 byte
  int width = 0;
  std::vector<uint8_t> cells;  // width x height coverage bytes
};

// The byte of glyph index g.
int CodeOf(int g) {
  return g < 95 ? 0x20 + g : 0xA0 + (g - 95);
}

// The character FreeType is asked for: ISO 8859-1 is the first 256 code
// points. The soft hyphen has no glyph of its own in most faces; it is
// drawn as the hyphen, as ISO 8859-1 terminals show it.
FT_ULong CharOf(int code) {
  return code == 0xAD ? 0x2D : (FT_ULong)code;
}

struct Rendered {
  int advance = 0;  // rounded advance in pixels
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> ink;  // width x rows
};

// Loads and renders one character with light hinting and an extra
// horizontal scale; false when FreeType fails.
bool Render(FT_Face face, FT_ULong ch, double xscale, Rendered *out) {
  FT_Matrix m;
  m.xx = (FT_Fixed)std::lround(xscale * 65536.0);
  m.xy = 0;
  m.yx = 0;
  m.yy = 0x10000;
  FT_Set_Transform(face, &m, nullptr);
  FT_UInt index = FT_Get_Char_Index(face, ch);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0) return false;
  // The advance comes from the unhinted outline so that spacing stays even;
  // light hinting only moves edges vertically.
  double advance = face->glyph->linearHoriAdvance / 65536.0 * xscale;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT) != 0) return false;
  const FT_Bitmap &bm = face->glyph->bitmap;
  out->advance = (int)std::lround(advance);
  out->left = face->glyph->bitmap_left;
  out->top = face->glyph->bitmap_top;
  out->width = (int)bm.width;
  out->rows = (int)bm.rows;
  out->ink.assign((size_t)out->width * out->rows, 0);
  for (int r = 0; r < out->rows; r++)
    for (int c = 0; c < out->width; c++)
      out->ink[(size_t)r * out->width + c] = bm.buffer[r * bm.pitch + c];
  return true;
}

// Renders all glyphs of one font into cells; prints the problem and returns
// false when a glyph cannot be made to fit.
bool BuildFont(FT_Face face, const FontShape &shape, std::vector<Glyph> *glyphs) {
  FT_Set_Char_Size(face, (FT_F26Dot6)std::lround(shape.pixels * shape.condense * 64),
                   (FT_F26Dot6)std::lround(shape.pixels * 64), 72, 72);
  std::vector<Rendered> all(kGlyphCount);
  std::vector<double> scale(kGlyphCount, 1.0);
  int maxTop = -1000, minBottom = 1000;
  for (int g = 0; g < kGlyphCount; g++) {
    int code = CodeOf(g);
    Rendered r;
    if (!Render(face, CharOf(code), 1.0, &r)) {
      fprintf(stderr, "font %s: no glyph for 0x%02X\n", shape.name, code);
      return false;
    }
    // Too wide: narrow the outline until both advance and ink fit.
    double s = 1.0;
    while (r.advance > shape.maxWidth || r.width > shape.maxWidth) {
      s *= 0.98;
      if (!Render(face, CharOf(code), s, &r)) return false;
    }
    scale[g] = s;
    all[g] = r;
    if (r.rows > 0) {
      maxTop = std::max(maxTop, r.top);
      minBottom = std::min(minBottom, r.top - r.rows);
    }
  }
  int span = maxTop - minBottom;
  if (span > shape.height) {
    fprintf(stderr, "font %s: ink spans %d rows, the cell has %d\n", shape.name, span,
            shape.height);
    return false;
  }
  // One baseline for the whole font: the tallest accent touches the top
  // row plus half the spare rows, the deepest descender stays inside.
  int baseline = maxTop + (shape.height - span) / 2;

  glyphs->assign(kGlyphCount, Glyph());
  uint8_t curve[256];
  for (int c = 0; c < 256; c++)
    curve[c] = (uint8_t)std::lround(255.0 * std::pow(c / 255.0, 1.0 / shape.gamma));
  for (int g = 0; g < kGlyphCount; g++) {
    const Rendered &r = all[g];
    Glyph &out = (*glyphs)[g];
    out.code = CodeOf(g);
    int width = std::clamp(r.advance, shape.minWidth, shape.maxWidth);
    if (out.code == 0x20 && shape.spaceWidth > 0) width = shape.spaceWidth;
    if (r.width > width) width = std::min(r.width, shape.maxWidth);
    out.width = width;
    out.cells.assign((size_t)width * shape.height, 0);
    // Narrow glyphs (i, l, punctuation) made wider than their advance are
    // centred; ink that leans out of the cell is moved in.
    int x0 = r.left;
    if (width > r.advance) x0 += (width - r.advance) / 2;
    x0 = std::clamp(x0, 0, std::max(0, width - r.width));
    int y0 = baseline - r.top;
    if (r.rows > 0 && (y0 < 0 || y0 + r.rows > shape.height)) {
      fprintf(stderr, "font %s: glyph 0x%02X does not fit the cell height\n", shape.name, out.code);
      return false;
    }
    for (int row = 0; row < r.rows; row++)
      for (int col = 0; col < r.width && x0 + col < width; col++)
        out.cells[(size_t)(y0 + row) * width + x0 + col] =
            curve[r.ink[(size_t)row * r.width + col]];
    if (scale[g] < 1.0)
      fprintf(stderr, "font %s: 0x%02X narrowed to %.0f%%\n", shape.name, out.code, scale[g] * 100);
  }
  return true;
}

// Writes one font as a C++ source file.
bool WriteFont(const std::string &path, const FontShape &shape, const std::vector<Glyph> &glyphs,
               const std::string &firstLine, long *total) {
  FILE *f = fopen(path.c_str(), "w");
  if (!f) {
    perror(path.c_str());
    return false;
  }
  std::string sym = std::string("Franklin_Gothic_Medium_") + shape.name;
  fprintf(f, "%s\n", firstLine.c_str());
  fprintf(f,
          "// font%s.cpp - the %s-px font of the screens: 191 glyphs (ISO 8859-1 0x20..0x7E,\n"
          "// 0xA0..0xFF), cells %d px high, 8-bit coverage, one comment per glyph followed by\n"
          "// its rows. Rasterised from Libre Franklin Medium (SIL Open Font License, see\n"
          "// LICENSE-LibreFranklin.txt beside this file).\n",
          shape.name, shape.name, shape.height);
  fprintf(f, "#include \"osd/resources/resources.h\"\n\n");
  fprintf(f, "extern \"C\" const uint8_t %s_Bitmap[] = {\n", sym.c_str());
  long offset = 0;
  std::vector<long> offsets;
  for (const Glyph &g : glyphs) {
    offsets.push_back(offset);
    if (g.code >= 0x21 && g.code <= 0x7E && g.code != '\\' && g.code != '*' && g.code != '/')
      fprintf(f, "    // 0x%02X '%c', %d px\n", g.code, g.code, g.width);
    else
      fprintf(f, "    // 0x%02X, %d px\n", g.code, g.width);
    for (int row = 0; row < shape.height; row++) {
      fprintf(f, "    ");
      for (int col = 0; col < g.width; col++)
        fprintf(f, "%d,", g.cells[(size_t)row * g.width + col]);
      fprintf(f, "\n");
    }
    offset += (long)g.width * shape.height;
  }
  fprintf(f, "};\n\n");
  fprintf(f, "static const FM_GlyphInfo %s_Glyphs[FM_GLYPH_COUNT] = {\n", sym.c_str());
  for (size_t i = 0; i < glyphs.size(); i++)
    fprintf(f, "    {%d, %ld},%s", glyphs[i].width, offsets[i], i % 6 == 5 ? "\n" : "");
  fprintf(f, "\n};\n\n");
  fprintf(f,
          "extern \"C\" const FM_Font %s_FontData = {\"%s\", %d, FM_GLYPH_COUNT, %s_Glyphs,\n"
          "                                                %s_Bitmap};\n",
          sym.c_str(), shape.name, shape.height, sym.c_str(), sym.c_str());
  fclose(f);
  *total = offset;
  return true;
}

// Writes a preview sheet: every glyph on a dark grey ground, 16 a row.
bool WritePreview(const std::string &path, const FontShape &shape,
                  const std::vector<Glyph> &glyphs) {
  const char *samples[] = {"Lese RSS-Feeds - bitte warten! \xC4\xD6\xDC\xE4\xF6\xFC\xDF f\xFCr",
                           "Read RSS-Feeds - please wait! Intervall f\xFCr Suche 12/45",
                           "\xC0\xC1\xC2\xC3\xC5\xC6\xC7 \xC8\xC9 gjpqy \xE7\xE0\xE9 WMW \xAB\xBB"};
  int gap = 4;
  int rowsOfGlyphs = (kGlyphCount + 15) / 16;
  int width = 16 * (shape.maxWidth + gap) + gap;
  for (const char *s : samples) {
    int w = gap;
    for (const char *p = s; *p; p++) {
      int b = (uint8_t)*p;
      int g = b < 0x7F ? b - 0x20 : b - 0xA0 + 95;
      w += glyphs[g].width;
    }
    width = std::max(width, w + gap);
  }
  int lineHeight = shape.height + gap;
  int height = (rowsOfGlyphs + 3) * lineHeight + gap;
  std::vector<uint8_t> px((size_t)width * height, 40);
  auto put = [&](int x, int y, const Glyph &g, bool frame) {
    for (int r = 0; r < shape.height; r++)
      for (int c = 0; c < g.width; c++) {
        int v = g.cells[(size_t)r * g.width + c];
        int base = frame ? 64 : 40;
        px[(size_t)(y + r) * width + x + c] = (uint8_t)(base + (255 - base) * v / 255);
      }
  };
  for (int g = 0; g < kGlyphCount; g++)
    put(gap + (g % 16) * (shape.maxWidth + gap), gap + (g / 16) * lineHeight, glyphs[g], true);
  for (int i = 0; i < 3; i++) {
    int x = gap;
    for (const char *p = samples[i]; *p; p++) {
      int b = (uint8_t)*p;
      const Glyph &g = glyphs[b < 0x7F ? b - 0x20 : b - 0xA0 + 95];
      put(x, gap + (rowsOfGlyphs + i) * lineHeight, g, false);
      x += g.width;
    }
  }
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fprintf(f, "P5\n%d %d\n255\n", width, height);
  fwrite(px.data(), 1, px.size(), f);
  fclose(f);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::string face, outdir, from, preview;
  static const option kOptions[] = {
      {"from", required_argument, nullptr, 'f'},
      {"preview", required_argument, nullptr, 'p'},
      {nullptr, 0, nullptr, 0},
  };
  bool wrong = false;
  for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    if (c == 'f')
      from = optarg;
    else if (c == 'p')
      preview = optarg;
    else
      wrong = true;
  }
  if (wrong || optind + 2 != argc) {
    fprintf(stderr, "usage: novti-fontgen FACE OUTDIR [--from TEXT] [--preview DIR]\n");
    return 2;
  }
  face = argv[optind];
  outdir = argv[optind + 1];
  FT_Library lib;
  FT_Face ft;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, face.c_str(), 0, &ft) != 0) {
    fprintf(stderr, "novti-fontgen: cannot open %s\n", face.c_str());
    return 1;
  }
  std::string base = face.substr(face.find_last_of('/') + 1);
  std::string firstLine = "// Generated by tools/fontgen/generate.sh: novti-fontgen " + base +
                          " osd/resources" + (from.empty() ? "" : " (" + from + ")") +
                          "; do not edit.";
  for (const FontShape &shape : kFonts) {
    std::vector<Glyph> glyphs;
    if (!BuildFont(ft, shape, &glyphs)) return 1;
    long total = 0;
    std::string path = outdir + "/font" + shape.name + ".cpp";
    if (!WriteFont(path, shape, glyphs, firstLine, &total)) return 1;
    int minW = 1000, maxW = 0;
    for (const Glyph &g : glyphs) minW = std::min(minW, g.width), maxW = std::max(maxW, g.width);
    printf("font %s: cell %d px, widths %d..%d, blank %d, bitmap %ld bytes -> %s\n", shape.name,
           shape.height, minW, maxW, glyphs[0].width, total, path.c_str());
    if (!preview.empty() && !WritePreview(preview + "/font" + shape.name + ".pgm", shape, glyphs))
      return 1;
  }
  FT_Done_Face(ft);
  FT_Done_FreeType(lib);
  return 0;
}
