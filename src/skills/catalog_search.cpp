/*
 * Builds the catalog search URL and turns its answer into CatalogSkill hits. search_skills trims
 * the query and returns at once when nothing is left; otherwise it makes one client and one
 * bounded_get, whose callback passes the body to hits_of and the result to done. Only a body that
 * is not JSON is an error.
 */
#include "skills/catalog_search.h"

#include <curl/curl.h>

#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "skills/http_client.h"
#include "skills/text.h"

namespace corvantis {
namespace {

using nlohmann::json;

// A non-object element, a missing key or a non-string value all give an empty string.
std::string text_field(const json& element, const char* key) {
  if (!element.is_object()) return {};
  auto it = element.find(key);
  return it != element.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only integers written as such count: 12.5 and 1e3 are floats to the reader,
// and a value above the signed range arrives as unsigned.
std::int64_t installs_field(const json& element) {
  if (!element.is_object()) return 0;
  auto it = element.find("installs");
  if (it == element.end()) return 0;
  // 9223372036854775808 arrives as unsigned, is above INT64_MAX and gives 0; 42 passes through.
  // Negative integers arrive as signed and are kept as they are.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    return value <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(value) : 0;
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return 0;
}

Result<std::vector<CatalogSkill>> hits_of(const std::string& body) {
  std::vector<CatalogSkill> hits;
  json answer;
  try {
    answer = json::parse(body);
  } catch (const json::exception& e) {
    return err(std::string("resposta inválida: ") + e.what());
  }
  // Valid JSON of another shape, such as an array, gives no hits rather than an error.
  if (!answer.is_object()) return hits;
  auto skills = answer.find("skills");
  if (skills == answer.end() || !skills->is_array()) return hits;

  for (const auto& element : *skills) {
    // Elements past kMaxSearchHits are ignored.
    if (hits.size() == kMaxSearchHits) break;
    hits.push_back({text_field(element, "id"), text_field(element, "name"), installs_field(element),
                    text_field(element, "source")});
  }
  return hits;
}

}  // namespace

std::string search_url(std::string_view trimmed_query) {
  const std::string base = "https://" + std::string(kCatalogWebHost) + "/api/search?q=";
  if (trimmed_query.empty()) return base;  // libcurl would take a length of 0 as "up to the NUL"
  // libcurl's escaping is exactly the unreserved set, upper-case hex, no "+".
  std::unique_ptr<char, decltype(&curl_free)> encoded(
      curl_easy_escape(nullptr, trimmed_query.data(), static_cast<int>(trimmed_query.size())), curl_free);
  // If escaping returns null, the URL ends with an empty query.
  return base + (encoded ? encoded.get() : "");
}

void search_skills(std::string_view query, Resume resume, Then<std::vector<CatalogSkill>> done) {
  const auto trimmed = trim_white_space(query);
  if (trimmed.empty()) return done(std::vector<CatalogSkill>());

  auto client = http_client(std::move(resume));
  if (!client) return done(Error{client.error()});
  // done is moved into the callback, which calls it once with either the request error or the
  // parsed hits.
  bounded_get(*client, search_url(trimmed), [done = std::move(done)](Result<std::string> body) {
    if (!body) return done(Error{body.error()});
    done(hits_of(*body));
  });
}

}  // namespace corvantis
