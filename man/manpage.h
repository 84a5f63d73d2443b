// manpage.h - the manual pages of the user programs (novti-receiver,
// novti-feeds, novti-feedcheck). Each page is written once, as
// man/<program>.md, and becomes two things: the roff page that `man`
// shows (written at build time by novti-mangen and installed with the
// programs), and the text that the program's --help prints (rendered from
// the same source, which is embedded in the program). So the page and the
// help never say different things.
//
// The source is a small part of markdown:
//
//   line 1      NAME(SECTION) -- the one-line summary
//   # TITLE     a section: SYNOPSIS, DESCRIPTION, OPTIONS, ...
//   4 blanks    a literal line, kept as it is (blank lines inside a block too)
//   - TERM      an item of a list of terms (an option, a command); the lines
//               after it that start with exactly 2 blanks are its text, and
//               a blank line followed by more such lines starts its next
//               paragraph
//   otherwise   a paragraph, up to the next blank line
//
// In paragraphs and terms, `code` is a word to type as it is (bold on the
// page) and *NAME* a placeholder (italic).
//
// --help prints the SYNOPSIS as "usage:" lines, then the sections OPTIONS,
// COMMANDS and EXIT STATUS; a usage error prints the "usage:" lines alone.
#pragma once

#include <string>

namespace novti_man {

// This program's page source (man/<program>.md), embedded at build time by
// cmake/embed_text.cmake; each program links its own.
extern const char kPageSource[];

// The page as roff for man(7), the format `man` reads.
std::string Roff(const std::string &source);
// The text of --help.
std::string Help(const std::string &source);
// The "usage:" lines of the SYNOPSIS.
std::string Usage(const std::string &source);
// The line --version prints: the program, the TAP's program name and
// version from its identification record, and its build date, e.g.
// "novti-feeds (NOVTI 1.14) built Sep 5 2010".
std::string VersionLine(const std::string &program, const std::string &tapName,
                        const std::string &buildDate);

}  // namespace novti_man
