/*
 * Gates "shell:" calls: one passes only from the main window's label and only when its full name
 * is listed exactly in the compiled grant list. Also splits such names into service and operation,
 * and checks URLs against the opener scope.
 */
#include "shell/grants.h"

#include <algorithm>

#include "config/app_config.h"

namespace corvantis::shell {

bool is_service_call(std::string_view name) { return name.starts_with(kServicePrefix); }

bool is_granted(std::string_view window_label, std::string_view name) {
  if (window_label != config::kMainWindow.label) return false;
  return std::any_of(config::kGrantedServices.begin(), config::kGrantedServices.end(),
                     [&](std::string_view granted) { return granted == name; });
}

std::string acl_refusal(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

ServiceName split_service_name(std::string_view name) {
  if (!is_service_call(name)) return {};
  name.remove_prefix(kServicePrefix.size());
  const auto dot = name.find('.');
  // The split is at the first dot, so "shell:a.b.c" gives {"a", "b.c"}. "shell:opener", "shell:.x"
  // and "shell:opener." give empty parts.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool url_in_opener_scope(std::string_view url) {
  // Schemes are case-insensitive; the scope is written in lower case.
  return std::any_of(config::kOpenerUrlScope.begin(), config::kOpenerUrlScope.end(), [&](std::string_view p) {
    return url.size() >= p.size() &&
           std::equal(p.begin(), p.end(), url.begin(), [](char a, char b) {
             // Only the URL side is lower-cased, so a scope prefix written with capitals would
             // never match.
             return a == ((b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : b);
           });
  });
}

}  // namespace corvantis::shell
