// Seams of the HTTP client for tests only: nothing in the application
// includes this header. They send the allow-listed hosts to a server on
// loopback that presents a test certificate, and let a test move the
// response cache's clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace corvantis::http_testing {

// Clients built after this call connect every allow-listed host (ports 443
// and 80) to 127.0.0.1:`port`, trust only `ca_file` and use no proxy.
void route_to_loopback(std::uint16_t port, const std::filesystem::path& ca_file);
void clear_route();

// The monotonic clock the response cache reads; an empty function restores
// the steady clock.
void set_clock(std::function<std::chrono::steady_clock::time_point()> clock);

// Empties the process-wide response cache.
void clear_cache();

}  // namespace corvantis::http_testing
