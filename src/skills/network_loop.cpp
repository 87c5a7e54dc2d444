#include "skills/network_loop.h"

#include <pthread.h>

#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvantis {
namespace {

using Finished = std::function<void(CURLcode)>;

// libcurl answers earlier when a transfer has a timer due; this bounds only
// an idle wait, which a new transfer cuts short through the wake-up.
constexpr int kIdleWaitMs = 10'000;

class NetworkLoop {
 public:
  NetworkLoop() : multi_(curl_multi_init()) {
    if (multi_ == nullptr) throw std::runtime_error("cannot create the network loop");
    std::thread([this] {
      pthread_setname_np(pthread_self(), "network");
      run();
    }).detach();
  }

  void start(CURL* easy, Finished finished) {
    {
      std::lock_guard lock(mutex_);
      incoming_.emplace_back(easy, std::move(finished));
    }
    curl_multi_wakeup(multi_);
  }

 private:
  [[noreturn]] void run() {
    for (;;) {
      admit();
      int running = 0;
      curl_multi_perform(multi_, &running);
      collect();
      curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
    }
  }

  void admit() {
    std::vector<std::pair<CURL*, Finished>> arrived;
    {
      std::lock_guard lock(mutex_);
      arrived.swap(incoming_);
    }
    for (auto& [easy, finished] : arrived) {
      if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        report(finished, CURLE_FAILED_INIT);
        continue;
      }
      running_.insert_or_assign(easy, std::move(finished));
    }
  }

  void collect() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi_, easy);
      auto it = running_.find(easy);
      if (it == running_.end()) continue;
      Finished finished = std::move(it->second);
      running_.erase(it);
      report(finished, code);
    }
  }

  // A completion that throws loses only its own transfer, never the loop.
  static void report(const Finished& finished, CURLcode code) {
    try {
      finished(code);
    } catch (...) {
    }
  }

  CURLM* multi_;
  std::mutex mutex_;
  std::vector<std::pair<CURL*, Finished>> incoming_;  // guarded by mutex_
  std::unordered_map<CURL*, Finished> running_;       // network thread only
};

NetworkLoop& network_loop() {
  // Never destroyed: its thread runs until the process ends.
  static NetworkLoop* loop = [] {
    curl_global_setup();
    return new NetworkLoop();
  }();
  return *loop;
}

}  // namespace

void curl_global_setup() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void start_transfer(CURL* easy, std::function<void(CURLcode)> finished) {
  network_loop().start(easy, std::move(finished));
}

}  // namespace corvantis
