#!/usr/bin/python3
"""Writes the test vectors of the conversion into ISO 8859-1 and of the
single-byte encodings, which tests/feeds_convert_test.cpp and
tests/feeds_encoding_test.cpp read:

    /usr/bin/python3 tools/chartables/vectors.py tests/fixtures

It applies the rules to whole texts with Python's own NFC and codecs, in a
way of its own: it shares no code with the table generator (chartables.py,
rules.py), so that each checks the other. Run with Debian 12's
/usr/bin/python3 (Python 3.11, unicodedata 14.0.0).

conversion_vectors.txt: one text a line, the UTF-8 input and the ISO 8859-1
output in hexadecimal, a tab between.
bytetables.txt: per single-byte encoding a label and, for each byte from
0x80 to 0xFF, the UTF-8 it decodes to in hexadecimal ("-" for none).
"""
import os
import random
import sys
import unicodedata as ud

LATIN = {"Đ": "D", "đ": "d", "Ħ": "H", "ħ": "h", "ı": "i", "ĸ": "k", "Ł": "L", "ł": "l",
         "Ŋ": "N", "ŋ": "n", "Œ": "OE", "œ": "oe", "Ŧ": "T", "ŧ": "t", "ſ": "s", "ƒ": "f",
         "Ə": "E", "ə": "e", "ẞ": "SS"}
GREEK = dict(zip("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ",
                 "A V G D E Z I TH I K L M N X O P R S T Y F CH PS O".split()))
CYRILLIC = {"А": "A", "Б": "B", "В": "V", "Г": "G", "Ґ": "G", "Д": "D", "Ђ": "D", "Ѓ": "G",
            "Е": "E", "Ё": "E", "Є": "IE", "Ж": "ZH", "З": "Z", "Ѕ": "DZ", "И": "I", "І": "I",
            "Ї": "I", "Й": "I", "Ј": "J", "К": "K", "Л": "L", "Љ": "LJ", "М": "M", "Н": "N",
            "Њ": "NJ", "О": "O", "П": "P", "Р": "R", "С": "S", "Т": "T", "Ћ": "C", "Ќ": "K",
            "У": "U", "Ў": "U", "Ф": "F", "Х": "KH", "Ц": "TS", "Ч": "CH", "Џ": "DZ", "Ш": "SH",
            "Щ": "SHCH", "Ъ": "IE", "Ы": "Y", "Ь": "", "Э": "E", "Ю": "IU", "Я": "IA"}
PUNCT = {"‘": "'", "’": "'", "‚": ",", "“": '"', "”": '"', "„": '"', "‐": "-", "‑": "-",
         "–": "-", "—": "-", "−": "-", "…": "...", "€": "EUR", "•": "\u00b7", "‹": "'",
         "›": "'", "′": "'", "″": '"', "™": "TM", "№": "No", "ʼ": "'", "ˆ": "^", "˜": "~"}
SPACES = set(chr(c) for c in range(0x2000, 0x200B)) | {"\u202f", "\u205f", "\u3000"}
CLOSING = set(".,;:!?)]}")
SINGLE = ["IBM866", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6",
          "ISO-8859-7", "ISO-8859-8", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15",
          "ISO-8859-16", "KOI8-R", "KOI8-U", "macintosh", "windows-874", "windows-1250",
          "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
          "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic"]
CODECS = {"IBM866": "cp866", "KOI8-R": "koi8_r", "KOI8-U": "koi8_u", "macintosh": "mac_roman",
          "x-mac-cyrillic": "mac_cyrillic", "windows-874": "cp874"}


def codec(name):
    if name in CODECS:
        return CODECS[name]
    if name.startswith("ISO-8859-"):
        return "iso8859_" + name[9:]
    return "cp" + name[8:]


def decode_byte(name, b):
    try:
        ch = bytes([b]).decode(codec(name))
    except UnicodeDecodeError:
        return None
    if name == "KOI8-U" and b in (0xAE, 0xBE):
        ch = "ў" if b == 0xAE else "Ў"
    return ch


