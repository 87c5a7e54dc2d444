// Every network request of the program goes through here. Only GET, only
// to the four allow-listed hosts, redirects included: each hop is checked
// against the list before it is requested (at most 10 hops, http and https
// only). A body over 8 MiB is refused: an announced length before the body
// is read, an unannounced one as soon as it passes the cap. Successful
// bodies are kept in one process-wide cache keyed by the URL text exactly as
// given, fresh for 300 s of monotonic time; failures are never cached and the
// cache lock is never held while the network is used. A request never blocks
// its caller: it runs on the network thread and its outcome is handed to the
// client's Resume.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "skills/continuation.h"
#include "skills/result.h"

namespace corvantis {

// The catalog's web host (searches), its API host, GitHub's REST API host
// (repository trees) and GitHub's raw-file host (downloads).
inline constexpr std::string_view kCatalogWebHost = "skills.sh";
inline constexpr std::string_view kCatalogApiHost = "www.skills.sh";
inline constexpr std::string_view kGithubApiHost = "api.github.com";
inline constexpr std::string_view kGithubRawHost = "raw.githubusercontent.com";
inline constexpr std::array<std::string_view, 4> kAllowedHosts = {kCatalogWebHost, kCatalogApiHost,
                                                                  kGithubApiHost, kGithubRawHost};

inline constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;
inline constexpr std::string_view kUserAgent = "corvantis/0.1 (local skill manager)";

// One command's client: its connections serve only that command, and are
// closed when the client and its last request are gone. It makes one request
// at a time: the next one starts after the previous one's outcome arrived.
class HttpClient {
 public:
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  struct Handle;

 private:
  explicit HttpClient(std::shared_ptr<Handle> handle);
  friend Result<HttpClient> http_client(Resume resume);
  friend void bounded_get(HttpClient& client, std::string_view url, Then<std::string> done);

  std::shared_ptr<Handle> handle_;  // shared with the request in flight
};

// User-Agent kUserAgent, 8 s to connect, 30 s per request; TLS roots and
// proxy (from the environment) are libcurl's defaults. The outcome of every
// request is handed to `resume`. Fails only when libcurl cannot make a
// handle: "download falhou: {error}".
Result<HttpClient> http_client(Resume resume = {});

// Whether the URL parses and its host is one of kAllowedHosts, byte for
// byte. Scheme, port, user, path and query are not looked at.
bool allowed_url(std::string_view url);

// A GET of `url`: `done` gets the body, once, through the client's resume
// (also for a cache hit or a refusal). Errors: "host não permitido" (the URL
// or a redirect hop is off the list; nothing is sent there), "download
// excede o limite de 8 MB", "download falhou: {error}" (network, TLS,
// time-out, too many redirects, an HTTP status 400-599).
void bounded_get(HttpClient& client, std::string_view url, Then<std::string> done);

}  // namespace corvantis
