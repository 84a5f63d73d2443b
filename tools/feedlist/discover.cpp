// discover.cpp - addresses: which ones the feed list takes, and the feeds
// that an HTML page announces, found with libxml2's HTML parser and
// resolved with its URI functions, after a linear pass that refuses a page
// whose parse would cost more than any page needs.
#include <arpa/inet.h>
#include <libxml/HTMLparser.h>
#include <libxml/uri.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "tools/feedlist/feeds_tool.h"

namespace feeds_tool {
namespace {

// The sizes of the working texts that the ticker splits an address into
// before it runs wget (the folder part, the file name, the query, and the
// whole address when there is no query): an address whose part does not
// fit is one the ticker cannot fetch.
constexpr size_t kFolderSize = 256;
constexpr size_t kFileSize = 256;
constexpr size_t kQuerySize = 512;
constexpr size_t kAddressSize = 512;

std::string Lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n\f");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n\f");
  return s.substr(a, b - a + 1);
}

// The HTML parser looks each new attribute up among the earlier ones of its
// tag, so one tag of n attributes costs n * n / 2 comparisons: 100,000 in a
// 1 MB page took 38 s. Pages use a few a tag; at 256, a 1 MB page made of
// nothing but such tags parses in 0.2 s, one of four-attribute tags in 0.1.
constexpr size_t kMaxPageAttributes = 256;
// Places that the parser may read two ways (an end tag where a script's
// text starts, a malformed end tag or doctype) are counted both ways; a
// page has a few at most, so one with more is not read.
constexpr size_t kMaxReadings = 64;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// StartsWithNoCase - s has `word` (lower case) at `at`.
bool StartsWithNoCase(const std::string &s, size_t at, const char *word) {
  size_t n = strlen(word);
  if (s.size() - at < n) return false;
  for (size_t i = 0; i < n; i++) {
    char c = s[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// CommentEnd - the position after a comment whose text starts at `at`:
// after its first "-->" or "--!>".
size_t CommentEnd(const std::string &s, size_t at) {
  for (size_t i = at; i < s.size(); i++) {
    if (s[i] != '>') continue;
    if (i >= at + 2 && s[i - 1] == '-' && s[i - 2] == '-') return i + 1;
    if (i >= at + 3 && s[i - 1] == '!' && s[i - 2] == '-' && s[i - 3] == '-') return i + 1;
  }
  return s.size();
}

// RawTextEnd - the position of the "</name" that ends the text of a script
// or style element starting at `at`.
size_t RawTextEnd(const std::string &s, size_t at, const std::string &name) {
  for (size_t i = at; i < s.size(); i++) {
    if (s[i] == '<' && i + 1 < s.size() && s[i + 1] == '/' &&
        StartsWithNoCase(s, i + 2, name.c_str()))
      return i;
  }
  return s.size();
}

// What may follow "</" and "<?" for the parser to read an end tag or a
// processing instruction (the page is read as ISO 8859-1, whose letters
// from 0xC0 on start a name of the latter).
bool EndTagStart(char c) {
  return IsLetter(c) || c == '_' || c == ':' || c == '.';
}
bool PiStart(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return IsLetter(c) || c == '_' || c == ':' || (u >= 0xC0 && u != 0xD7 && u != 0xF7);
}

// What the parser takes for a name of a tag or an attribute.
bool HtmlNameStart(char c) {
  return IsLetter(c) || c == '_' || c == ':' || c == '.';
}
bool HtmlNameChar(char c) {
  return HtmlNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}
bool HtmlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The parser reads a name in pieces of this many characters; each piece
// after the first is one more attribute.
constexpr size_t kNamePiece = 100;

// LooseCount - the most attributes a tag in s[at, end) could have, taking
// every word as one (a value too, quotes and "=" as breaks): for a stretch
// that the parser should skip as a whole, in case it does not.
size_t LooseCount(const std::string &s, size_t at, size_t end) {
  size_t most = 0;
  size_t words = 0, letters = 0;
  bool inTag = false, inWord = false;
  for (size_t i = at; i < end; i++) {
    char c = s[i];
    if (c == '>') {
      inTag = false;
    } else if (c == '<' && i + 1 < end && (EndTagStart(s[i + 1]) || PiStart(s[i + 1]))) {
      // A "<" inside a tag does not start another: the parser passes it
      // over as a word that is no name, and goes on with the same tag.
      if (!inTag) words = 0;
      inTag = true;
      inWord = true;
    } else if (IsBlank(c) || c == '=' || c == '"' || c == '\'' || c == '/') {
      inWord = false;
    } else if (inTag && (!inWord || ++letters % kNamePiece == 0)) {
      if (!inWord) letters = 0;
      inWord = true;
      words++;
      if (words > most) most = words;
    }
  }
  return most;
}

// SkipToClose - for "</name ...", "<!DOCTYPE" and "<?name", which the parser
// reads up to the first ">" and no further: the position after it, and
// their LooseCount into *most.
size_t SkipToClose(const std::string &s, size_t at, size_t *most) {
  size_t end = s.find('>', at);
  if (end == std::string::npos) end = s.size();
  size_t loose = LooseCount(s, at, end);
  if (loose > *most) *most = loose;
  return end < s.size() ? end + 1 : end;
}

// StartTag - reads the tag whose name starts at `at` as the parser does;
// its attributes go to *attrs, and *opens is the name of a script or style
// element whose text follows, else "". A quoted value may hold ">"; a word
// that is no name is passed over up to a blank or ">" (quotes or not).
size_t StartTag(const std::string &s, size_t at, size_t *attrs, std::string *opens) {
  size_t n = s.size();
  size_t i = at;
  while (i < n && HtmlNameChar(s[i])) i++;
  std::string name = Lower(s.substr(at, i - at));
  *attrs = (i - at - 1) / kNamePiece;
  opens->clear();
  while (i < n) {
    while (i < n && HtmlBlank(s[i])) i++;
    if (i >= n) break;
    if (s[i] == '>') {
      if (name == "script" || name == "style") *opens = name;
      return i + 1;
    }
    if (s[i] == '/' && i + 1 < n && s[i + 1] == '>') return i + 2;
    if (!HtmlNameStart(s[i])) {
      while (i < n && !HtmlBlank(s[i]) && s[i] != '>' &&
             !(s[i] == '/' && i + 1 < n && s[i + 1] == '>'))
        i++;
      continue;
    }
    size_t start = i;
    while (i < n && HtmlNameChar(s[i])) i++;
    *attrs += 1 + (i - start - 1) / kNamePiece;
    while (i < n && HtmlBlank(s[i])) i++;
    if (i < n && s[i] == '=') {
      i++;
      while (i < n && HtmlBlank(s[i])) i++;
      if (i < n && (s[i] == '"' || s[i] == '\'')) {
        size_t close = s.find(s[i], i + 1);
        i = close == std::string::npos ? n : close + 1;
      } else {
        while (i < n && !HtmlBlank(s[i]) && s[i] != '>') i++;
      }
    }
  }
  return n;
}

// Attr - the value of attribute `name` of an element, "" when it has none,
// in the page's own bytes (the parser read them as ISO 8859-1 and gives
// them as UTF-8 of characters below 256).
std::string Attr(xmlNode *node, const char *name) {
  xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
  if (!value) return "";
  std::string out;
  for (const xmlChar *p = value; *p; p++) {
    if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      out += static_cast<char>(((*p & 0x1F) << 6) | (p[1] & 0x3F));
      p++;
    } else {
      out += static_cast<char>(*p);
    }
  }
  xmlFree(value);
  return out;
}

bool HasToken(const std::string &list, const std::string &token) {
  size_t at = 0;
  std::string words = Lower(list);
  while (at < words.size()) {
    size_t start = words.find_first_not_of(" \t\r\n\f", at);
    if (start == std::string::npos) break;
    size_t end = words.find_first_of(" \t\r\n\f", start);
    if (end == std::string::npos) end = words.size();
    if (words.compare(start, end - start, token) == 0) return true;
    at = end;
  }
  return false;
}

// Resolve - `href` against `base`; "" when it cannot be resolved.
std::string Resolve(const std::string &href, const std::string &base) {
  xmlChar *built = xmlBuildURI(reinterpret_cast<const xmlChar *>(href.c_str()),
                               reinterpret_cast<const xmlChar *>(base.c_str()));
  if (!built) return "";
  std::string out(reinterpret_cast<const char *>(built));
  xmlFree(built);
  return out;
}

void Collect(xmlNode *node, std::string *base, const std::string &page,
             std::vector<std::string> *feeds) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const char *name = reinterpret_cast<const char *>(node->name);
    if (strcmp(name, "base") == 0 && base->empty()) {
      std::string href = Trim(Attr(node, "href"));
      if (!href.empty()) *base = Resolve(href, page);
    } else if (strcmp(name, "link") == 0 && HasToken(Attr(node, "rel"), "alternate")) {
      std::string type = Lower(Trim(Attr(node, "type")));
      std::string href = Trim(Attr(node, "href"));
      if ((type == "application/rss+xml" || type == "application/atom+xml") && !href.empty()) {
        std::string resolved = Resolve(href, base->empty() ? page : *base);
        if (!resolved.empty()) feeds->push_back(resolved);
      }
    }
    Collect(node->children, base, page, feeds);
  }
}

}  // namespace

