#include "skills/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "skills/http_testing.h"
#include "skills/network_loop.h"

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

}  // namespace

// ---- client ---------------------------------------------------------------

struct HttpClient::Handle {
  CURL* curl = nullptr;
  CURLSH* connections = nullptr;     // this client's own connection cache
  curl_slist* connect_to = nullptr;  // test routing only
  Resume resume;
  ~Handle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
    if (connections != nullptr) curl_share_cleanup(connections);
    curl_slist_free_all(connect_to);
  }

  // Hands `done` its outcome the way the client's owner asked for.
  void settle(Then<std::string> done, Result<std::string> outcome) const {
    auto finish = [done = std::move(done), outcome = std::move(outcome)]() mutable {
      done(std::move(outcome));
    };
    if (resume) {
      resume(std::move(finish));
    } else {
      finish();
    }
  }
};

namespace {

// One bounded_get on the network: its hops one after another on the client's
// handle. Lives until its outcome is handed on.
class Get : public std::enable_shared_from_this<Get> {
 public:
  Get(std::shared_ptr<HttpClient::Handle> client, std::string url, Then<std::string> done)
      : client_(std::move(client)), key_(url), current_(std::move(url)), done_(std::move(done)) {}

  // Sends the request of the current hop.
  void request() {
    status_ = 0;
    reason_.clear();
    body_.clear();
    refused_.reset();
    error_text_[0] = 0;
    CURL* curl = client_->curl;
    curl_easy_setopt(curl, CURLOPT_URL, wire_form(current_).c_str());  // libcurl keeps its own copy
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Get::on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Get::on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text_);
    start_transfer(curl, [self = shared_from_this()](CURLcode code) { self->finished(code); });
  }

 private:
  static size_t on_header(char* data, size_t size, size_t count, void* user);
  static size_t on_body(char* data, size_t size, size_t count, void* user);

  // On the network thread, once a hop has ended: the outcome, or the next hop.
  void finished(CURLcode code) {
    CURL* curl = client_->curl;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (refused_) return settle(std::move(*refused_));
    if (code != CURLE_OK)
      return settle(download_failed(error_text_[0] != 0 ? error_text_ : curl_easy_strerror(code)));
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (!is_redirect(status_) || location == nullptr) return settle_body();
    if (hops_ == kMaxRedirects) {
      return settle(download_failed("too many redirects (more than " + std::to_string(kMaxRedirects) + ")"));
    }
    std::string next(location);
    auto parts = parse_url(next);
    if (!parts || !host_allowed(parts->host) || (parts->scheme != "https" && parts->scheme != "http")) {
      return settle(err(kHostRefused));
    }
    current_ = std::move(next);
    ++hops_;
    request();
  }

  // The body is cached where the caller goes on, not on the network thread.
  void settle_body() {
    client_->settle(
        [key = std::move(key_), done = std::move(done_)](Result<std::string> body) {
          store_body(key, *body);
          done(std::move(body));
        },
        std::move(body_));
  }
  void settle(Error error) { client_->settle(std::move(done_), std::move(error)); }

  std::shared_ptr<HttpClient::Handle> client_;
  std::string key_;      // the URL as the caller wrote it: the cache key
  std::string current_;  // the hop being requested
  Then<std::string> done_;
  int hops_ = 0;
  // What the current hop gave.
  long status_ = 0;
  std::string reason_;  // the status line after the code
  std::string body_;
  std::optional<Error> refused_;  // decided by the callbacks: status or size
  char error_text_[CURL_ERROR_SIZE] = {0};
};

size_t Get::on_header(char* data, size_t size, size_t count, void* user) {
  auto& self = *static_cast<Get*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // "HTTP/1.1 404 Not Found": keep the reason phrase for the error text.
    auto code_at = line.find(' ');
    auto reason_at = code_at == std::string_view::npos ? code_at : line.find(' ', code_at + 1);
    self.reason_.clear();
    if (reason_at != std::string_view::npos) {
      auto reason = line.substr(reason_at + 1);
      while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.remove_suffix(1);
      self.reason_ = reason;
    }
    return line.size();
  }
  if (line != "\r\n" && line != "\n") return line.size();

  // The head is complete: decide before a byte of the body is read.
  CURL* curl = self.client_->curl;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || is_redirect(status)) return line.size();
  if (status >= 400 && status <= 599) {
    std::string what = "HTTP status " + std::to_string(status);
    if (!self.reason_.empty()) what += " " + self.reason_;
    self.refused_ = download_failed(what);
    return 0;
  }
  curl_off_t announced = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  if (announced > static_cast<curl_off_t>(kMaxBodyBytes)) {
    self.refused_ = err(kTooLarge);
    return 0;
  }
  return line.size();
}

size_t Get::on_body(char* data, size_t size, size_t count, void* user) {
  auto& self = *static_cast<Get*>(user);
  const size_t n = size * count;
  if (self.body_.size() + n > kMaxBodyBytes) {
    self.refused_ = err(kTooLarge);
    return 0;  // stop reading: the rest would be refused anyway
  }
  self.body_.append(data, n);
  return n;
}

}  // namespace

HttpClient::HttpClient(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> http_client(Resume resume) {
  curl_global_setup();
  auto handle = std::make_shared<HttpClient::Handle>();
  handle->resume = std::move(resume);
  handle->curl = curl_easy_init();
  handle->connections = curl_share_init();
  if (handle->curl == nullptr || handle->connections == nullptr) {
    return download_failed("could not create an HTTP client");
  }
  // All transfers share the network thread's multi handle; a share of its own
  // keeps this client's connections apart from every other command's.
  curl_share_setopt(handle->connections, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  CURL* curl = handle->curl;
  curl_easy_setopt(curl, CURLOPT_SHARE, handle->connections);
  const std::string agent(kUserAgent);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());  // libcurl keeps its own copy
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // the network thread: no SIGALRM for time-outs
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

void bounded_get(HttpClient& client, std::string_view url, Then<std::string> done) {
  const auto& handle = client.handle_;
  if (!allowed_url(url)) return handle->settle(std::move(done), err(kHostRefused));
  std::string key(url);
  if (auto hit = cached_body(key)) return handle->settle(std::move(done), std::move(*hit));
  std::make_shared<Get>(handle, std::move(key), std::move(done))->request();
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
