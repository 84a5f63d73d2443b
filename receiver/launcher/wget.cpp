// wget.cpp - the emulated receiver's own wget: a small program that runs
// the host's GNU wget with the same arguments. The receiver installs it on
// a disk's /ProgramFiles; being a program and not a shell script, it costs
// one exec and no shell start for every feed a search downloads.
#include <unistd.h>

#ifndef NOVTI_HOST_WGET
#error "NOVTI_HOST_WGET names the host's wget"
#endif

// main - becomes the host's wget; 127 when that cannot be started.
int main(int argc, char **argv) {
  (void)argc;
  execv(NOVTI_HOST_WGET, argv);
  return 127;
}