namespace {

// DecodeUnreserved - percent-encoded letters, digits and "-._~" as
// themselves; every other encoding stays, its digits in upper case.
std::string DecodeUnreserved(const std::string &s) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] != '%' || i + 2 >= s.size() || hex(s[i + 1]) < 0 || hex(s[i + 2]) < 0) {
      out += s[i];
      continue;
    }
    char c = static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
    bool unreserved = IsLetter(c) || (c >= '0' && c <= '9') || strchr("-._~", c);
    if (unreserved && c != 0) {
      out += c;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[(static_cast<unsigned char>(c) >> 4) & 15];
      out += kHex[static_cast<unsigned char>(c) & 15];
    }
    i += 2;
  }
  return out;
}

// RemoveDotSegments - a path without its "." and ".." segments, read as
// RFC 3986 (5.2.4) reads them; "//" stays.
std::string RemoveDotSegments(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (in.rfind("../", 0) == 0) {
      in.erase(0, 3);
    } else if (in.rfind("./", 0) == 0) {
      in.erase(0, 2);
    } else if (in.rfind("/./", 0) == 0) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.rfind("/../", 0) == 0 || in == "/..") {
      in = "/" + in.substr(in.size() == 3 ? 3 : 4);
      size_t last = out.rfind('/');
      out.erase(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      size_t next = in.find('/', 1);
      if (next == std::string::npos) next = in.size();
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

}  // namespace

std::string Canonical(const std::string &address) {
  std::string a = Normalize(address);
  size_t hash = a.find('#');
  if (hash != std::string::npos) a.resize(hash);
  size_t colon = a.find("://");
  if (colon == std::string::npos) return a;
  std::string scheme = Lower(a.substr(0, colon));
  size_t start = colon + 3;
  size_t end = a.find_first_of("/?", start);
  if (end == std::string::npos) end = a.size();
  std::string authority = a.substr(start, end - start);
  std::string rest = a.substr(end);
  size_t mark = rest.find('?');
  std::string path = rest.substr(0, mark);
  std::string query = mark == std::string::npos ? "" : rest.substr(mark + 1);

  std::string userinfo;
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    userinfo = authority.substr(0, at + 1);
    authority.erase(0, at + 1);
  }
  std::string host = authority, port;
  size_t portColon = host[0] == '[' ? host.find("]:") : host.rfind(':');
  if (portColon != std::string::npos) {
    if (host[0] == '[') portColon++;
    port = host.substr(portColon + 1);
    host.resize(portColon);
  }
  host = Lower(DecodeUnreserved(host));
  // A host in numbers is read as the resolver reads it: 127.1 and
  // 127.000.000.001 are 127.0.0.1.
  in_addr numeric;
  char text[INET_ADDRSTRLEN];
  if (!host.empty() && host[0] != '[' && inet_aton(host.c_str(), &numeric) &&
      inet_ntop(AF_INET, &numeric, text, sizeof text))
    host = text;
  if (!port.empty() && port.size() <= 10 &&
      port.find_first_not_of("0123456789") == std::string::npos) {
    unsigned long n = std::stoul(port);
    if (n <= 65535) port = std::to_string(n);
  }
  if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) port.clear();
  path = RemoveDotSegments(DecodeUnreserved(path));
  if (path.empty()) path = "/";
  query = DecodeUnreserved(query);
  return scheme + "://" + userinfo + host + (port.empty() ? "" : ":" + port) + path +
         (query.empty() ? "" : "?" + query);
}

