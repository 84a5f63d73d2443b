// discover.cpp - addresses: which ones the feed list takes, and the feeds
// that an HTML page announces, found with libxml2's HTML parser and
// resolved with its URI functions.
#include <libxml/HTMLparser.h>
#include <libxml/uri.h>

#include <cstring>
#include <memory>

#include "tools/feeds/feeds_tool.h"

namespace feeds_tool {
namespace {

// Characters a shell or the list itself would read as more than text. An
// address is only ever a word of an argument vector, never a shell's input,
// but one that holds them is refused all the same.
constexpr const char kRefused[] = ";|&$`<>()\\'\"*!{}";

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

// Attr - the value of attribute `name` of an element, "" when it has none.
std::string Attr(xmlNode *node, const char *name) {
  xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
  if (!value) return "";
  std::string out(reinterpret_cast<const char *>(value));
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

std::string Normalize(const std::string &address) {
  if (Lower(address.substr(0, 7)) == "feed://") return "http://" + address.substr(7);
  return address;
}

std::string AddressProblem(const std::string &address) {
  if (address.empty()) return "no address";
  if (address[0] == '-') return "starts with \"-\"";
  for (unsigned char c : address) {
    if (c <= ' ' || c == 0x7F) return "has a space or a control character";
    if (strchr(kRefused, c)) return std::string("has the character ") + static_cast<char>(c);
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
  return "";
}

std::vector<std::string> AnnouncedFeeds(const std::string &html, const std::string &pageAddress) {
  std::vector<std::string> feeds;
  htmlDocPtr doc =
      htmlReadMemory(html.data(), static_cast<int>(html.size()), pageAddress.c_str(), nullptr,
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                         HTML_PARSE_NONET | HTML_PARSE_COMPACT);
  if (!doc) return feeds;
  std::string base;
  Collect(xmlDocGetRootElement(doc), &base, pageAddress, &feeds);
  xmlFreeDoc(doc);
  return feeds;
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
