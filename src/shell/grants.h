// The page's grants for shell services: a "shell:" call passes only when its
// full name is granted to the window that sent it.
#pragma once

#include <string>
#include <string_view>

namespace corvantis::shell {

inline constexpr std::string_view kServicePrefix = "shell:";

bool is_service_call(std::string_view name);
bool is_granted(std::string_view window_label, std::string_view name);
std::string acl_refusal(std::string_view name);  // "Command {name} not allowed by ACL"

// "shell:opener.reveal" -> {"opener", "reveal"}; empty parts when malformed.
struct ServiceName {
  std::string_view service;
  std::string_view operation;
};
ServiceName split_service_name(std::string_view name);

// The opener's URL scope.
bool url_in_opener_scope(std::string_view url);

}  // namespace corvantis::shell
