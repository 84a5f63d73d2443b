// key_names.cpp - the names of the remote's keys that the front ends share:
// the script runner's `key NAME` and the web page's buttons.
#include "receiver/frontend.h"

namespace rx {

static const std::pair<const char *, uint32_t> kKeys[] = {
    {"ticker", RKEY_Ticker},     {"info", RKEY_Info},       {"ok", RKEY_Ok},
    {"pagedown", RKEY_PageDown}, {"pageup", RKEY_PageUp},   {"exit", RKEY_Exit},
    {"volup", RKEY_VolUp},       {"voldown", RKEY_VolDown}, {"forward", RKEY_Forward},
    {"rewind", RKEY_Rewind},     {"menu", RKEY_Menu},       {"up", RKEY_Up},
    {"down", RKEY_Down},         {"right", RKEY_Right},     {"left", RKEY_Left},
};

bool KeyByName(const std::string &name, uint32_t *code) {
  for (const auto &key : kKeys) {
    if (name == key.first) {
      *code = key.second;
      return true;
    }
  }
  return false;
}

std::vector<std::pair<std::string, uint32_t>> KeyNames() {
  std::vector<std::pair<std::string, uint32_t>> names;
  for (const auto &key : kKeys) names.emplace_back(key.first, key.second);
  return names;
}

}  // namespace rx
