// print.cpp - TAP_SNPrint (bounded formatting) and TAP_Print (a line for
// the journal's log).
#include <cstdarg>
#include <cstdio>

#include "receiver/internal.h"

// Both functions format through vsnprintf: TAP_SNPrint cuts the text to the caller's buffer, while
// TAP_Print measures first so that its line is not cut.
int32_t TAP_SNPrint(char *dst, uint32_t size, const char *fmt, ...) {
  if (!dst || size == 0) return 0;
  if (!fmt) {
    dst[0] = 0;
    return 0;
  }
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(dst, size, fmt, args);
  va_end(args);
  if (n < 0) {
    dst[0] = 0;
    return 0;
  }
  // vsnprintf returns the uncut length: 20 characters into size 8 store 7, so 7 is returned.
  return (uint32_t)n < size ? n : (int32_t)(size - 1);
}

void TAP_Print(const char *fmt, ...) {
  if (!fmt) return;
  va_list args, copy;
  va_start(args, fmt);
  // Measuring uses up a va_list, so the second pass needs its own.
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text(n > 0 ? n : 0, '\0');
  if (n > 0) vsnprintf(text.data(), n + 1, fmt, args);
  va_end(args);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::string utf8 = rx::Latin1ToUtf8(text);
  rx::LogLine(rx::LogKind::kPrint, "print: " + utf8, {{"text", utf8}});
}
