#include "platform/dataset/ordering.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

#include "platform/dataset/ansi_fold.h"
#include "platform/dataset/collation.h"

namespace morvane::dataset {
namespace {

struct Item {
    std::uint64_t key;
    std::uint32_t pos;
};

// Stable LSD radix sort on the low `bits` bits of the keys.
void RadixSort(std::vector<Item>& items, int bits) {
    constexpr int kDigit = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigit;
    std::vector<Item> tmp(items.size());
    std::vector<std::size_t> count(kBuckets);
    for (int shift = 0; shift < bits; shift += kDigit) {
        std::fill(count.begin(), count.end(), 0);
        for (const Item& it : items) ++count[(it.key >> shift) & (kBuckets - 1)];
        if (std::find(count.begin(), count.end(), items.size()) != count.end()) continue;  // one bucket
        std::size_t sum = 0;
        for (auto& c : count) {
            std::size_t n = c;
            c = sum;
            sum += n;
        }
        for (const Item& it : items) tmp[count[(it.key >> shift) & (kBuckets - 1)]++] = it;
        items.swap(tmp);
    }
}

// First eight bytes of the base-letter level, as an integer with the same order.
std::uint64_t BasePrefix(std::string_view s) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < s.size() ? FoldBase(s[i]) : 0u);
    return key;
}

// Dense rank of each record's text (0 for null), in collation order.
std::vector<std::uint32_t> RankText(const RecordStore& store, const std::vector<std::uint32_t>& ids, int field,
                                    std::uint32_t* maxRank) {
    const std::size_t m = ids.size();
    constexpr std::uint32_t kNull = 0xFFFFFFFFu;
    std::vector<std::uint32_t> distinctOf(m);
    std::vector<std::string_view> distinct;
    std::size_t cap = 16;
    while (cap < 2 * m) cap <<= 1;
    std::vector<std::uint32_t> table(cap, 0);
    const std::size_t mask = cap - 1;
    std::hash<std::string_view> hasher;
    for (std::size_t i = 0; i < m; ++i) {
        std::string_view v = store.Record(ids[i]).Text(field);
        if (v.empty()) {
            distinctOf[i] = kNull;
            continue;
        }
        std::size_t slot = hasher(v) & mask;
        for (;;) {
            std::uint32_t d = table[slot];
            if (d == 0) {
                distinct.push_back(v);
                table[slot] = static_cast<std::uint32_t>(distinct.size());
                distinctOf[i] = static_cast<std::uint32_t>(distinct.size() - 1);
                break;
            }
            if (distinct[d - 1] == v) {
                distinctOf[i] = d - 1;
                break;
            }
            slot = (slot + 1) & mask;
        }
    }
    table = {};

    std::vector<Item> byPrefix(distinct.size());
    for (std::size_t d = 0; d < distinct.size(); ++d)
        byPrefix[d] = {BasePrefix(distinct[d]), static_cast<std::uint32_t>(d)};
    RadixSort(byPrefix, 64);
    auto collated = [&](const Item& a, const Item& b) {
        return CompareCollated(distinct[a.pos], distinct[b.pos]) < 0;
    };
    for (std::size_t i = 0; i < byPrefix.size();) {
        std::size_t j = i + 1;
        while (j < byPrefix.size() && byPrefix[j].key == byPrefix[i].key) ++j;
        if (j - i > 1) std::sort(byPrefix.begin() + static_cast<std::ptrdiff_t>(i),
                                 byPrefix.begin() + static_cast<std::ptrdiff_t>(j), collated);
        i = j;
    }
    std::vector<std::uint32_t> rankOf(distinct.size());
    for (std::size_t r = 0; r < byPrefix.size(); ++r) rankOf[byPrefix[r].pos] = static_cast<std::uint32_t>(r + 1);
    for (auto& d : distinctOf) d = d == kNull ? 0 : rankOf[d];
    *maxRank = static_cast<std::uint32_t>(distinct.size());
    return distinctOf;
}

// Dense rank of each record's number (0 for null), by value.
std::vector<std::uint32_t> RankNumber(const RecordStore& store, const std::vector<std::uint32_t>& ids, int field,
                                      std::uint32_t* maxRank) {
    const std::size_t m = ids.size();
    std::vector<Item> items(m);
    for (std::size_t i = 0; i < m; ++i) {
        StoredRecord r = store.Record(ids[i]);
        items[i] = {r.IsNull(field) ? 0 : OrderedNumberKey(r.Number(field)), static_cast<std::uint32_t>(i)};
    }
    RadixSort(items, 64);
    std::vector<std::uint32_t> rank(m);
    std::uint32_t current = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (items[i].key != 0 && (i == 0 || items[i].key != items[i - 1].key)) ++current;
        rank[items[i].pos] = items[i].key == 0 ? 0 : current;
    }
    *maxRank = current;
    return rank;
}

} // namespace

std::vector<std::uint32_t> SortedIds(const RecordStore& store, const std::vector<int>& keys) {
    std::vector<std::uint32_t> ids;
    ids.reserve(store.LiveCount());
    for (std::uint32_t id = 0; id < store.Slots(); ++id)
        if (store.IsLive(id)) ids.push_back(id);
    if (keys.empty() || ids.size() < 2) return ids;

    std::vector<std::vector<std::uint32_t>> ranks;
    std::vector<int> bits;
    for (int field : keys) {
        std::uint32_t maxRank = 0;
        bool number = store.Fields()[static_cast<std::size_t>(field)].kind == FieldKind::Number;
        ranks.push_back(number ? RankNumber(store, ids, field, &maxRank) : RankText(store, ids, field, &maxRank));
        bits.push_back(std::max(1, static_cast<int>(std::bit_width(maxRank))));
    }

    // Sort by groups of keys packed into 64 bits, least significant group first;
    // each pass is stable, so ties keep storage order.
    std::vector<std::uint32_t> perm(ids.size());
    for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = static_cast<std::uint32_t>(i);
    std::vector<Item> items(ids.size());
    int last = static_cast<int>(keys.size()) - 1;
    while (last >= 0) {
        int first = last, total = bits[static_cast<std::size_t>(last)];
        while (first > 0 && total + bits[static_cast<std::size_t>(first - 1)] <= 64)
            total += bits[static_cast<std::size_t>(--first)];
        for (std::size_t i = 0; i < perm.size(); ++i) {
            std::uint64_t key = 0;
            for (int k = first; k <= last; ++k)
                key = (key << bits[static_cast<std::size_t>(k)]) | ranks[static_cast<std::size_t>(k)][perm[i]];
            items[i] = {key, perm[i]};
        }
        RadixSort(items, total);
        for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = items[i].pos;
        last = first - 1;
    }
    std::vector<std::uint32_t> sorted(ids.size());
    for (std::size_t i = 0; i < perm.size(); ++i) sorted[i] = ids[perm[i]];
    return sorted;
}

int CompareOnKeys(const RecordStore& store, const std::vector<int>& keys, const StoredRecord& a,
                  const StoredRecord& b) {
    for (int field : keys) {
        int c = 0;
        if (store.Fields()[static_cast<std::size_t>(field)].kind == FieldKind::Number) {
            bool na = a.IsNull(field), nb = b.IsNull(field);
            if (na || nb) {
                c = na == nb ? 0 : (na ? -1 : 1);
            } else {
                double x = a.Number(field), y = b.Number(field);
                c = x < y ? -1 : (y < x ? 1 : 0);
            }
        } else {
            c = CompareCollated(a.Text(field), b.Text(field));
        }
        if (c) return c;
    }
    return 0;
}

} // namespace morvane::dataset
