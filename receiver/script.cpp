// script.cpp - the headless script runner (novti-receiver --script), a
// front end: it drives the receiver through frontend.h alone.
//
// One command a line, '#' starts a comment:
//   key NAME|0xCODE   launcher N   state S SUB   wait SECONDS
//   tick N            snap FILE.png     texts        log
// The script ends at its last line or when the TAP ends (the log lines not
// yet printed are printed then); the result is 0 unless a command failed.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "receiver/frontend.h"

namespace rx {

// Number - a whole number (decimal or 0x hex) that fills the word.
static bool Number(const std::string &word, uint32_t *value) {
  if (word.empty() || word[0] == '-') return false;
  errno = 0;
  char *end = nullptr;
  unsigned long long v = strtoull(word.c_str(), &end, 0);
  if (errno != 0 || *end != 0 || v > 0xFFFFFFFFull) return false;
  *value = (uint32_t)v;
  return true;
}

// Seconds - a non-negative decimal number of seconds.
static bool Seconds(const std::string &word, double *value) {
  if (word.empty()) return false;
  char *end = nullptr;
  double v = strtod(word.c_str(), &end);
  if (*end != 0 || !std::isfinite(v) || v < 0 || v > 1e7) return false;
  *value = v;
  return true;
}

// RunCommand - one command; false (with a message on `error`) when it failed.
static bool RunCommand(const std::vector<std::string> &words, std::ostream &out,
                       std::string *error) {
  const std::string &command = words[0];
  size_t args = words.size() - 1;
  if (command == "key" && args == 1) {
    uint32_t code;
    if (!KeyByName(words[1], &code) && !(words[1].rfind("0x", 0) == 0 && Number(words[1], &code))) {
      *error = "unknown key " + words[1];
      return false;
    }
    Key(code);
  } else if (command == "launcher" && args == 1) {
    uint32_t sub;
    if (!Number(words[1], &sub)) {
      *error = "bad number " + words[1];
      return false;
    }
    out << "launcher " << sub << " -> " << Hex(Launcher(sub)) << "\n";
  } else if (command == "state" && args == 2) {
    uint32_t state, sub;
    if (!Number(words[1], &state) || !Number(words[2], &sub)) {
      *error = "bad number";
      return false;
    }
    SetState(state, sub);
  } else if (command == "wait" && args == 1) {
    double seconds;
    if (!Seconds(words[1], &seconds)) {
      *error = "bad number of seconds " + words[1];
      return false;
    }
    Wait(seconds);
  } else if (command == "tick" && args == 1) {
    uint32_t tick;
    if (!Number(words[1], &tick)) {
      *error = "bad number " + words[1];
      return false;
    }
    SetTick(tick);
  } else if (command == "snap" && args == 1) {
    if (!WritePng(words[1])) {
      *error = "cannot write " + words[1];
      return false;
    }
  } else if (command == "texts" && args == 0) {
    for (const TextItem &item : Texts()) out << item.Json() << "\n";
  } else if (command == "log" && args == 0) {
    for (const std::string &line : TakeLog()) out << line << "\n";
  } else {
    bool known = command == "key" || command == "launcher" || command == "state" ||
                 command == "wait" || command == "tick" || command == "snap" ||
                 command == "texts" || command == "log";
    *error = known ? "wrong number of arguments for " + command : "unknown command " + command;
    return false;
  }
  return true;
}

int RunScript(std::istream &in, std::ostream &out) {
  int status = 0;
  std::string line;
  int number = 0;
  while (!TapEnded() && std::getline(in, line)) {
    number++;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream split(line);
    std::vector<std::string> words;
    std::string word;
    while (split >> word) words.push_back(word);
    if (words.empty()) continue;
    std::string error;
    if (!RunCommand(words, out, &error)) {
      std::cerr << "script line " << number << ": " << error << "\n";
      status = 1;
    }
    out.flush();
  }
  if (TapEnded()) {
    for (const std::string &rest : TakeLog()) out << rest << "\n";
  }
  return status;
}

}  // namespace rx
