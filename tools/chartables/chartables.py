#!/usr/bin/python3
"""Generates the feed code's character tables: feeds/chartables.h and
feeds/chartables.cpp.

    /usr/bin/python3 tools/chartables/chartables.py feeds

Run with Debian 12's /usr/bin/python3 (Python 3.11, unicodedata 14.0.0): the
tables are its codecs and its Unicode data, so another Python may give other
bytes. What the tables hold:

- the encodings a feed may be read in, their labels (as browsers know them)
  and, for the single-byte ones, the characters of bytes 0x80 to 0xFF;
- the conversion into ISO 8859-1: what each character of the scripts the
  fonts can show becomes (rules.py), whether it is a lower-case letter, and
  the lower-case letters elsewhere;
- what composing a text (Unicode NFC) needs, as far as it can change what
  the conversion gives: the combining classes of the marks that go on Latin,
  Greek and Cyrillic letters, and the canonical decompositions and
  compositions of the letters whose composed form the conversion tells
  apart from their pieces.

Before it writes anything, the generator runs the conversion as the feed
code does it, with these tables, against Python's own NFC on every letter
followed by up to two marks (and a sample of three), and stops when one
differs.
"""
import os
import random
import sys
import unicodedata as ud

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rules  # noqa: E402

# [SECTION] Encodings

# Name, Python codec (None: not single-byte), labels. The labels of each
# encoding are those of the WHATWG Encoding Standard; "iso-8859-1" and its
# kin name windows-1252, "iso-8859-9" windows-1254, "iso-8859-11"
# windows-874, and ISO-8859-8-I is read as ISO-8859-8. Encodings that are
# not read are not listed: any other label is an encoding not read.
ENCODINGS = [
    ("UTF-8", None, ["unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8",
                     "x-unicode20utf8"]),
    ("UTF-16LE", None, ["csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff",
                        "utf-16", "utf-16le"]),
    ("UTF-16BE", None, ["unicodefffe", "utf-16be"]),
    ("IBM866", "cp866", ["866", "cp866", "csibm866", "ibm866"]),
    ("ISO-8859-2", "iso8859_2", ["csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2",
                                 "iso88592", "iso_8859-2", "iso_8859-2:1987", "l2", "latin2"]),
    ("ISO-8859-3", "iso8859_3", ["csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3",
                                 "iso88593", "iso_8859-3", "iso_8859-3:1988", "l3", "latin3"]),
    ("ISO-8859-4", "iso8859_4", ["csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4",
                                 "iso88594", "iso_8859-4", "iso_8859-4:1988", "l4", "latin4"]),
    ("ISO-8859-5", "iso8859_5", ["csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144",
                                 "iso8859-5", "iso88595", "iso_8859-5", "iso_8859-5:1988"]),
    ("ISO-8859-6", "iso8859_6", ["arabic", "asmo-708", "csiso88596e", "csiso88596i",
                                 "csisolatinarabic", "ecma-114", "iso-8859-6", "iso-8859-6-e",
                                 "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
                                 "iso_8859-6", "iso_8859-6:1987"]),
    ("ISO-8859-7", "iso8859_7", ["csisolatingreek", "ecma-118", "elot_928", "greek", "greek8",
                                 "iso-8859-7", "iso-ir-126", "iso8859-7", "iso88597",
                                 "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"]),
    ("ISO-8859-8", "iso8859_8", ["csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8",
                                 "iso-8859-8-e", "iso-ir-138", "iso8859-8", "iso88598",
                                 "iso_8859-8", "iso_8859-8:1988", "visual",
                                 # ISO-8859-8-I, read as ISO-8859-8
                                 "csiso88598i", "iso-8859-8-i", "logical"]),
    ("ISO-8859-10", "iso8859_10", ["csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10",
                                   "iso885910", "l6", "latin6"]),
    ("ISO-8859-13", "iso8859_13", ["iso-8859-13", "iso8859-13", "iso885913"]),
    ("ISO-8859-14", "iso8859_14", ["iso-8859-14", "iso8859-14", "iso885914"]),
    ("ISO-8859-15", "iso8859_15", ["csisolatin9", "iso-8859-15", "iso8859-15", "iso885915",
                                   "iso_8859-15", "l9"]),
    ("ISO-8859-16", "iso8859_16", ["iso-8859-16"]),
    ("KOI8-R", "koi8_r", ["cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"]),
    ("KOI8-U", "koi8_u", ["koi8-ru", "koi8-u"]),
    ("macintosh", "mac_roman", ["csmacintosh", "mac", "macintosh", "x-mac-roman"]),
    ("windows-874", "cp874", ["dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620",
                              "windows-874"]),
    ("windows-1250", "cp1250", ["cp1250", "windows-1250", "x-cp1250"]),
    ("windows-1251", "cp1251", ["cp1251", "windows-1251", "x-cp1251"]),
    ("windows-1252", "cp1252", ["ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1",
                                "ibm819", "iso-8859-1", "iso-ir-100", "iso8859-1", "iso88591",
                                "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii",
                                "windows-1252", "x-cp1252"]),
    ("windows-1253", "cp1253", ["cp1253", "windows-1253", "x-cp1253"]),
    ("windows-1254", "cp1254", ["cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148",
                                "iso8859-9", "iso88599", "iso_8859-9", "iso_8859-9:1989", "l5",
                                "latin5", "windows-1254", "x-cp1254"]),
    ("windows-1255", "cp1255", ["cp1255", "windows-1255", "x-cp1255"]),
    ("windows-1256", "cp1256", ["cp1256", "windows-1256", "x-cp1256"]),
    ("windows-1257", "cp1257", ["cp1257", "windows-1257", "x-cp1257"]),
    ("windows-1258", "cp1258", ["cp1258", "windows-1258", "x-cp1258"]),
    ("x-mac-cyrillic", "mac_cyrillic", ["x-mac-cyrillic", "x-mac-ukrainian"]),
]
# Where the browsers' table differs from Python's codec.
CODEC_FIXES = {"koi8_u": {0xAE: 0x045E, 0xBE: 0x040E}}
# The byte tables are written over the table of another encoding (or over
# ISO 8859-1, every byte its own code point), in codes of a byte or more:
SAME = 0x00   # + n - 1 (n up to 64): the next n bytes as in the other table
NEXT = 0x40   # + n - 1: the next n bytes each one code point above the one before
NEAR = 0x80   # + d + 32: one byte, d (-32 to 31) above the one after the one before
FAR = 0xC0    # + high 5 bits, then the low 8 bits of d + 4096: the same, farther
ABS = 0xE0    # then the code point, high byte first
NONE = 0xE1   # one byte the encoding leaves undefined


