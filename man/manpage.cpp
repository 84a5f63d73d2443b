// manpage.cpp - reads a manual page's source (see manpage.h) into blocks
// and writes them as roff for `man` or as the plain text of --help.
//
// Index:
//   [SECTION] Reading the source
//   [SECTION] Roff
//   [SECTION] Plain text
#include "man/manpage.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace novti_man {
namespace {

// [SECTION] Reading the source

struct Block {
  enum Kind { kSection, kParagraph, kLiteral, kItem } kind = kParagraph;
  std::string text;                     // section title, paragraph text, item term
  std::vector<std::string> paragraphs;  // an item's text
  std::vector<std::string> lines;       // a literal block's lines
};

struct Page {
  std::string name, section, summary;
  std::vector<Block> blocks;
};

std::vector<std::string> Lines(const std::string &source) {
  std::vector<std::string> lines;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Blank(const std::string &line) {
  return line.find_first_not_of(' ') == std::string::npos;
}

bool Literal(const std::string &line) {
  return line.compare(0, 4, "    ") == 0 && !Blank(line);
}

// ItemText - a line of an item's text: exactly two blanks, then words.
bool ItemText(const std::string &line) {
  return line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ';
}

// Joined - words of consecutive lines as one line.
void Join(std::string *text, const std::string &line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return;
  if (!text->empty()) *text += ' ';
  *text += line.substr(start);
}

Page Read(const std::string &source) {
  Page page;
  std::vector<std::string> lines = Lines(source);
  if (lines.empty()) return page;
  // NAME(SECTION) -- SUMMARY
  const std::string &head = lines[0];
  size_t open = head.find('('), close = head.find(')'), dash = head.find(" -- ");
  if (open != std::string::npos && close != std::string::npos && open < close) {
    page.name = head.substr(0, open);
    page.section = head.substr(open + 1, close - open - 1);
  }
  if (dash != std::string::npos) page.summary = head.substr(dash + 4);

  size_t i = 1;
  while (i < lines.size()) {
    const std::string &line = lines[i];
    Block block;
    if (Blank(line)) {
      i++;
      continue;
    }
    if (line.compare(0, 2, "# ") == 0) {
      block.kind = Block::kSection;
      block.text = line.substr(2);
      i++;
    } else if (Literal(line)) {
      // Blank lines belong to the block only when more of it follows.
      block.kind = Block::kLiteral;
      while (i < lines.size() && (Literal(lines[i]) || Blank(lines[i]))) {
        size_t next = i;
        while (next < lines.size() && Blank(lines[next])) next++;
        if (next == lines.size() || !Literal(lines[next])) break;
        for (; i < next; i++) block.lines.push_back("");
        block.lines.push_back(lines[i].substr(4));
        i++;
      }
    } else if (line.compare(0, 2, "- ") == 0) {
      block.kind = Block::kItem;
      block.text = line.substr(2);
      i++;
      std::string paragraph;
      while (i < lines.size()) {
        if (ItemText(lines[i])) {
          Join(&paragraph, lines[i]);
          i++;
          continue;
        }
        // A blank line ends the paragraph; more text lines after it go on
        // with the item.
        size_t next = i;
        while (next < lines.size() && Blank(lines[next])) next++;
        if (next == i || next == lines.size() || !ItemText(lines[next])) break;
        if (!paragraph.empty()) block.paragraphs.push_back(paragraph);
        paragraph.clear();
        i = next;
      }
      if (!paragraph.empty()) block.paragraphs.push_back(paragraph);
    } else {
      block.kind = Block::kParagraph;
      while (i < lines.size() && !Blank(lines[i])) Join(&block.text, lines[i++]);
    }
    page.blocks.push_back(block);
  }
  return page;
}

// [SECTION] Roff

// RoffEscape - characters that roff would read as its own: the backslash,
// and the hyphen where it is typed (an option), which must stay a minus.
std::string RoffEscape(const std::string &text, bool typed) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-' && typed)
      out += "\\-";
    else
      out += c;
  }
  return out;
}

// RoffLine - a line of text that cannot be read as a request: one that
// begins with "." or "'" gets a zero-width character in front.
std::string RoffLine(const std::string &text) {
  if (!text.empty() && (text[0] == '.' || text[0] == '\'')) return "\\&" + text;
  return text;
}

// Span - the markup at text[i] (` or *) and its end; false when it is a
// plain character there.
bool Span(const std::string &text, size_t i, size_t *end) {
  char mark = text[i];
  if (mark != '`' && mark != '*') return false;
  if (i + 1 >= text.size() || text[i + 1] == ' ') return false;
  *end = text.find(mark, i + 1);
  return *end != std::string::npos;
}

// RoffInline - a paragraph or term with its `code` bold and *NAME* italic;
// the whole of a term is typed, so its hyphens stay minus signs.
std::string RoffInline(const std::string &text, bool typed = false) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    size_t end;
    if (Span(text, i, &end)) {
      std::string inner = text.substr(i + 1, end - i - 1);
      out += (text[i] == '`' ? "\\fB" : "\\fI") + RoffEscape(inner, true) + "\\fR";
      i = end;
    } else {
      out += RoffEscape(std::string(1, text[i]), typed);
    }
  }
  return RoffLine(out);
}

