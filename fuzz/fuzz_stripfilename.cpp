// fuzz_stripfilename.cpp - stripfilename on any address of up to 1023
// characters, into working texts of the sizes the download uses (folder and
// file 256 bytes, query 512).
//
// Every buffer is a heap block of exactly its size, so AddressSanitizer sees
// any byte written past it. Where the parts fit, the split must be the one
// the download relies on: folder up to the last "/", the file after it up to
// its first "?", the query after that "?".
#include <cstdlib>
#include <cstring>
#include <string>

#include "feeds/feeds.h"
#include "fuzz/fuzz_support.h"

using namespace novti_fuzz;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  BootOnce();
  return 0;
}

static const size_t kUrlSize = 1024, kFolderSize = 256, kFileSize = 256, kQuerySize = 512;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t n = size > kUrlSize - 1 ? kUrlSize - 1 : size;
  char *url = (char *)malloc(kUrlSize);
  memcpy(url, data, n);
  url[n] = 0;
  std::string address(url);
  // Only a leading "feed://" is rewritten.
  if (address.rfind("feed://", 0) == 0) address.replace(0, 7, "http://");

  char *folder = (char *)malloc(kFolderSize);
  char *file = (char *)malloc(kFileSize);
  char *query = (char *)malloc(kQuerySize);
  memset(folder, 0x5A, kFolderSize);
  memset(file, 0x5A, kFileSize);
  memset(query, 0x5A, kQuerySize);

  stripfilename(url, folder, file, query);

  if (address != url) Fail("the address was not rewritten as expected", url);
  if (!Terminated(folder, kFolderSize) || !Terminated(file, kFileSize) ||
      !Terminated(query, kQuerySize))
    Fail("a part lacks its end");
  size_t slash = address.rfind('/');
  if (slash != std::string::npos) {
    std::string wantFolder = address.substr(0, slash);
    std::string name = address.substr(slash + 1);
    size_t mark = name.find('?');
    std::string wantFile = name.substr(0, mark);
    std::string wantQuery = mark == std::string::npos ? "" : name.substr(mark + 1);
    if (wantFolder.size() < kFolderSize && wantFolder != folder) Fail("wrong folder part", folder);
    if (wantFile.size() < kFileSize && wantFile != file) Fail("wrong file name", file);
    if (wantQuery.size() < kQuerySize && wantQuery != query) Fail("wrong query", query);
  }
  free(query);
  free(file);
  free(folder);
  free(url);
  EndRun();
  return 0;
}
