// web_page.h - the live receiver's web page: the files of receiver/web/
// (HTML, CSS, JavaScript, the icon), embedded in the binary at build time by
// cmake/embed_web.cmake. No build step of their own; edit them as they are.
#pragma once

#include <cstddef>
#include <string_view>

namespace rx::web {

struct PageFile {
  const char *path;  // "/" for index.html, else "/" and the file's name
  const char *type;  // Content-Type
  std::string_view body;
};

extern const PageFile kPageFiles[];
extern const size_t kPageFileCount;

// The file served at `path`; an empty body when there is none.
inline std::string_view PageFileAt(std::string_view path) {
  for (size_t i = 0; i < kPageFileCount; ++i)
    if (kPageFiles[i].path == path) return kPageFiles[i].body;
  return {};
}

}  // namespace rx::web