def high_half(codec):
    """The characters of bytes 0x80 to 0xFF, 0 where the codec has none."""
    out = []
    for b in range(0x80, 0x100):
        try:
            out.append(ord(bytes([b]).decode(codec)))
        except UnicodeDecodeError:
            out.append(0)
    for b, c in CODEC_FIXES.get(codec, {}).items():
        out[b - 0x80] = c
    return out


def expand(codes, below):
    """The table that codes make over the table below (the reading of the
    feed code, so that the generator writes what it reads)."""
    table = list(below)
    pos, prev, i = 0, 0x7F, 0
    while i < len(codes):
        c = codes[i]
        i += 1
        if c < NEXT:
            pos += c + 1
            if table[pos - 1]:
                prev = table[pos - 1]
        elif c < NEAR:
            for _ in range(c - NEXT + 1):
                prev += 1
                table[pos] = prev
                pos += 1
        elif c < FAR:
            prev += 1 + (c - NEAR - 32)
            table[pos] = prev
            pos += 1
        elif c < ABS:
            prev += 1 + (((c - FAR) << 8 | codes[i]) - 4096)
            i += 1
            table[pos] = prev
            pos += 1
        elif c == ABS:
            prev = codes[i] << 8 | codes[i + 1]
            i += 2
            table[pos] = prev
            pos += 1
        else:
            table[pos] = 0
            pos += 1
    return table


def byte_codes(table, below):
    """table written over below, greedily in the longest runs."""
    codes = []
    pos, prev = 0, 0x7F
    while pos < 128:
        same = 0
        while pos + same < 128 and same < 64 and table[pos + same] == below[pos + same]:
            same += 1
        nxt = 0
        while pos + nxt < 128 and nxt < 64 and table[pos + nxt] == prev + 1 + nxt:
            nxt += 1
        if same and same >= nxt:
            codes.append(SAME + same - 1)
            pos += same
            if table[pos - 1]:
                prev = table[pos - 1]
            continue
        if nxt:
            codes.append(NEXT + nxt - 1)
            pos += nxt
            prev = table[pos - 1]
            continue
        c = table[pos]
        d = c - (prev + 1)
        if c == 0:
            codes.append(NONE)
        elif -32 <= d < 32:
            codes.append(NEAR + d + 32)
            prev = c
        elif -4096 <= d < 4096:
            codes += [FAR + ((d + 4096) >> 8), (d + 4096) & 0xFF]
            prev = c
        else:
            codes += [ABS, c >> 8, c & 0xFF]
            prev = c
        pos += 1
    assert expand(codes, below) == table, "the byte codes do not read back"
    return codes


