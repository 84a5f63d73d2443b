// list_fds.cpp - a program for the tests: prints the descriptors it was
// started with as one JSON line, {"fds":[0,1,2]}. Run as "wget" (a disk's
// wget) it also writes the line to fds.txt in its folder and exits 1, as a
// failed download.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int, char **argv) {
  DIR *dir = opendir("/proc/self/fd");
  if (!dir) return 2;
  std::string line = "{\"fds\":[";
  bool first = true;
  while (dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = atoi(entry->d_name);
    if (fd == dirfd(dir)) continue;  // the listing's own
    line += (first ? "" : ",") + std::to_string(fd);
    first = false;
  }
  closedir(dir);
  line += "]}";
  printf("%s\n", line.c_str());
  const char *name = strrchr(argv[0], '/');
  if (strcmp(name ? name + 1 : argv[0], "wget") != 0) return 0;
  FILE *out = fopen("fds.txt", "w");
  if (out) {
    fprintf(out, "%s\n", line.c_str());
    fclose(out);
  }
  return 1;
}
