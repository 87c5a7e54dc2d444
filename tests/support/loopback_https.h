// An HTTPS server on loopback for the catalog tests: a throw-away
// certificate for the four allow-listed host names, and the HTTP client
// routed to it for as long as the fixture lives. Every request is logged
// (host and target) so a test can tell that none was made.
#pragma once

#include <httplib.h>  // with OpenSSL: the build takes the packaged library's flags
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "skills/http_client.h"
#include "skills/http_testing.h"
#include <unistd.h>

namespace corvantis::testing {

// Writes a self-signed certificate naming the allow-listed hosts and its key.
inline void write_test_certificate(const std::filesystem::path& cert_file, const std::filesystem::path& key_file) {
  // Each unique_ptr carries its own free function, so the key and certificate are released on
  // every path, including the throws below.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  if (!key || !cert) throw std::runtime_error("cannot make a test key");
  // The value 2 selects an X.509 v3 certificate, the version that can carry the extensions added
  // below.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Valid from one hour before now until seven days (7 * 86400 seconds) after.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 86400);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("corvantis test"), -1,
                             -1, 0);
  // The issuer is set to the subject, which makes the certificate self-signed.
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate, so the "hash" subject key identifier is computed
  // from its own public key.
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  std::string hosts;
  // Builds "DNS:h1,DNS:h2,..." with one subject-alternative-name entry for each host in
  // kAllowedHosts.
  for (auto host : kAllowedHosts) hosts += (hosts.empty() ? "DNS:" : ",DNS:") + std::string(host);
  // Marking it a CA that may sign certificates lets this one certificate serve both as the
  // server's own and as the root it chains to.
  const std::pair<int, std::string> extensions[] = {
      {NID_basic_constraints, "critical,CA:TRUE"},
      {NID_key_usage, "critical,digitalSignature,keyCertSign"},
      {NID_subject_key_identifier, "hash"},
      {NID_subject_alt_name, hosts},
  };
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr) throw std::runtime_error("cannot add a certificate extension");
    // X509_add_ext keeps its own copy, so the extension is freed right after.
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("cannot sign the certificate");
  std::unique_ptr<BIO, decltype(&BIO_free)> cert_out(BIO_new_file(cert_file.c_str(), "w"), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> key_out(BIO_new_file(key_file.c_str(), "w"), BIO_free);
  // Both files are opened before either is written. A failure to open either file, or to write
  // either one, throws.
  if (!cert_out || !key_out || PEM_write_bio_X509(cert_out.get(), cert.get()) == 0 ||
      PEM_write_bio_PrivateKey(key_out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 0) {
    throw std::runtime_error("cannot write the test certificate");
  }
}

class LoopbackHttps {
 public:
  struct Request {
    std::string host;    // the Host header, port left out
    std::string target;  // path and query as sent
  };

  LoopbackHttps() {
    // mkdtemp replaces the XXXXXX in place, which is why it gets a mutable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvantis-tls-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the certificate");
    dir_ = pattern;
    const auto cert = dir_ / "cert.pem";
    const auto key = dir_ / "key.pem";
    write_test_certificate(cert, key);
    server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    if (!server_->is_valid()) throw std::runtime_error("the test server cannot load its certificate");
    // Runs before every route and returns Unhandled, so logging never answers a request. Routes a
    // test adds later through server() still do the answering.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::string host = req.get_header_value("Host");
      // "api.github.com:443" becomes "api.github.com". A Host without a colon stays whole, because
      // find gives npos and substr then takes everything.
      host = host.substr(0, host.find(':'));
      std::lock_guard lock(mutex_);
      requests_.push_back({host, req.target});
      return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server cannot bind");
    // listen_after_bind blocks until stop(), so it gets its own thread.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Polls up to 500 times at 2 ms, about one second, and goes on even if the server has not
    // reported running.
    for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The client is redirected to this port and this certificate only after the server is up, and
    // the cache is cleared right after.
    http_testing::route_to_loopback(static_cast<std::uint16_t>(port_), cert);
    http_testing::clear_cache();
  }
  // Teardown reverses setup. The client route is dropped before the server stops, and the thread
  // is joined before the folder is removed. Errors during removal are ignored.
  ~LoopbackHttps() {
    http_testing::clear_route();
    http_testing::clear_cache();
    server_->stop();
    if (thread_.joinable()) thread_.join();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Copying is refused because the handler and the thread capture this.
  LoopbackHttps(const LoopbackHttps&) = delete;
  LoopbackHttps& operator=(const LoopbackHttps&) = delete;

  httplib::Server& server() { return *server_; }
  int port() const { return port_; }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Counts by copying the whole log under the lock.
  std::size_t request_count() const { return requests().size(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  // Mutable so the const requests() can take the lock.
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace corvantis::testing
