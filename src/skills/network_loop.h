// The program's one network thread: every transfer runs through one libcurl
// multi handle that this thread drives, so a request waiting for an answer
// holds no other thread, and any number of requests are under way at once.
// The thread starts with the first transfer and lives until the process ends.
#pragma once

#include <curl/curl.h>

#include <functional>

namespace corvantis {

// libcurl's process-wide set-up, done once whatever thread asks first.
void curl_global_setup();

// Starts `easy`, fully set up by the caller and in no other use, and calls
// `finished` with libcurl's result when the transfer has ended and the handle
// is the caller's again. `finished` runs on the network thread, so it must be
// short: it hands the outcome on, and may start the next transfer.
void start_transfer(CURL* easy, std::function<void(CURLcode)> finished);

}  // namespace corvantis