std::string Upper(const std::string &text) {
  std::string out = text;
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// [SECTION] Plain text

constexpr size_t kWidth = 79;
constexpr size_t kTermColumn = 24;

// PlainInline - the text without its markup.
std::string PlainInline(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    size_t end;
    if (Span(text, i, &end)) {
      out += text.substr(i + 1, end - i - 1);
      i = end;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Wrapped - words filled into lines of at most kWidth columns, each line
// indented by `indent`, the first one starting at column `first` (the rest
// of the first line is the caller's, e.g. a term).
std::string Wrapped(const std::string &text, size_t indent, size_t first) {
  std::istringstream words(text);
  std::string out, word;
  size_t column = first;
  bool lineStart = true;
  while (words >> word) {
    if (!lineStart && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    if (!lineStart) {
      out += ' ';
      column++;
    }
    out += word;
    column += word.size();
    lineStart = false;
  }
  return out + "\n";
}

// UsageLines - the SYNOPSIS's literal lines, the first after "usage: ".
std::string UsageLines(const Page &page) {
  std::string out;
  bool inSynopsis = false;
  for (const Block &block : page.blocks) {
    if (block.kind == Block::kSection) inSynopsis = block.text == "SYNOPSIS";
    if (!inSynopsis || block.kind != Block::kLiteral) continue;
    for (const std::string &line : block.lines)
      out += (out.empty() ? "usage: " : "       ") + line + "\n";
  }
  return out;
}

bool InHelp(const std::string &title) {
  return title == "OPTIONS" || title == "COMMANDS" || title == "EXIT STATUS";
}

// Title - "EXIT STATUS" as a heading of the help: "Exit status:".
std::string Title(const std::string &title) {
  std::string out = title;
  for (size_t i = 1; i < out.size(); i++)
    out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  return out + ":";
}

}  // namespace

std::string Roff(const std::string &source) {
  Page page = Read(source);
  std::string out = ".\\\" Made by novti-mangen from man/" + page.name + ".md; edit that file.\n";
  out += ".TH " + RoffEscape(Upper(page.name), true) + " " + page.section +
         " \"\" \"NOVTI\" \"NOVTI manual\"\n";
  out += ".SH NAME\n" + RoffEscape(page.name, true) + " \\- " + RoffInline(page.summary) + "\n";
  for (const Block &block : page.blocks) {
    switch (block.kind) {
      case Block::kSection:
        out += ".SH \"" + Upper(block.text) + "\"\n";
        break;
      case Block::kParagraph:
        out += ".PP\n" + RoffInline(block.text) + "\n";
        break;
      case Block::kLiteral:
        out += ".PP\n.RS 4\n.nf\n";
        for (const std::string &line : block.lines) out += RoffLine(RoffEscape(line, true)) + "\n";
        out += ".fi\n.RE\n";
        break;
      case Block::kItem:
        out += ".TP\n" + RoffInline(block.text, true) + "\n";
        for (size_t p = 0; p < block.paragraphs.size(); p++)
          out += (p ? ".IP\n" : "") + RoffInline(block.paragraphs[p]) + "\n";
        break;
    }
  }
  return out;
}

std::string Help(const std::string &source) {
  Page page = Read(source);
  std::string out = UsageLines(page);
  bool shown = false;
  for (const Block &block : page.blocks) {
    if (block.kind == Block::kSection) {
      shown = InHelp(block.text);
      if (shown) out += "\n" + Title(block.text) + "\n";
      continue;
    }
    if (!shown) continue;
    switch (block.kind) {
      case Block::kParagraph:
        out += "  " + Wrapped(PlainInline(block.text), 2, 2);
        break;
      case Block::kLiteral:
        for (const std::string &line : block.lines) out += "    " + line + "\n";
        break;
      case Block::kItem: {
        std::string term = "  " + PlainInline(block.text);
        bool sameLine = term.size() + 2 <= kTermColumn;
        out += term;
        for (size_t p = 0; p < block.paragraphs.size(); p++) {
          if (p > 0 || !sameLine)
            out += (p == 0 ? "\n" : "") + std::string(kTermColumn, ' ');
          else
            out += std::string(kTermColumn - term.size(), ' ');
          out += Wrapped(PlainInline(block.paragraphs[p]), kTermColumn, kTermColumn);
        }
        if (block.paragraphs.empty()) out += "\n";
        break;
      }
      case Block::kSection:
        break;
    }
  }
  return out + "\nThe manual page " + page.name + "(" + page.section + ") tells more.\n";
}

std::string Usage(const std::string &source) {
  return UsageLines(Read(source));
}

std::string VersionLine(const std::string &program, const std::string &tapName,
                        const std::string &buildDate) {
  return program + " (" + tapName + ") built " + buildDate;
}

}  // namespace novti_man