def front_coded(labels):
    """Sorted labels, each as the length it shares with the one before, the
    rest of it, a zero and its encoding's number."""
    out = []
    prev = b""
    for label, index in sorted(labels):
        b = label.encode("ascii")
        shared = 0
        while shared < min(len(b), len(prev)) and b[shared] == prev[shared]:
            shared += 1
        out += [shared] + list(b[shared:]) + [0, index]
        prev = b
    return out


# [SECTION] Conversion


# The conversion's code of no character (the texts' codes stop below it):
# the row of each lead byte of two bytes whose block is not whole.
NOCODE = 0x9F


# Where the conversion has an answer other than "removed": ranges of code
# points above ASCII. Everything outside them is removed (the fullwidth
# forms are the code's: they are ASCII one block up).
def conv_ranges():
    points = {c for c in range(0x80, 0x10000) if not 0xFF01 <= c <= 0xFF5E and
              rules.convert_alone(c) != ("", rules.PLAIN)}
    # The blocks of 64 code points that a lead byte of two bytes opens are
    # whole where they hold something and no mark, so that the runs of the
    # conversion find a letter by its two bytes alone (convlead).
    for block in range(0x80, 0x800, 64):
        held = [c for c in range(block, block + 64) if c in points]
        if held and not any(kept_ccc(c) for c in range(block, block + 64)):
            points |= set(range(block, block + 64))
    ranges = []
    for c in sorted(points):
        # A gap of a few characters costs less than a range of its own.
        if ranges and c - ranges[-1][1] <= 16:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    return ranges


def lead_blocks(ranges, offsets, noblock):
    """For each lead byte 0xC2 to 0xDF, where in convcodes its 64 code points
    begin, or noblock when they are not all in one range."""
    out = []
    for lead in range(0xC2, 0xE0):
        block = (lead & 0x1F) << 6
        at = noblock
        for (a, b), o in zip(ranges, offsets):
            if a <= block and block + 63 <= b:
                at = o + block - a
        out.append(at)
    return out


def is_lower(c):
    return ud.category(chr(c)) == "Ll"


# [SECTION] Composition

# The blocks of the marks that go on Latin, Greek and Cyrillic letters.
# Marks of other scripts count as starters: the letters they belong to are
# removed anyway.
MARK_BLOCKS = [(0x0300, 0x036F), (0x0483, 0x0489), (0x1AB0, 0x1AFF), (0x1DC0, 0x1DFF),
               (0x20D0, 0x20FF), (0xFE20, 0xFE2F)]


def kept_ccc(c):
    if any(a <= c <= b for a, b in MARK_BLOCKS):
        return ud.combining(chr(c))
    return 0


def canonical(c):
    d = ud.decomposition(chr(c))
    if not d or d.startswith("<"):
        return None
    return [int(x, 16) for x in d.split()]


def in_scripts(c):
    return c < 0x80 or 0x80 <= c <= 0x04FF or 0x1E00 <= c <= 0x1FFF


def needed_decompositions():
    """The canonical decompositions the composition needs: those of every
    character made of an ASCII, ISO 8859-1 or Latin letter or sign and its
    marks (the marks decide what the conversion gives: "e" and an acute are
    "\u00e9", a diaeresis and an acute are a Greek accent, which goes), the marks
    that stand for others, and of Greek and Cyrillic only those of the
    letters whose composed form the conversion tells apart: upsilon, whose
    diaeresis keeps it "y" after omicron, and the Cyrillic capitals that
    become two letters, whose case follows the next character."""
    out = {}
    for c in range(0x110000):
        d = canonical(c)
        if d is None:
            continue
        full = ud.normalize("NFD", chr(c))
        base = full[0]
        if kept_ccc(ord(base)) and all(kept_ccc(ord(x)) for x in full):
            out[c] = d  # a mark that stands for other marks
            continue
        if not all(kept_ccc(ord(x)) for x in full[1:]):
            continue
        b = ord(base)
        if b <= 0xFF or rules.is_latin(b):
            out[c] = d
        elif rules.is_greek(c) and base in "υΥ":
            out[c] = d
        elif rules.is_cyrillic(c) and rules.cyrillic(b)[1] == rules.CASEPAIR:
            out[c] = d
    return out