def drawable(s):
    return all(0x20 <= ord(c) <= 0x7E or 0xA0 <= ord(c) <= 0xFF for c in s) and "\xad" not in s


def mark(c):
    return ud.category(c)[0] == "M"


def letter(c, nxt):
    """What one composed character becomes; None when it is removed."""
    o = ord(c)
    if c in "\t\n":
        return c
    if o < 0x20 or o == 0x7F:
        return None
    if o < 0x7F:
        return c
    if o < 0xA0:
        try:
            return letter(bytes([o]).decode("cp1252"), nxt)
        except UnicodeDecodeError:
            return None
    if o <= 0xFF:
        return None if o == 0xAD else c
    if c in LATIN:
        return LATIN[c]
    if 0x100 <= o <= 0x24F or 0x1E00 <= o <= 0x1EFF:
        d = ud.normalize("NFKD", c)
        if d == c:
            return None
        out = ""
        for k, piece in enumerate(d):
            if mark(piece):
                continue
            follow = ""
            for m in d[k + 1:]:
                if not mark(m):
                    break
                follow += m
            if piece.isalpha() and ord(piece) < 0x100:
                for m in follow:
                    n = ud.normalize("NFC", piece + m)
                    if len(n) == 1 and 0xC0 <= ord(n) <= 0xFF and n.isalpha():
                        piece = n
                        break
                out += piece
            else:
                out += letter(piece, None) or ""
        return out or None
    if 0x370 <= o <= 0x3FF or 0x1F00 <= o <= 0x1FFF:
        d = ud.normalize("NFKD", c)
        bases = [x for x in d if not mark(x)]
        if len(bases) == 1 and "GREEK" in ud.name(bases[0], ""):
            b = bases[0]
            up = "Σ" if b == "ς" else b.upper()
            if up in GREEK:
                t = GREEK[up]
                if b != up:
                    return t.lower()
                return t[0] + t[1:].lower() if len(t) > 1 and nxt is not None and \
                    ud.category(nxt) == "Ll" else t
        return d if drawable(d) else None
    if 0x400 <= o <= 0x4FF:
        b = ud.normalize("NFD", c)[0]
        up = b.upper()
        if up not in CYRILLIC or "CYRILLIC" not in ud.name(b):
            return None
        t = CYRILLIC[up]
        if b != up:
            return t.lower() or None
        if len(t) > 1 and nxt is not None and ud.category(nxt) == "Ll":
            t = t[0] + t[1:].lower()
        return t or None
    if c in SPACES:
        return " "
    if c in PUNCT:
        return PUNCT[c]
    if 0xFF01 <= o <= 0xFF5E:
        a = ud.normalize("NFKC", c)
        return None if a in "<>&=" else a
    return None


def convert(text, limit):
    """The whole text in ISO 8859-1, cut to limit bytes."""
    t = ud.normalize("NFC", text)
    out = ""
    dropblank = False
    omicron = False
    k = 0
    while k < len(t):
        c = t[k]
        nxt = t[k + 1] if k + 1 < len(t) else None
        k += 1
        if c == "\r":
            got = "\r" if nxt == "\n" else " "
        elif c == "\u2020" and nxt == "\u00a0":
            got = "+"
            k += 1
        else:
            got = letter(c, nxt)
        greek = 0x370 <= ord(c) <= 0x3FF or 0x1F00 <= ord(c) <= 0x1FFF
        parts = ud.normalize("NFKD", c)
        base = [x for x in parts if not mark(x)][:1] or [""]
        base = base[0] if greek and len([x for x in parts if not mark(x)]) == 1 else ""
        if got is not None and base in ("υ", "Υ") and "\u0308" not in parts and omicron:
            got = "u" if base == "υ" else "U"
        if not (ud.combining(c) and got is None):
            omicron = base in ("ο", "Ο") and got is not None
        if got is None or got == "":
            if out.endswith(" "):
                dropblank = True
            continue
        if dropblank and got[0] in CLOSING:
            # ... unless "&name ;" would become a reference
            head = out[:-1]
            j = len(head)
            while j > 0 and (head[j - 1].isascii() and (head[j - 1].isalnum() or head[j - 1] == "#")):
                j -= 1
            if not (got[0] == ";" and j > 0 and head[j - 1] == "&" and len(head) - j < 32):
                out = out[:-1]
        dropblank = False
        out += got
        if len(out) >= limit:
            # a blank at the very end may still give way to punctuation
            if len(out) > limit or not out.endswith(" "):
                return out[:limit]
    return out[:limit]


