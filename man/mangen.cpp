// mangen.cpp - novti-mangen: writes the roff manual page of one program
// from its source (man/<program>.md), at build time.
//
//   novti-mangen SOURCE.md OUT.1
#include <fstream>
#include <iostream>
#include <sstream>

#include "man/manpage.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: novti-mangen SOURCE.md OUT.1\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream source;
  if (!in || !(source << in.rdbuf())) {
    std::cerr << "novti-mangen: " << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (!(out << novti_man::Roff(source.str())) || !out.flush()) {
    std::cerr << "novti-mangen: " << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
