// The hash behind the embedded-asset table, shared by the build-time
// generator and the run-time lookup so that both place a path in the same
// slot. Hash-and-displace: the hash picks a bucket, the bucket's pair of
// displacements turns the two other hash parts into the slot. One lookup
// costs one hash and one comparison of the path.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis::shell {

struct AssetHash {
  std::uint32_t bucket;
  std::uint32_t f1;
  std::uint32_t f2;
};

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

constexpr std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr AssetHash hash_asset_path(std::string_view path, std::uint64_t key) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ key;  // FNV-1a, keyed
  for (char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  const std::uint64_t a = mix64(h ^ key);
  const std::uint64_t b = mix64(a ^ 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
          static_cast<std::uint32_t>(b)};
}

// The slot of a hashed path in a table of `slots` entries.
constexpr std::size_t asset_slot(const AssetHash& h, Displacement d, std::size_t slots) {
  return static_cast<std::size_t>(
      (static_cast<std::uint64_t>(d.d1) * h.f2 + h.f1 + d.d2) % slots);
}

// A perfect hash over `paths` (distinct): the key, one displacement per
// bucket, and for each slot the index into `paths` that it holds. Tries keys
// until every bucket finds a free pair of displacements; for the few dozen
// files of a page build the first key or two succeed.
struct PerfectHash {
  std::uint64_t key = 0;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> slots;
};

inline std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& paths) {
  const std::size_t n = paths.size();
  const std::size_t bucket_count = n == 0 ? 1 : (n + 4) / 5;
  for (std::uint64_t key = 1; key < 4096; ++key) {
    std::vector<AssetHash> hashes;
    hashes.reserve(n);
    for (const auto& p : paths) hashes.push_back(hash_asset_path(p, key));
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].bucket % bucket_count].push_back(i);
    std::vector<std::size_t> order(bucket_count);
    for (std::size_t b = 0; b < bucket_count; ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    PerfectHash result{key, std::vector<Displacement>(bucket_count), std::vector<std::size_t>(n, n)};
    bool placed_all = true;
    for (std::size_t b : order) {
      const auto& members = buckets[b];
      if (members.empty()) continue;
      bool placed = false;
      std::vector<std::size_t> taken;
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          taken.clear();
          for (std::size_t i : members) {
            const std::size_t slot = asset_slot(hashes[i], {d1, d2}, n);
            if (result.slots[slot] != n || std::find(taken.begin(), taken.end(), slot) != taken.end()) break;
            taken.push_back(slot);
          }
          if (taken.size() != members.size()) continue;
          for (std::size_t k = 0; k < members.size(); ++k) result.slots[taken[k]] = members[k];
          result.displacements[b] = {d1, d2};
          placed = true;
        }
      }
      if (!placed) {
        placed_all = false;
        break;
      }
    }
    if (placed_all) return result;
  }
  return std::nullopt;
}

}  // namespace corvantis::shell