def texts():
    r = random.Random(20)
    letters = [chr(c) for c in list(range(0xA0, 0x250)) + list(range(0x370, 0x500)) +
               list(range(0x1E00, 0x2070)) if ud.category(chr(c))[0] != "C"]
    marks = [chr(c) for c in range(0x300, 0x370)] + ["\u0483", "\u1dc4", "\u20d7"]
    out = []
    for c in letters + ["\u2116", "\u2122", "\u2126", "\u212a", "\u212b", "\u3000", "\ufeff",
                        "\uff21", "\uff41", "\uff1c", "\uff06", "\U0001f6a2", "\u4e2d"]:
        out += [c, c + "a", c + "A"]
    for base in "aeiouAEIOUcnsyzCNSYZ<=>\u00e9\u00c5\u03b1\u03bf\u03c5\u03a5\u0416\u0436":
        for m in marks:
            out.append(base + m + "x")
    for _ in range(3000):
        base = r.choice(letters + list("aeouAEOUs"))
        out.append(base + "".join(r.choice(marks) for _ in range(r.randint(1, 3))) +
                   r.choice(["", "a", "A", "\u03c5", " ."]))
    out += [
        "Łódź, Kaczyński, Škoda, Erdoğan, Dvořák, Nguyễn, Việt",
        "Ελλάδα, Θεσσαλονίκη, προϋπολογισμός, Ου ΟΥ ου ΘΕΣΣΑΛΟΝΙΚΗ",
        "Москва, Київ, Шостакович, Жуков, ЖКХ, Щука, Ющенко, Ъ Ь",
        "emoji 🚢. a 🚢🚢, b\u200b; (x 🚢) &amp 🚢; AT&T 🚢!",
        "Line\rone\r\ntwo\r",
        "\u2020\u00a0dagger \u2020 alone",
        "\x01\x1f\x7f\x80\x81\x8a\x92\x9c\x9f",
        "Stra\u00dfe \u00ad soft \u00ad hy\u00adphen",
        "e\u0301 e\u0323\u0301 \u00e9\u0323 \u1ec7 A\u030a \u212b \u2126 \u037e \u0387 <\u0338 =\u0338",
    ]
    # Long texts that pass the cut in the middle of a transliteration.
    out.append("Щ" * 80)
    out.append("a" * 253 + "Щ")
    out.append("a" * 254 + " 🚢.")
    for _ in range(1500):
        n = r.randint(1, 40)
        out.append("".join(r.choice(letters + marks + list("ab .,;&\r\n") + ["🚢", "\u00ad"])
                           for _ in range(n)))
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) == 2 else sys.exit("usage: vectors.py FOLDER")
    with open(os.path.join(folder, "conversion_vectors.txt"), "w") as f:
        for t in texts():
            got = convert(t, 255)
            f.write("%s\t%s\n" % (t.encode("utf-8").hex(), got.encode("latin-1").hex()))
    with open(os.path.join(folder, "bytetables.txt"), "w") as f:
        for name in SINGLE:
            cells = []
            for b in range(0x80, 0x100):
                ch = decode_byte(name, b)
                cells.append(ch.encode("utf-8").hex() if ch is not None else "-")
            f.write("%s %s\n" % (name, " ".join(cells)))


if __name__ == "__main__":
    main()