# [SECTION] The conversion as the feed code runs it, for the self-check

class Tables:
    def __init__(self, decompositions):
        self.deco = decompositions
        self.compose = {}
        for c, d in decompositions.items():
            if len(d) == 2 and ud.normalize("NFC", chr(d[0]) + chr(d[1])) == chr(c):
                self.compose[(d[0], d[1])] = c

    def decompose(self, c, out):
        d = self.deco.get(c)
        if d is None:
            out.append(c)
            return
        self.decompose(d[0], out)
        for x in d[1:]:
            self.decompose(x, out)

    def nfc(self, text):
        """Composition as the feed code does it: segments of a starter and
        its marks, decomposed, ordered by class and composed."""
        cps = [ord(ch) for ch in text]
        out = []
        i = 0
        while i < len(cps):
            seg = []
            self.decompose(cps[i], seg)
            i += 1
            while i < len(cps) and kept_ccc(cps[i]):
                self.decompose(cps[i], seg)
                i += 1
            head, marks = seg[:1], seg[1:]
            if kept_ccc(head[0]):
                head, marks = [], seg
            marks.sort(key=kept_ccc)  # stable
            if not head:
                out += marks
                continue
            starter = head[0]
            kept = []
            last = 0
            for m in marks:
                cc = kept_ccc(m)
                c = self.compose.get((starter, m)) if last < cc else None
                if c is not None:
                    starter = c
                else:
                    kept.append(m)
                    last = cc
            out += [starter] + kept
        return out


def python_nfc(text):
    return [ord(ch) for ch in ud.normalize("NFC", text)]


def emit(cps):
    """The conversion of a composed text, character by character with the
    next one in view (the rules that depend on it)."""
    out = ""
    omicron = False
    for k, c in enumerate(cps):
        nxt = cps[k + 1] if k + 1 < len(cps) else None
        text, kind = rules.convert_alone(c)
        if kind == rules.CASEPAIR and nxt is not None and is_lower(nxt):
            text = text[0] + text[1:].lower()
        if kind == rules.UPSILON and omicron:
            text = "u" if text == "y" else "U"
        if not kept_ccc(c):
            omicron = kind == rules.OMICRON
        out += text
    return out


def self_check(tables):
    """Composes as the feed code does and as Python does, and converts both:
    every letter alone and with one mark before a lower-case letter, a
    capital or the end; with two marks before a lower-case letter (and the
    capitals whose case follows the next character before each); and a
    random sample with three."""
    marks = sorted({m for d in tables.deco.values() for m in d[1:] if kept_ccc(m)} |
                   {0x0315, 0x031A, 0x0334, 0x0345, 0x0362, 0x0483, 0x1DC4, 0x20D7})
    starters = [c for c in range(0x20, 0x2000) if in_scripts(c) and not kept_ccc(c)]
    starters += [0x2126, 0x212A, 0x212B]
    checked = 0

    def check(text):
        nonlocal checked
        want = emit(python_nfc(text))
        got = emit(tables.nfc(text))
        if want != got:
            sys.exit("chartables: the composition differs from NFC for %r: %r, not %r" %
                     (text, got, want))
        checked += 1

    for s in starters:
        pair = rules.convert_alone(s)[1] == rules.CASEPAIR or chr(s) in "οΟ"
        for tail in ("", "a", "A", "\u03c5", "\u03a5"):
            check(chr(s) + tail)
            for m in marks:
                check(chr(s) + chr(m) + tail)
        for m in marks:
            for m2 in marks:
                for tail in ("a", "A", "\u03c5") if pair else ("a",):
                    check(chr(s) + chr(m) + chr(m2) + tail)
    r = random.Random(1)
    for _ in range(200000):
        s = r.choice(starters)
        check(chr(s) + "".join(chr(r.choice(marks)) for _ in range(3)) +
              r.choice(["a", "A", "\u03c5"]))
    return checked


# [SECTION] Writing the C++


