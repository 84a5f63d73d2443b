// web_request.h - what the page server's route handlers share (web_server.cpp,
// web_events.cpp, web_feedlist_routes.cpp): a request's one value of a
// parameter, the short answers, and compact JSON.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

namespace rx::web {

// The one value of parameter `name`; false when it is missing or repeated.
inline bool OneParam(const httplib::Request &req, const char *name, std::string *value) {
  if (req.get_param_value_count(name) != 1) return false;
  *value = req.get_param_value(name);
  return true;
}

inline void BadRequest(httplib::Response &res, const std::string &why) {
  res.status = 400;
  res.set_content(why + "\n", "text/plain; charset=UTF-8");
}

inline void Done(httplib::Response &res) {
  res.status = 204;
}

// Dump - compact JSON; texts are UTF-8 already, so nothing is replaced in
// practice, and a bad byte can never throw.
inline std::string Dump(const nlohmann::json &value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace rx::web
