/*
 * references.cpp - the decoding of references in the cleaning: numeric
 * ones (decimal and hexadecimal) and the named ones of refnames become
 * their character through the conversion of the feed path (CodeToISO);
 * a reference whose decoding could complete another with the text around
 * it makes the pass run again. An unknown name, or a text that is no
 * reference, stays as it is.
 */
#include <string.h>

#include "feeds/clean.h"
#include "feeds/feeds.h"

/* [SECTION] Names */

/* The longest name of a reference, "thinsp" and its kin. */
#define MAXREFNAME 6

/* The names of the references that are decoded: the HTML names of ISO
 * 8859-1 (160 to 255), the five of XML and the typographic ones, sorted by
 * name (in byte order) for a binary search. The names are held in the
 * table itself, so that it needs no pointer of its own. */
static const struct {
  char name[MAXREFNAME + 1];
  uint32_t code;
} refnames[] = {
    {"AElig", 198},     {"Aacute", 193},   {"Acirc", 194},     {"Agrave", 192},   {"Aring", 197},
    {"Atilde", 195},    {"Auml", 196},     {"Ccedil", 199},    {"ETH", 208},      {"Eacute", 201},
    {"Ecirc", 202},     {"Egrave", 200},   {"Euml", 203},      {"Iacute", 205},   {"Icirc", 206},
    {"Igrave", 204},    {"Iuml", 207},     {"Ntilde", 209},    {"Oacute", 211},   {"Ocirc", 212},
    {"Ograve", 210},    {"Oslash", 216},   {"Otilde", 213},    {"Ouml", 214},     {"THORN", 222},
    {"Uacute", 218},    {"Ucirc", 219},    {"Ugrave", 217},    {"Uuml", 220},     {"Yacute", 221},
    {"aacute", 225},    {"acirc", 226},    {"acute", 180},     {"aelig", 230},    {"agrave", 224},
    {"amp", '&'},       {"apos", '\''},    {"aring", 229},     {"atilde", 227},   {"auml", 228},
    {"bdquo", 0x201E},  {"brvbar", 166},   {"bull", 0x2022},   {"ccedil", 231},   {"cedil", 184},
    {"cent", 162},      {"copy", 169},     {"curren", 164},    {"deg", 176},      {"divide", 247},
    {"eacute", 233},    {"ecirc", 234},    {"egrave", 232},    {"emsp", 0x2003},  {"ensp", 0x2002},
    {"eth", 240},       {"euml", 235},     {"euro", 0x20AC},   {"frac12", 189},   {"frac14", 188},
    {"frac34", 190},    {"gt", '>'},       {"hellip", 0x2026}, {"iacute", 237},   {"icirc", 238},
    {"iexcl", 161},     {"igrave", 236},   {"iquest", 191},    {"iuml", 239},     {"laquo", 171},
    {"ldquo", 0x201C},  {"lsquo", 0x2018}, {"lt", '<'},        {"macr", 175},     {"mdash", 0x2014},
    {"micro", 181},     {"middot", 183},   {"minus", 0x2212},  {"nbsp", 160},     {"ndash", 0x2013},
    {"not", 172},       {"ntilde", 241},   {"oacute", 243},    {"ocirc", 244},    {"ograve", 242},
    {"ordf", 170},      {"ordm", 186},     {"oslash", 248},    {"otilde", 245},   {"ouml", 246},
    {"para", 182},      {"plusmn", 177},   {"pound", 163},     {"quot", '"'},     {"raquo", 187},
    {"rdquo", 0x201D},  {"reg", 174},      {"rsquo", 0x2019},  {"sbquo", 0x201A}, {"sect", 167},
    {"shy", 173},       {"sup1", 185},     {"sup2", 178},      {"sup3", 179},     {"szlig", 223},
    {"thinsp", 0x2009}, {"thorn", 254},    {"times", 215},     {"uacute", 250},   {"ucirc", 251},
    {"ugrave", 249},    {"uml", 168},      {"uuml", 252},      {"yacute", 253},   {"yen", 165},
    {"yuml", 255},
};

/* A code point above every one that exists: what too many digits read as. */
#define NOCODE 0x110000u

/* [SECTION] Static functions */

/* LowerByte - the ISO 8859-1 byte is a lower-case letter. */
static int LowerByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || c == 0xB5 || (c >= 0xDF && c != 0xF7);
}

/* Closing - the punctuation before which a blank goes with a removed
 * character. */
static int Closing(char c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' ||
         c == ']' || c == '}';
}

/* HexValue - the value of a hexadecimal digit, or -1. */
static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* NameCode - the code point of the reference name of n characters at s,
 * or NOCODE when refnames does not hold it. */