def c_string(b):
    """A C string literal of the bytes; a hex escape ends its piece of the literal,
    so that a digit after it stays a character of its own."""
    pieces = ['"']
    for ch in b:
        if ch in b'"\\':
            pieces.append("\\" + chr(ch))
        elif 0x20 <= ch <= 0x7E:
            pieces.append(chr(ch))
        else:
            pieces.append('\\x%02X" "' % ch)
    text = "".join(pieces) + '"'
    return text.replace(' ""', "")


def rows(values, fmt, per):
    lines = []
    for i in range(0, len(values), per):
        lines.append("    " + ", ".join(fmt % v for v in values[i:i + per]) + ",")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: chartables.py FOLDER   (writes FOLDER/chartables.h and .cpp)")
    folder = sys.argv[1]
    command = "/usr/bin/python3 tools/chartables/chartables.py feeds"
    first = ("// Generated by tools/chartables/chartables.py: %s (Python %d.%d, unicodedata %s);"
             " do not edit." % (command, sys.version_info[0], sys.version_info[1],
                                ud.unidata_version))

    # Encodings
    names = [e[0] for e in ENCODINGS]
    labels = [(label, i) for i, e in enumerate(ENCODINGS) for label in e[2]]
    assert len({l for l, _ in labels}) == len(labels), "a label of two encodings"
    labelbytes = front_coded(labels)
    longest = max(len(l) for l, _ in labels)
    first_single = next(i for i, e in enumerate(ENCODINGS) if e[1])
    # Each table over the earlier one (or ISO 8859-1) that it is written
    # in fewest bytes over.
    latin1 = list(range(0x80, 0x100))
    tables = [high_half(codec) for _, codec, _ in ENCODINGS[first_single:]]
    bytecodes = []
    starts = []
    refs = []
    for k, table in enumerate(tables):
        best = (byte_codes(table, latin1), 0xFF)
        for r in range(k):
            codes = byte_codes(table, tables[r])
            if len(codes) < len(best[0]):
                best = (codes, r)
        starts.append(len(bytecodes))
        refs.append(best[1])
        bytecodes += best[0]
    starts.append(len(bytecodes))

    # Conversion
    ranges = conv_ranges()
    texts = []  # (text bytes, kind)
    codes = []
    lower = []
    offsets = []
    for a, b in ranges:
        offsets.append(len(codes))
        for c in range(a, b + 1):
            text, kind = rules.convert_alone(c)
            raw = text.encode("latin-1")
            assert len(raw) <= 4, "a character that becomes more than four"
            assert not (set(raw) & set(b"<>&=")), "a character that becomes markup"
            if len(raw) == 1 and kind == rules.PLAIN and raw[0] >= 0x20 and raw[0] != 0x7F \
                    and not 0x80 <= raw[0] <= 0x9F:
                codes.append(raw[0])
            elif not raw and kind == rules.PLAIN:
                codes.append(0)
            else:
                key = (raw, kind)
                if key not in texts:
                    texts.append(key)
                k = texts.index(key)
                codes.append(k + 1 if k < 31 else 0x7F + (k - 31))
            lower.append(1 if is_lower(c) else 0)
    # The last code, 0x9F, is no text's: the row of the lead bytes whose
    # block is not whole holds it, so that the runs find such a lead by its
    # code alone.
    assert len(texts) <= 63, "more multi-character texts than codes"
    # The conversion's runs take a character in a range for no mark.
    assert not any(kept_ccc(c) for a, b in ranges for c in range(a, b + 1)), "a mark in a range"
    noblock = len(codes)
    codes += [NOCODE] * 64
    leads = lead_blocks(ranges, offsets, noblock)
    # The runs read the case of the letter after a capital before they look
    # for marks after it: composing must keep the case of every letter.
    for c in range(0x110000):
        d = ud.decomposition(chr(c)).split()
        if len(d) == 2 and not d[0].startswith("<"):
            assert is_lower(c) == is_lower(int(d[0], 16)), "composing changes a case"
    lowerbits = [sum(lower[i + k] << k for k in range(8) if i + k < len(lower))
                 for i in range(0, len(lower), 8)]
    covered = lambda c: c < 0x80 or any(a <= c <= b for a, b in ranges) or 0xFF01 <= c <= 0xFF5E
    others = [c for c in range(0x110000) if is_lower(c) and not covered(c)]
    lruns = []
    for c in others:
        if lruns and lruns[-1][2] in (0, 1) and c == lruns[-1][0] + lruns[-1][1] * 1 and \
                lruns[-1][2] != 2 and lruns[-1][1] < 1024:
            lruns[-1][1] += 1
            lruns[-1][2] = 1
        elif lruns and lruns[-1][2] in (0, 2) and c == lruns[-1][0] + lruns[-1][1] * 2 and \
                lruns[-1][1] < 1024:
            lruns[-1][1] += 1
            lruns[-1][2] = 2
        else:
            lruns.append([c, 1, 0])
    lowerruns = [(s << 11) | ((n - 1) << 1) | (1 if step == 2 else 0) for s, n, step in lruns]

    # Composition
    cccs = []
    for a, b in MARK_BLOCKS:
        for c in range(a, b + 1):
            v = kept_ccc(c)
            if v == 0:
                continue
            if cccs and cccs[-1][0] + cccs[-1][1] == c and cccs[-1][2] == v and cccs[-1][1] < 255:
                cccs[-1][1] += 1
            else:
                cccs.append([c, 1, v])
    deco = needed_decompositions()
    tables = Tables(deco)
    checked = self_check(tables)
    marks = sorted({x for d in deco.values() for x in d[1:]})
    assert len(marks) < 255
    composites = sorted(deco)
    assert all(c <= 0xFFFF and deco[c][0] <= 0xFFFF for c in composites)
    assert all(len(deco[c]) <= 2 for c in composites)
    blocks = []
    for i, c in enumerate(composites):
        if not blocks or blocks[-1][0] != c >> 6:
            blocks.append([c >> 6, 0, i])
        blocks[-1][1] |= 1 << (c & 63)
    assert blocks[-1][0] <= 0xFF, "a block number above a byte"
    composable = sorted(((deco[c][0], marks.index(deco[c][1])), composites.index(c))
                        for c in composites if len(deco[c]) == 2 and
                        tables.compose.get((deco[c][0], deco[c][1])) == c)

    # The header
    h = [first,
         "// chartables.h - the feed code's character tables: encodings, the conversion",
         "// into ISO 8859-1 and what composing a text needs (chartables.cpp). Only the",
         "// feed code's own files include it.",
         "#ifndef NOVTI_FEEDS_CHARTABLES_H",
         "#define NOVTI_FEEDS_CHARTABLES_H",
         "",
         "#include <stdint.h>",
         "",
         "/* The tables are the feed code's own: the TAP does not export them. */",
         "#define CHARTABLE extern const __attribute__((visibility(\"hidden\")))",
         "",
         "/* [SECTION] Encodings: UTF-8, UTF-16LE, UTF-16BE, then the single-byte ones. */",
         "#define ENC_UTF8 0",
         "#define ENC_UTF16LE 1",
         "#define ENC_UTF16BE 2",
         "#define ENC_FIRSTSINGLE %d" % first_single,
         "#define ENC_COUNT %d" % len(names)]
    for i, n in enumerate(names):
        if n == "windows-1252":
            h.append("#define ENC_WINDOWS1252 %d" % i)
    h += ["/* The encodings' names as the journal and the feed check show them. */",
          "#define ENC_NAMEBYTES %d" % (sum(len(n) + 1 for n in names) + 1),
          "CHARTABLE char encnames[ENC_NAMEBYTES]; /* one after the other, each ended by"
          " a zero */",
          "/* Every label of the encodings read, in byte order, each as the number of",
          " * bytes it shares with the label before, the rest of it, a zero and its",
          " * encoding. */",
          "#define ENC_LABELBYTES %d" % len(labelbytes),
          "#define ENC_LONGESTLABEL %d" % longest,
          "CHARTABLE uint8_t enclabels[ENC_LABELBYTES];",
          "/* The characters of bytes 0x80 to 0xFF in the single-byte encodings (e counts",
          " * from ENC_FIRSTSINGLE): encbytes[encstart[e]] up to encbytes[encstart[e + 1]]",
          " * written over the table of encoding encbelow[e], or over ISO 8859-1 when",
          " * that is 0xFF. The codes, from the byte 0x80 on, with the last character",
          " * written (0x7F before the first): */",
          "#define ENC_SAME 0x%02X /* + n - 1 (n up to 64): n bytes as in the table below */"
          % SAME,
          "#define ENC_NEXT 0x%02X /* + n - 1: n bytes, each one code point above the last */"
          % NEXT,
          "#define ENC_NEAR 0x%02X /* + d + 32: one byte, d (-32 to 31) above the one after"
          " the last */" % NEAR,
          "#define ENC_FAR 0x%02X /* + high 5 bits, then the low 8 bits of d + 4096: the same */"
          % FAR,
          "#define ENC_ABS 0x%02X /* then the code point, high byte first */" % ABS,
          "#define ENC_NONE 0x%02X /* a byte the encoding leaves undefined */" % NONE,
          "#define ENC_SINGLES %d" % (len(names) - first_single),
          "CHARTABLE uint8_t encbytes[%d];" % len(bytecodes),
          "CHARTABLE uint16_t encstart[ENC_SINGLES + 1];",
          "CHARTABLE uint8_t encbelow[ENC_SINGLES];",
          "",
          "/* [SECTION] Conversion into ISO 8859-1 */",
          "/* Ranges of code points above ASCII that the conversion does not simply",
          " * remove; convcodes[offset + code point - first] is each one's code. */",
          "typedef struct {",
          "  uint16_t first, last, offset;",
          "} ConvRange;",
          "#define CONV_RANGES %d" % len(ranges),
          "#define CONV_CODES %d" % len(codes),
          "CHARTABLE ConvRange convranges[CONV_RANGES];",
          "/* A code: 0 removed; 0x20 to 0x7E and 0xA0 to 0xFF that byte; 1 to 31 and",
          " * 0x7F to 0x9E text 0 to 62 of convtexts, with its kind; CONV_NOCODE none,",
          " * in the row CONV_NOBLOCK after the ranges' codes. */",
          "#define CONV_NOCODE 0x%02X" % NOCODE,
          "#define CONV_NOBLOCK %d" % noblock,
          "CHARTABLE uint8_t convcodes[CONV_CODES];",
          "/* For each lead byte 0xC2 to 0xDF of two bytes, where in convcodes the 64",
          " * code points it opens begin; CONV_NOBLOCK when they are not all in one",
          " * range. */",
          "CHARTABLE uint16_t convlead[30];",
          "/* Bit k of byte i: character i * 8 + k of the ranges is a lower-case letter. */",
          "CHARTABLE uint8_t convlower[%d];" % len(lowerbits),
          "#define CONV_PLAIN %d" % rules.PLAIN,
          "#define CONV_CASEPAIR %d /* a capital's letters: only the first upper case before"
          " a lower-case letter */" % rules.CASEPAIR,
          "#define CONV_OMICRON %d /* omicron, before which upsilon is \"u\" */" % rules.OMICRON,
          "#define CONV_UPSILON %d /* upsilon without diaeresis: \"u\" after omicron */"
          % rules.UPSILON,
          "#define CONV_DAGGER %d /* the dagger: \"+\" with a no-break space after it */"
          % rules.DAGGER,
          "#define CONV_TEXTS %d" % len(texts),
          "CHARTABLE char convtexts[CONV_TEXTS][5];",
          "CHARTABLE uint8_t convkinds[CONV_TEXTS];",
          "/* The lower-case letters outside the ranges: bits 31 to 11 the first code",
          " * point, 10 to 1 how many less one, bit 0 every second code point. */",
          "#define CONV_LOWERRUNS %d" % len(lowerruns),
          "CHARTABLE uint32_t convlowerruns[CONV_LOWERRUNS];",
          "",
          "/* [SECTION] Composition */",
          "/* The combining classes of the marks, in runs. */",
          "typedef struct {",
          "  uint16_t first;",
          "  uint8_t count, ccc;",
          "} MarkRun;",
          "#define NFC_MARKRUNS %d" % len(cccs),
          "CHARTABLE MarkRun nfcmarkruns[NFC_MARKRUNS];",
          "/* The characters that decompose, in blocks of 64 code points: block",
          " * nfcblock[b] (code point >> 6) holds those of the bits of nfcbits[b], and",
          " * nfcrank[b] is the number of those before it. In code point order, the i-th",
          " * decomposes to nfcfirst[i] and, unless it is 0xFF, the mark",
          " * nfcmarks[nfcsecond[i]]. */",
          "#define NFC_BLOCKS %d" % len(blocks),
          "CHARTABLE uint8_t nfcblock[NFC_BLOCKS];",
          "CHARTABLE uint64_t nfcbits[NFC_BLOCKS];",
          "CHARTABLE uint16_t nfcrank[NFC_BLOCKS];",
          "#define NFC_DECOMPOSED %d" % len(composites),
          "CHARTABLE uint16_t nfcfirst[NFC_DECOMPOSED];",
          "CHARTABLE uint8_t nfcsecond[NFC_DECOMPOSED];",
          "#define NFC_MARKS %d" % len(marks),
          "CHARTABLE uint16_t nfcmarks[NFC_MARKS];",
          "/* The decompositions that compose again, ordered by first character and",
          " * mark. */",
          "#define NFC_COMPOSABLE %d" % len(composable),
          "CHARTABLE uint16_t nfccompose[NFC_COMPOSABLE];",
          "",
          "#endif",
          ""]

    # The source
    s = [first,
         "// chartables.cpp - the tables of chartables.h.",
         '#include "feeds/chartables.h"',
         "",
         "// clang-format off",
         "/* [SECTION] Encodings */",
         "const char encnames[ENC_NAMEBYTES] =",
         "\n".join("    " + " ".join('"%s\\0"' % n for n in names[i:i + 6])
                   for i in range(0, len(names), 6)) + ";",
         "const uint8_t enclabels[ENC_LABELBYTES] = {",
         rows(labelbytes, "%d", 20),
         "};",
         "const uint8_t encbytes[%d] = {" % len(bytecodes),
         rows(bytecodes, "0x%02X", 16),
         "};",
         "const uint16_t encstart[ENC_SINGLES + 1] = {",
         rows(starts, "%d", 14),
         "};",
         "const uint8_t encbelow[ENC_SINGLES] = {",
         rows(refs, "0x%02X", 14),
         "};",
         "",
         "/* [SECTION] Conversion into ISO 8859-1 */",
         "const ConvRange convranges[CONV_RANGES] = {",
         rows(["{0x%04X, 0x%04X, %d}" % (a, b, o) for (a, b), o in zip(ranges, offsets)],
              "%s", 4),
         "};",
         "const uint8_t convcodes[CONV_CODES] = {",
         rows(codes, "0x%02X", 16),
         "};",
         "const uint16_t convlead[30] = {",
         rows(leads, "0x%04X", 12),
         "};",
         "const uint8_t convlower[%d] = {" % len(lowerbits),
         rows(lowerbits, "0x%02X", 16),
         "};",
         "const char convtexts[CONV_TEXTS][5] = {",
         rows([c_string(t) for t, _ in texts], "%s", 10),
         "};",
         "const uint8_t convkinds[CONV_TEXTS] = {",
         rows([k for _, k in texts], "%d", 32),
         "};",
         "const uint32_t convlowerruns[CONV_LOWERRUNS] = {",
         rows(lowerruns, "0x%08X", 8),
         "};",
         "",
         "/* [SECTION] Composition */",
         "const MarkRun nfcmarkruns[NFC_MARKRUNS] = {",
         rows(["{0x%04X, %d, %d}" % tuple(r) for r in cccs], "%s", 6),
         "};",
         "const uint8_t nfcblock[NFC_BLOCKS] = {",
         rows([b for b, _, _ in blocks], "0x%02X", 16),
         "};",
         "const uint64_t nfcbits[NFC_BLOCKS] = {",
         rows([bits for _, bits, _ in blocks], "0x%016Xull", 4),
         "};",
         "const uint16_t nfcrank[NFC_BLOCKS] = {",
         rows([r for _, _, r in blocks], "%d", 16),
         "};",
         "const uint16_t nfcfirst[NFC_DECOMPOSED] = {",
         rows([deco[c][0] for c in composites], "0x%04X", 12),
         "};",
         "const uint8_t nfcsecond[NFC_DECOMPOSED] = {",
         rows([marks.index(deco[c][1]) if len(deco[c]) == 2 else 0xFF for c in composites],
              "%d", 24),
         "};",
         "const uint16_t nfcmarks[NFC_MARKS] = {",
         rows(marks, "0x%04X", 12),
         "};",
         "const uint16_t nfccompose[NFC_COMPOSABLE] = {",
         rows([i for _, i in composable], "%d", 16),
         "};",
         "// clang-format on",
         ""]
    with open(os.path.join(folder, "chartables.h"), "w") as f:
        f.write("\n".join(h))
    with open(os.path.join(folder, "chartables.cpp"), "w") as f:
        f.write("\n".join(s))
    print("chartables: %d encodings (%d labels), %d conversion codes in %d ranges, %d texts, "
          "%d decompositions (%d compose), %d mark runs; %d texts checked against NFC" %
          (len(names), len(labels), len(codes), len(ranges), len(texts), len(composites),
           len(composable), len(cccs), checked))


if __name__ == "__main__":
    main()