std::string Shown(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Normalize(const std::string &address) {
  if (Lower(address.substr(0, 7)) == "feed://") return "http://" + address.substr(7);
  return address;
}

namespace {

// SplitProblem - why the ticker could not split the address for wget as
// its download does (the last "/" of the whole address, then the first "?"
// after it); empty when every part fits its working text.
std::string SplitProblem(const std::string &address) {
  size_t slash = address.rfind('/');
  if (slash == std::string::npos) return "has no \"/\"";
  size_t mark = address.find('?', slash + 1);
  size_t name = (mark == std::string::npos ? address.size() : mark) - slash - 1;
  size_t query = mark == std::string::npos ? 0 : address.size() - mark - 1;
  if (slash >= kFolderSize)
    return "too long for the ticker: more than " + std::to_string(kFolderSize - 1) +
           " characters before its last \"/\"";
  if (name >= kFileSize)
    return "too long for the ticker: more than " + std::to_string(kFileSize - 1) +
           " characters after its last \"/\"";
  if (query >= kQuerySize)
    return "too long for the ticker: a query of more than " + std::to_string(kQuerySize - 1) +
           " characters";
  if (query == 0 && address.size() >= kAddressSize)
    return "too long for the ticker: more than " + std::to_string(kAddressSize - 1) +
           " characters without a query";
  return "";
}

// IsHostName - a host as people type it without a scheme: letters, digits,
// "-" and "." with at least one ".", or localhost; a port may follow.
bool IsHostName(const std::string &authority) {
  std::string host = authority;
  size_t colon = host.find(':');
  if (colon != std::string::npos) {
    std::string port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
      return false;
    host.resize(colon);
  }
  if (host.empty() || host.size() > 253 || host[0] == '-' || host[0] == '.') return false;
  for (char c : host)
    if (!IsLetter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  return host.find('.') != std::string::npos || Lower(host) == "localhost";
}

}  // namespace

std::vector<std::string> Spellings(const std::string &typed) {
  if (typed.find("://") != std::string::npos) return {typed};
  size_t end = typed.find_first_of("/?#");
  if (!IsHostName(typed.substr(0, end))) return {typed};
  // A site is fetched at its root; the list keeps the address as checked.
  std::string rest = end == std::string::npos ? "/" : typed.substr(end);
  if (rest[0] != '/') rest = "/" + rest;
  std::string address = typed.substr(0, end) + rest;
  return {"https://" + address, "http://" + address};
}

std::string AddressProblem(const std::string &address) {
  if (address.empty()) return "no address";
  if (address[0] == '-') return "starts with \"-\"";
  for (unsigned char c : address) {
    // wget takes one word, the list's line ends at a line break, and a
    // screen would get a control byte.
    if (c <= ' ' || c == 0x7F) return "has a space or a control character";
    if (c == ';') return "has the character ; (the feed list's separator of address and flag)";
  }
  if (address.size() > 1023) return "longer than 1023 characters";
  std::unique_ptr<xmlURI, void (*)(xmlURIPtr)> uri(xmlParseURI(address.c_str()), xmlFreeURI);
  if (!uri || !uri->scheme) return "not an address";
  std::string scheme = Lower(uri->scheme);
  if (scheme != "http" && scheme != "https" && scheme != "feed")
    return "not an http, https or feed address";
  if (!uri->server || !*uri->server) return "no host";
  // feed.lst skips lines of 10 characters or fewer: "address;1" must be longer.
  if (address.size() < 9) return "too short";
  return SplitProblem(address);
}

namespace {

// PageScan - MostTagAttributes. Where a script's or style's text starts
// with markup, the parser reads it either as markup or as text, depending
// on which elements are open; both readings are counted, each from where
// it goes on, and a reading already counted from a place is not counted
// again. Only those places recurse, at most kMaxReadings deep.
class PageScan {
 public:
  explicit PageScan(const std::string &s) : s_(s) {}
  // The most attributes of a tag from `at` on, in the text of element
  // `raw` (script or style) or, when it is "", outside such a text.
  size_t From(size_t at, const std::string &raw) {
    auto key = std::make_pair(at, raw);
    auto known = counted_.find(key);
    if (known != counted_.end()) return known->second;
    size_t most = Scan(at, raw);
    counted_[key] = most;
    return most;
  }
  size_t branches = 0;  // places read both ways

 private:
  // Closes - the end tag of `raw` itself stands at `at`.
  bool Closes(size_t at, const std::string &raw) const {
    size_t after = at + 2 + raw.size();
    return s_.compare(at, 2, "</") == 0 && StartsWithNoCase(s_, at + 2, raw.c_str()) &&
           (after >= s_.size() || !HtmlNameChar(s_[after]));
  }

  size_t Scan(size_t i, std::string raw) {
    const std::string &s = s_;
    size_t most = 0;
    while (i < s.size()) {
      if (!raw.empty()) {
        if (Closes(i, raw)) {
          raw.clear();
          continue;
        }
        // Where a script's text starts, or goes on after an end tag, the
        // parser reads markup: a start tag that closes the element (only
        // <noscript> a script's text, <body> and <frameset> a style's) and
        // an end tag, which closes it or not by the elements that are open
        // ("</scriptx>", "</p>"). The latter is counted both ways.
        if (i + 1 < s.size() && s[i] == '<' && IsLetter(s[i + 1])) {
          size_t j = i + 1;
          while (j < s.size() && HtmlNameChar(s[j])) j++;
          std::string name = Lower(s.substr(i + 1, j - i - 1));
          if ((raw == "script" && name == "noscript") ||
              (raw == "style" && (name == "body" || name == "frameset"))) {
            raw.clear();
            continue;
          }
        } else if (s.compare(i, 2, "</") == 0) {
          if (++branches > kMaxReadings) return most;
          size_t close = s.find('>', i);
          size_t inText = close == std::string::npos ? 0 : From(close + 1, raw);
          return std::max({most, inText, From(i, "")});
        }
        i = RawTextEnd(s, i, raw);
        continue;
      }
      size_t lt = s.find('<', i);
      if (lt == std::string::npos) break;
      i = lt + 1;
      if (i >= s.size()) break;
      char next = s[i];
      char after = i + 1 < s.size() ? s[i + 1] : '\0';
      if (s.compare(i, 3, "!--") == 0) {
        i = CommentEnd(s, i + 3);
      } else if (next == '/' && EndTagStart(after)) {
        size_t j = i + 1;
        while (j < s.size() && HtmlNameChar(s[j])) j++;
        while (j < s.size() && HtmlBlank(s[j])) j++;
        if (j < s.size() && s[j] == '>') {
          i = j + 1;
          continue;
        }
        // An end tag with more than its name: read up to its ">" or, as
        // the parser may, ending where its name does. Both are counted.
        if (++branches > kMaxReadings) return most;
        size_t skipped = SkipToClose(s, i, &most);
        return std::max({most, From(j, ""), From(skipped, "")});
      } else if (next == '?' && PiStart(after)) {
        i = SkipToClose(s, i, &most);
      } else if (next == '!' && StartsWithNoCase(s, i + 1, "doctype")) {
        size_t j = i + 8;
        while (j < s.size() && HtmlBlank(s[j])) j++;
        while (j < s.size() && HtmlNameChar(s[j])) j++;
        while (j < s.size() && HtmlBlank(s[j])) j++;
        if (j < s.size() && s[j] == '>') {
          i = j + 1;
          continue;
        }
        // Any other: read up to its ">" or, as the parser may where it
        // does not expect one, ending after its name. Both are counted.
        if (++branches > kMaxReadings) return most;
        size_t skipped = SkipToClose(s, i, &most);
        return std::max({most, From(j, ""), From(skipped, "")});
      } else if (IsLetter(next)) {
        size_t attrs;
        i = StartTag(s, i, &attrs, &raw);
        if (attrs > most) most = attrs;
      }
      // Anything else ("<!x", "< ", "</ ") is read on as text: a tag in it
      // is counted rather than skipped.
    }
    return most;
  }

  const std::string &s_;
  std::map<std::pair<size_t, std::string>, size_t> counted_;
};

}  // namespace

size_t MostTagAttributes(const std::string &html, bool *tooMany) {
  PageScan scan(html);
  size_t most = scan.From(0, "");
  *tooMany = scan.branches > kMaxReadings;
  return most;
}

bool AnnouncedFeeds(const std::string &html, const std::string &pageAddress,
                    std::vector<std::string> *feeds, std::string *why) {
  feeds->clear();
  // A NUL byte the parser reads in ways of its own (past it, or not, by
  // where it stands); as a blank it is read alike by both.
  std::string page = html;
  std::replace(page.begin(), page.end(), '\0', ' ');
  bool tooMany = false;
  if (MostTagAttributes(page, &tooMany) > kMaxPageAttributes) {
    *why =
        "page refused: a tag with more than " + std::to_string(kMaxPageAttributes) + " attributes";
    return false;
  }
  if (tooMany) {
    *why = "page refused: more than " + std::to_string(kMaxReadings) +
           " places that the HTML parser may read two ways";
    return false;
  }
  htmlDocPtr doc =
      // As ISO 8859-1, whatever the page declares: one character a byte, as
      // the count above reads it (a page in UTF-16 or EBCDIC would be
      // another text to the parser than to the count).
      htmlReadMemory(page.data(), static_cast<int>(page.size()), pageAddress.c_str(), "ISO-8859-1",
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                         HTML_PARSE_NONET | HTML_PARSE_COMPACT);
  if (!doc) return true;
  std::string base;
  Collect(xmlDocGetRootElement(doc), &base, pageAddress, feeds);
  xmlFreeDoc(doc);
  return true;
}

std::string Latin1ToUtf8(const std::string &latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace feeds_tool