static uint32_t NameCode(const char *s, size_t n) {
  size_t lo = 0, hi = sizeof refnames / sizeof refnames[0];
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const char *name = refnames[mid].name;
    int cmp = strncmp(name, s, n);
    if (cmp == 0 && name[n] != 0) cmp = 1; /* a longer name sorts after */
    if (cmp == 0) return refnames[mid].code;
    if (cmp < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return NOCODE;
}

/* ReferenceAt - when the "&" at s starts a reference, its length, and in
 * *code the character it stands for; 0 when it starts none and stays as
 * text.
 * Digits: decimal after "&#", hexadecimal after "&#x" or "&#X", as many as
 * there are (leading zeros change nothing; a value past every code point
 * reads as NOCODE). The zero byte ends every test, so s is never read
 * past its end. */
static size_t ReferenceAt(const char *s, uint32_t *code) {
  size_t k;
  *code = 0;
  if (s[1] == '#') {
    int hex = s[2] == 'x' || s[2] == 'X';
    int base = hex ? 16 : 10;
    k = hex ? 3 : 2;
    size_t first = k;
    for (int d; (d = hex ? HexValue(s[k]) : (s[k] >= '0' && s[k] <= '9' ? s[k] - '0' : -1)) >= 0;
         k++) {
      *code = *code >= NOCODE ? NOCODE : *code * (uint32_t)base + (uint32_t)d;
    }
    if (k == first || s[k] != ';') return 0;
    if (*code > NOCODE) *code = NOCODE;
  } else {
    for (k = 1;
         k <= MAXREFNAME + 1 && ((s[k] >= 'a' && s[k] <= 'z') || (s[k] >= 'A' && s[k] <= 'Z') ||
                                 (s[k] >= '0' && s[k] <= '9'));
         k++) {
    }
    if (k == 1 || k > MAXREFNAME + 1 || s[k] != ';') return 0;
    *code = NameCode(s + 1, k - 1);
    if (*code == NOCODE) return 0; /* an unknown name stays as text */
  }
  return k + 1;
}

/* RefChar - a character that can stand between "&" and ";" of a reference. */
static int RefChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#' ||
         c == ';';
}

/* MayJoin - whether the text written up to wr, which ends in what a
 * reference stood for (from `from` on), can be part of a reference now:
 * it holds an "&", or an "&" stands before it with only characters of a
 * reference between. A long run of such characters counts as a may. */
static int MayJoin(const char *work, size_t from, size_t wr) {
  if (memchr(work + from, '&', wr - from) != 0) return 1;
  for (size_t p = wr, seen = 0; p > 0; p--, seen++) {
    char c = work[p - 1];
    if (c == '&') return 1;
    if (!RefChar(c)) return 0;
    if (seen > 16) return 1;
  }
  return 0;
}

/* DecodePass - one pass from left to right that decodes every reference
 * it meets; 1 when what it wrote may hold a reference that it made. Each
 * character goes through the conversion of the feed path, the character
 * after the reference in view: a converted letter counts by its case, the
 * "&" of another reference as not lower case. */
static int DecodePass(char *work, char *copy, size_t len, size_t *newlen) {
  memcpy(copy, work, len + 1);
  size_t wr = 0;
  int again = 0;
  char text[5];
  for (size_t j = 0; j < len;) {
    j = CopyRun(copy, j, len, '&', work, &wr);
    if (j >= len) break;
    uint32_t code;
    size_t n = ReferenceAt(copy + j, &code);
    if (n == 0) {
      work[wr++] = copy[j++];
      continue;
    }
    char after = copy[j + n];
    uint32_t length = CodeToISO(code, after != '&' && LowerByte((unsigned char)after), text);
    /* A blank before punctuation goes with a character that is removed,
     * unless it is the blank of a line break or the two would make a
     * reference ("&amp ;"). */
    if (length == 0 && wr > 0 && work[wr - 1] == ' ' && Closing(after) &&
        !(wr > 1 && work[wr - 2] == '\n') && !(after == ';' && MayJoin(work, wr - 1, wr - 1))) {
      wr--;
    }
    size_t from = wr;
    memcpy(work + wr, text, length);
    wr += length;
    j += n;
    if (!again) again = MayJoin(work, from, wr);
  }
  work[wr] = 0;
  *newlen = wr;
  return again;
}

/* [SECTION] Global functions */

/* DecodeReferences - decodes every reference. What a reference stands for
 * can complete another with the text around it (a decoded "&" before
 * "#39;", "&#3" before a decoded "9"): then the pass runs again, until
 * none could have made one. Each decoding makes the text at least three
 * characters shorter, so the passes end, and no output is longer than
 * its reference. */
void DecodeReferences(char *work, char *copy) {
  size_t len = strlen(work);
  while (memchr(work, '&', len) != 0 && DecodePass(work, copy, len, &len)) {
  }
}
