// cases.h - what the tables of cases share: a case that carries its name
// is printed by it in gtest's messages and names its parameterised test.
#pragma once

#include <ostream>
#include <string>

namespace novti_test {

// A case of a table that carries its own name.
template <typename Case>
concept NamedCase = requires(const Case &c) {
  std::string(c.name);
};

// Prints a named case as its name, so that a failure says which case it
// was. gtest finds it by the case's namespace: a file brings it in with
// `using novti_test::PrintTo;` next to its cases.
template <NamedCase Case>
void PrintTo(const Case &c, std::ostream *os) {
  *os << c.name;
}

// Names each test of a parameterised suite after its case.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info &info) const {
    return std::string(info.param.name);
  }
};

}  // namespace novti_test
