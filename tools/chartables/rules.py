"""The rules of the conversion into ISO 8859-1, one character at a time.

Shared by the table generator (chartables.py), which turns them into the
TAP's tables. The test vectors' script (vectors.py) does not use this file:
it applies the same rules to whole texts in a way of its own, so that the
two can check each other.
"""
import unicodedata as ud

# Letters without a decomposition that are written as shown.
LATIN_ROWS = {
    0x0110: "D", 0x0111: "d", 0x0126: "H", 0x0127: "h", 0x0131: "i", 0x0138: "k",
    0x0141: "L", 0x0142: "l", 0x014A: "N", 0x014B: "n", 0x0152: "OE", 0x0153: "oe",
    0x0166: "T", 0x0167: "t", 0x017F: "s", 0x0192: "f", 0x018F: "E", 0x0259: "e",
    0x1E9E: "SS",
}

# Greek capitals and what they are written as; lower case the same in lower case.
GREEK_LETTERS = {
    "Α": "A", "Β": "V", "Γ": "G", "Δ": "D", "Ε": "E", "Ζ": "Z", "Η": "I", "Θ": "TH",
    "Ι": "I", "Κ": "K", "Λ": "L", "Μ": "M", "Ν": "N", "Ξ": "X", "Ο": "O", "Π": "P",
    "Ρ": "R", "Σ": "S", "Τ": "T", "Υ": "Y", "Φ": "F", "Χ": "CH", "Ψ": "PS", "Ω": "O",
}

# Cyrillic capitals; lower case the same in lower case; "" is removed.
CYRILLIC_LETTERS = {
    "А": "A", "Б": "B", "В": "V", "Г": "G", "Ґ": "G", "Д": "D", "Ђ": "D", "Ѓ": "G",
    "Е": "E", "Ё": "E", "Є": "IE", "Ж": "ZH", "З": "Z", "Ѕ": "DZ", "И": "I", "І": "I",
    "Ї": "I", "Й": "I", "Ј": "J", "К": "K", "Л": "L", "Љ": "LJ", "М": "M", "Н": "N",
    "Њ": "NJ", "О": "O", "П": "P", "Р": "R", "С": "S", "Т": "T", "Ћ": "C", "Ќ": "K",
    "У": "U", "Ў": "U", "Ф": "F", "Х": "KH", "Ц": "TS", "Ч": "CH", "Џ": "DZ", "Ш": "SH",
    "Щ": "SHCH", "Ъ": "IE", "Ы": "Y", "Ь": "", "Э": "E", "Ю": "IU", "Я": "IA",
}

# Punctuation, spaces and the other characters that are not removed.
OTHERS = {0x02BC: "'", 0x02C6: "^", 0x02DC: "~", 0x20AC: "EUR", 0x2122: "TM",
          0x2116: "No", 0x2212: "-", 0x3000: " "}
for c in range(0x2000, 0x200B):
    OTHERS[c] = " "
OTHERS.update({0x202F: " ", 0x205F: " ", 0x2010: "-", 0x2011: "-", 0x2013: "-",
               0x2014: "-", 0x2018: "'", 0x2019: "'", 0x201A: ",", 0x201C: '"',
               0x201D: '"', 0x201E: '"', 0x2022: "\u00B7", 0x2026: "...", 0x2039: "'",
               0x203A: "'", 0x2032: "'", 0x2033: '"'})

# The kinds of a converted character beyond its text.
PLAIN, CASEPAIR, OMICRON, UPSILON, DAGGER = 0, 1, 2, 3, 4


def is_latin(c):
    return 0x0100 <= c <= 0x024F or 0x1E00 <= c <= 0x1EFF or c == 0x0259


def is_greek(c):
    return 0x0370 <= c <= 0x03FF or 0x1F00 <= c <= 0x1FFF


def is_cyrillic(c):
    return 0x0400 <= c <= 0x04FF


def latin1_text(s):
    """s when every character of it is drawn by the fonts, else None."""
    ok = all(0x20 <= ord(ch) <= 0x7E or (0xA0 <= ord(ch) <= 0xFF and ord(ch) != 0xAD)
             for ch in s)
    return s if s and ok else None


def is_mark(ch):
    return ud.category(ch).startswith("M")


def latin(c):
    if c in LATIN_ROWS:
        return LATIN_ROWS[c]
    d = ud.normalize("NFKD", chr(c))
    if d == chr(c):
        return ""
    out = ""
    i = 0
    while i < len(d):
        base = d[i]
        j = i + 1
        while j < len(d) and is_mark(d[j]):
            j += 1
        marks = d[i + 1:j]
        i = j
        b = ord(base)
        if base.isalpha() and b < 0x100:
            for m in marks:
                comp = ud.normalize("NFC", base + m)
                if len(comp) == 1 and 0xC0 <= ord(comp) <= 0xFF and comp.isalpha():
                    base = comp
                    break
            out += base
        else:
            # A piece that is not a letter of ISO 8859-1 goes by these rules again.
            out += convert(b)[0]
    return out


def greek(c):
    d = ud.normalize("NFKD", chr(c))
    letters = [ch for ch in d if not is_mark(ch)]
    if len(letters) == 1:
        ch = letters[0]
        upper = ch.upper() if ch != "ς" else "Σ"
        if upper in GREEK_LETTERS and ud.name(ch).startswith("GREEK"):
            text = GREEK_LETTERS[upper]
            lower = ch != upper
            if lower:
                text = text.lower()
            if upper == "Ο":
                return text, OMICRON
            if upper == "Υ" and "\u0308" not in d:
                return text, UPSILON
            if not lower and len(text) > 1:
                return text, CASEPAIR
            return text, PLAIN
    text = latin1_text(d)
    return (text, PLAIN) if text else ("", PLAIN)


def cyrillic(c):
    base = ud.normalize("NFD", chr(c))[0]
    upper = base.upper()
    if upper not in CYRILLIC_LETTERS or not ud.name(base).startswith("CYRILLIC"):
        return "", PLAIN
    text = CYRILLIC_LETTERS[upper]
    if base != upper:
        return text.lower(), PLAIN
    return text, CASEPAIR if len(text) > 1 else PLAIN


def convert(c):
    """The text and kind of one character of a text in composed form (NFC)."""
    if c < 0x20 or c == 0x7F:
        return "", PLAIN  # tab, line feed and carriage return are the code's
    if c < 0x7F:
        return chr(c), PLAIN
    if c <= 0x9F:
        try:
            w = bytes([c]).decode("cp1252")
        except UnicodeDecodeError:
            return "", PLAIN
        return convert(ord(w))
    if c <= 0xFF:
        return ("", PLAIN) if c == 0xAD else (chr(c), PLAIN)
    if is_latin(c):
        return latin(c), PLAIN
    if is_greek(c):
        return greek(c)
    if is_cyrillic(c):
        return cyrillic(c)
    if c == 0x2020:
        return "", DAGGER
    if c in OTHERS:
        return OTHERS[c], PLAIN
    if 0xFF01 <= c <= 0xFF5E:
        text = ud.normalize("NFKD", chr(c))
        return ("", PLAIN) if text in "<>&=" else (text, PLAIN)
    return "", PLAIN


def convert_alone(c):
    """A character on its own: its composed form, then the rules."""
    n = ud.normalize("NFC", chr(c))
    if len(n) != 1:
        return "".join(convert(ord(ch))[0] for ch in n), PLAIN
    return convert(ord(n))
