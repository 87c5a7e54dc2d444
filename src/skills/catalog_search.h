// Catalog search: the trimmed query goes to the catalog's web host as
// /api/search?q= (every byte but ASCII letters, digits and "-._~" written as
// %XX, upper-case), through the bounded, cached GET; the answer's "skills"
// array gives at most 60 hits in the catalog's order. A body of an
// unexpected shape is no error: it gives no hits, and an element of an
// unexpected shape gives a hit of default values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "skills/catalog_records.h"
#include "skills/continuation.h"
#include "skills/result.h"

namespace corvantis {

inline constexpr std::size_t kMaxSearchHits = 60;

// The search URL for a query already trimmed.
std::string search_url(std::string_view trimmed_query);

// Hands the hits to `done`, once; after the request, through `resume`. An
// empty or all-white-space query gives no hits at once, without a request.
// Errors: those of bounded_get, unchanged, and "resposta inválida: {error}"
// for a body that is not JSON.
void search_skills(std::string_view query, Resume resume, Then<std::vector<CatalogSkill>> done);

}  // namespace corvantis
