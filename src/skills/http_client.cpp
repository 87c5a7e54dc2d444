#include "skills/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "skills/http_testing.h"

namespace corvantis {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr long kConnectTimeoutMs = 8'000;
constexpr long kTotalTimeoutMs = 30'000;
constexpr int kMaxRedirects = 10;
constexpr std::chrono::seconds kCacheLifetime{300};

const std::string kHostRefused = "host não permitido";
const std::string kTooLarge = "download excede o limite de 8 MB";

Error download_failed(std::string_view what) { return err("download falhou: " + std::string(what)); }

// ---- test seams -----------------------------------------------------------

struct TestRoute {
  std::vector<std::string> connect_to;
  std::string ca_file;
};

std::atomic<std::shared_ptr<const TestRoute>> g_route;
std::atomic<std::shared_ptr<const std::function<SteadyClock::time_point()>>> g_clock;

SteadyClock::time_point now() {
  auto clock = g_clock.load();
  return clock ? (*clock)() : SteadyClock::now();
}

// ---- response cache -------------------------------------------------------

struct CacheEntry {
  SteadyClock::time_point stored;
  std::string body;
};

// Once an operation under the lock has failed half-way the map is not
// trusted again; requests still go out, uncached.
struct ResponseCache {
  std::mutex mutex;
  std::unordered_map<std::string, CacheEntry> entries;
  bool broken = false;
};

ResponseCache& response_cache() {
  static ResponseCache cache;
  return cache;
}

std::optional<std::string> cached_body(const std::string& url) {
  auto& cache = response_cache();
  const auto at = now();
  std::lock_guard lock(cache.mutex);
  if (cache.broken) return std::nullopt;
  try {
    auto it = cache.entries.find(url);
    if (it == cache.entries.end()) return std::nullopt;
    const auto age = at < it->second.stored
                         ? std::chrono::seconds(0)
                         : std::chrono::duration_cast<std::chrono::seconds>(at - it->second.stored);
    if (age >= kCacheLifetime) return std::nullopt;
    return it->second.body;
  } catch (...) {
    cache.broken = true;
    return std::nullopt;
  }
}

void store_body(const std::string& url, const std::string& body) {
  auto& cache = response_cache();
  const auto at = now();
  std::lock_guard lock(cache.mutex);
  if (cache.broken) return;
  try {
    cache.entries.insert_or_assign(url, CacheEntry{at, body});
  } catch (...) {
    cache.broken = true;
  }
}

// ---- URL parsing ----------------------------------------------------------

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// The URL's host and (lower-case) scheme, or nothing when it does not parse
// or has no host.
struct UrlParts {
  std::string scheme;
  std::string host;
};

// The URL as it goes on the wire: spaces, controls, non-ASCII bytes and the
// few characters a URL may not hold are percent-encoded, as browsers do, so a
// repository file named "my notes.md" or "guía.md" can still be fetched.
// Everything else, "%" included, is left as written. The allow-list looks at
// this same form, so what is checked is what is requested.
std::string wire_form(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' ||
        c == '\\') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<UrlParts> parse_url(std::string_view url) {
  if (url.find('\0') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string text = wire_form(url);
  // Any scheme parses: the allow-list judges the host alone, and libcurl then
  // refuses to speak anything but http and https.
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  char* raw = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
  CurlText host(raw);
  raw = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
  CurlText scheme(raw);
  return UrlParts{scheme.get(), host.get()};
}

bool host_allowed(const std::string& host) {
  for (auto allowed : kAllowedHosts) {
    if (host == allowed) return true;
  }
  return false;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// ---- client ---------------------------------------------------------------

struct HttpClient::Handle {
  CURL* curl = nullptr;
  curl_slist* connect_to = nullptr;  // test routing only
  ~Handle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
    curl_slist_free_all(connect_to);
  }

  // What one request (one hop) gave.
  struct Transfer {
    long status = 0;
    std::string reason;  // the status line after the code
    std::string body;
    std::optional<Error> refused;  // decided by the callbacks: status or size
  };

  static size_t on_header(char* data, size_t size, size_t count, void* user);
  static size_t on_body(char* data, size_t size, size_t count, void* user);

  Result<Transfer> get(const std::string& url);
};

size_t HttpClient::Handle::on_header(char* data, size_t size, size_t count, void* user) {
  auto* self = static_cast<std::pair<CURL*, Transfer*>*>(user);
  Transfer& t = *self->second;
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // "HTTP/1.1 404 Not Found": keep the reason phrase for the error text.
    auto code_at = line.find(' ');
    auto reason_at = code_at == std::string_view::npos ? code_at : line.find(' ', code_at + 1);
    t.reason.clear();
    if (reason_at != std::string_view::npos) {
      auto reason = line.substr(reason_at + 1);
      while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.remove_suffix(1);
      t.reason = reason;
    }
    return line.size();
  }
  if (line != "\r\n" && line != "\n") return line.size();

  // The head is complete: decide before a byte of the body is read.
  long status = 0;
  curl_easy_getinfo(self->first, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || is_redirect(status)) return line.size();
  if (status >= 400 && status <= 599) {
    std::string what = "HTTP status " + std::to_string(status);
    if (!t.reason.empty()) what += " " + t.reason;
    t.refused = download_failed(what);
    return 0;
  }
  curl_off_t announced = -1;
  curl_easy_getinfo(self->first, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  if (announced > static_cast<curl_off_t>(kMaxBodyBytes)) {
    t.refused = err(kTooLarge);
    return 0;
  }
  return line.size();
}

size_t HttpClient::Handle::on_body(char* data, size_t size, size_t count, void* user) {
  auto* self = static_cast<std::pair<CURL*, Transfer*>*>(user);
  Transfer& t = *self->second;
  const size_t n = size * count;
  if (t.body.size() + n > kMaxBodyBytes) {
    t.refused = err(kTooLarge);
    return 0;  // stop reading: the rest would be refused anyway
  }
  t.body.append(data, n);
  return n;
}

Result<HttpClient::Handle::Transfer> HttpClient::Handle::get(const std::string& url) {
  Transfer t;
  std::pair<CURL*, Transfer*> context{curl, &t};
  char error_text[CURL_ERROR_SIZE] = {0};
  const std::string wire = wire_form(url);
  curl_easy_setopt(curl, CURLOPT_URL, wire.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Handle::on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &context);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Handle::on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (t.refused) return std::move(*t.refused);
  if (code != CURLE_OK) return download_failed(error_text[0] != 0 ? error_text : curl_easy_strerror(code));
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
  return t;
}

HttpClient::HttpClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> http_client() {
  global_init();
  auto handle = std::make_unique<HttpClient::Handle>();
  handle->curl = curl_easy_init();
  if (handle->curl == nullptr) return download_failed("could not create an HTTP client");
  CURL* curl = handle->curl;
  const std::string agent(kUserAgent);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());  // libcurl keeps its own copy
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for time-outs
  // Redirects are followed by bounded_get, hop by hop, against the allow-list.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  if (auto route = g_route.load()) {
    for (const auto& entry : route->connect_to) {
      handle->connect_to = curl_slist_append(handle->connect_to, entry.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, handle->connect_to);
    curl_easy_setopt(curl, CURLOPT_CAINFO, route->ca_file.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  }
  return HttpClient(std::move(handle));
}

bool allowed_url(std::string_view url) {
  auto parts = parse_url(url);
  return parts && host_allowed(parts->host);
}

Result<std::string> bounded_get(HttpClient& client, std::string_view url) {
  if (!allowed_url(url)) return err(kHostRefused);
  const std::string key(url);
  if (auto hit = cached_body(key)) return std::move(*hit);

  std::string current = key;
  for (int hops = 0;; ++hops) {
    auto transfer = client.handle_->get(current);
    if (!transfer) return Error{transfer.error()};
    char* location = nullptr;
    curl_easy_getinfo(client.handle_->curl, CURLINFO_REDIRECT_URL, &location);
    if (!is_redirect(transfer->status) || location == nullptr) {
      store_body(key, transfer->body);
      return std::move(transfer->body);
    }
    if (hops == kMaxRedirects) {
      return download_failed("too many redirects (more than " + std::to_string(kMaxRedirects) + ")");
    }
    std::string next(location);
    auto parts = parse_url(next);
    if (!parts || !host_allowed(parts->host) || (parts->scheme != "https" && parts->scheme != "http")) {
      return err(kHostRefused);
    }
    current = std::move(next);
  }
}

namespace http_testing {

void route_to_loopback(std::uint16_t port, const std::filesystem::path& ca_file) {
  auto route = std::make_shared<TestRoute>();
  for (auto host : kAllowedHosts) {
    for (const char* from_port : {"443", "80"}) {
      route->connect_to.push_back(std::string(host) + ":" + from_port + ":127.0.0.1:" + std::to_string(port));
    }
  }
  route->ca_file = ca_file.string();
  g_route.store(std::move(route));
}

void clear_route() { g_route.store(nullptr); }

void set_clock(std::function<SteadyClock::time_point()> clock) {
  if (!clock) {
    g_clock.store(nullptr);
    return;
  }
  g_clock.store(std::make_shared<const std::function<SteadyClock::time_point()>>(std::move(clock)));
}

void clear_cache() {
  auto& cache = response_cache();
  std::lock_guard lock(cache.mutex);
  cache.entries.clear();
  cache.broken = false;
}

}  // namespace http_testing
}  // namespace corvantis
