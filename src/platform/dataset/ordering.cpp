#include "platform/dataset/ordering.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dataset/ansi_fold.h"
#include "platform/dataset/collation.h"

namespace morvane::dataset {
namespace {

struct Item {
    std::uint64_t key;
    std::uint32_t pos;
};

// Stable LSD radix sort of values on their bits [from, to); the histograms of
// every digit are taken in one pass.
template <typename T, typename KeyOf>
void RadixSortBy(std::vector<T>& items, int from, int to, KeyOf keyOf) {
    constexpr int kDigit = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigit;
    const int digits = (to - from + kDigit - 1) / kDigit;
    if (digits <= 0 || items.size() < 2) return;
    std::vector<std::size_t> count(kBuckets * static_cast<std::size_t>(digits), 0);
    for (const T& it : items) {
        std::uint64_t key = keyOf(it);
        for (int d = 0; d < digits; ++d)
            ++count[kBuckets * d + ((key >> (from + d * kDigit)) & (kBuckets - 1))];
    }
    std::vector<T> tmp(items.size());
    for (int d = 0; d < digits; ++d) {
        std::size_t* c = &count[kBuckets * static_cast<std::size_t>(d)];
        if (std::find(c, c + kBuckets, items.size()) != c + kBuckets) continue;  // one bucket: nothing moves
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            std::size_t n = c[b];
            c[b] = sum;
            sum += n;
        }
        const int shift = from + d * kDigit;
        for (const T& it : items) tmp[c[(keyOf(it) >> shift) & (kBuckets - 1)]++] = it;
        items.swap(tmp);
    }
}

void RadixSort(std::vector<Item>& items, int bits) {
    RadixSortBy(items, 0, bits, [](const Item& it) { return it.key; });
}

// First eight bytes of the base-letter level, as an integer with the same order.
std::uint64_t BasePrefix(std::string_view s) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) key = (key << 8) | (i < s.size() ? FoldBase(s[i]) : 0u);
    return key;
}

inline std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

inline std::uint64_t Load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
inline std::uint64_t Load32(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline std::uint64_t HashBytes(std::string_view s) {
    std::uint64_t h = s.size() * 0x9E3779B97F4A7C15ull;
    const char* p = s.data();
    std::size_t n = s.size();
    for (; n > 8; p += 8, n -= 8) h = Mix(h ^ Load64(p)) * 0x9E3779B97F4A7C15ull;
    // The last one to eight bytes in whole-word loads that stay inside the
    // value: a copy into a word on the stack stalls the load that follows it.
    std::uint64_t tail = 0;
    if (n >= 4)
        tail = (Load32(p) << 32) | Load32(p + n - 4);
    else if (n > 0)
        tail = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
               (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
               static_cast<unsigned char>(p[n - 1]);
    return Mix(h ^ tail);
}

// Distinct values seen so far. A value of up to 16 bytes is compared inside its
// entry; longer ones against a pool that is also compact, so that probing stays
// in cache instead of reaching back into the records.
class DistinctTexts {
public:
    // h is HashBytes(v).
    std::uint32_t Find(std::string_view v, std::uint64_t h) {
        if (2 * (entries_.size() + 1) > table_.size()) Grow();
        std::size_t mask = table_.size() - 1;
        for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
            std::uint32_t d = table_[slot];
            if (d == 0) {
                Entry e{static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(v.size()), {}};
                if (v.size() <= sizeof e.inline_) {
                    std::memcpy(e.inline_, v.data(), v.size());
                } else {
                    std::size_t offset = pool_.size();
                    std::memcpy(e.inline_, &offset, sizeof offset);
                    pool_.append(v);
                }
                entries_.push_back(e);
                table_[slot] = static_cast<std::uint32_t>(entries_.size());
                return static_cast<std::uint32_t>(entries_.size() - 1);
            }
            const Entry& e = entries_[d - 1];
            if (e.hash == static_cast<std::uint32_t>(h) && e.size == v.size() && Same(Bytes(e), v))
                return d - 1;
        }
    }
    // The slot a value of this hash starts from, and the entry found there:
    // asked for ahead of the lookups, whose misses then overlap.
    void PrefetchSlot(std::uint64_t h) const {
        if (!table_.empty()) __builtin_prefetch(&table_[h & (table_.size() - 1)]);
    }
    void PrefetchEntry(std::uint64_t h) const {
        if (table_.empty()) return;
        if (const auto d = static_cast<std::uint32_t>(table_[h & (table_.size() - 1)]))
            __builtin_prefetch(&entries_[d - 1]);
    }
    std::size_t Count() const { return entries_.size(); }
    std::string_view Value(std::size_t d) const { return {Bytes(entries_[d]), entries_[d].size}; }

private:
    // A table slot holds the high half of the value's hash above its entry
    // number plus one (0: free), so that probing past other values stays in the table.
    static constexpr std::uint64_t kTagBits = 0xFFFFFFFF00000000ull;
    struct Entry {
        std::uint32_t hash;  // low half; the table is indexed by the low bits
        std::uint32_t size;
        char inline_[16];  // the value, or where it starts in the pool
    };
    static bool Same(const char* a, std::string_view b) {
        if (b.size() > 16) return std::memcmp(a, b.data(), b.size()) == 0;
        for (std::size_t i = 0; i < b.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    const char* Bytes(const Entry& e) const {
        if (e.size <= sizeof e.inline_) return e.inline_;
        std::size_t offset;
        std::memcpy(&offset, e.inline_, sizeof offset);
        return pool_.data() + offset;
    }
    void Grow() {
        std::vector<std::uint32_t> bigger(std::max<std::size_t>(1024, table_.size() * 2), 0);
        std::size_t mask = bigger.size() - 1;
        for (std::size_t d = 0; d < entries_.size(); ++d) {
            std::size_t slot = entries_[d].hash & mask;  // tables stay below 2^32 slots
            while (bigger[slot]) slot = (slot + 1) & mask;
            bigger[slot] = static_cast<std::uint32_t>(d + 1);
        }
        table_.swap(bigger);
    }
    std::vector<std::uint32_t> table_;
    std::vector<Entry> entries_;
    std::string pool_;
};

// Ranks of one key field, gathered in the single pass over the records that
// serves every key field, then turned into dense ranks (0 for null) in order.
class FieldRanker {
public:
    FieldRanker(int field, bool number, std::size_t count) : field_(field), number_(number) {
        if (number_)
            keys_.resize(count);
        else
            distinctOf_.resize(count);
    }

    // The pass over the records goes in three steps, each a few records ahead
    // of the next: Stage reads the record, Touch asks for the table entry its
    // value will meet, Collect looks the value up.
    void Stage(std::size_t i, const StoredRecord& r) {
        if (number_) {
            keys_[i] = r.IsNull(field_) ? 0 : OrderedNumberKey(r.Number(field_));
            return;
        }
        Pending& p = pending_[i % kPending];
        p.value = r.Text(field_);
        p.hash = HashBytes(p.value);
        texts_.PrefetchSlot(p.hash);
    }
    void Touch(std::size_t i) const {
        if (!number_) texts_.PrefetchEntry(pending_[i % kPending].hash);
    }
    void Collect(std::size_t i) {
        if (number_) return;
        const Pending& p = pending_[i % kPending];
        distinctOf_[i] = p.value.empty() ? kNull : texts_.Find(p.value, p.hash);
    }
    static constexpr std::size_t kPending = 16;

    std::vector<std::uint32_t> Finish(std::uint32_t* maxRank) {
        return number_ ? FinishNumbers(maxRank) : FinishTexts(maxRank);
    }

private:
    static constexpr std::uint32_t kNull = 0xFFFFFFFFu;

    std::vector<std::uint32_t> FinishTexts(std::uint32_t* maxRank) {
        std::vector<Item> byPrefix(texts_.Count());
        for (std::size_t d = 0; d < texts_.Count(); ++d)
            byPrefix[d] = {BasePrefix(texts_.Value(d)), static_cast<std::uint32_t>(d)};
        RadixSort(byPrefix, 64);
        auto collated = [&](const Item& a, const Item& b) {
            return CompareCollated(texts_.Value(a.pos), texts_.Value(b.pos)) < 0;
        };
        for (std::size_t i = 0; i < byPrefix.size();) {
            std::size_t j = i + 1;
            while (j < byPrefix.size() && byPrefix[j].key == byPrefix[i].key) ++j;
            if (j - i > 1)
                std::sort(byPrefix.begin() + static_cast<std::ptrdiff_t>(i),
                          byPrefix.begin() + static_cast<std::ptrdiff_t>(j), collated);
            i = j;
        }
        std::vector<std::uint32_t> rankOf(texts_.Count());
        for (std::size_t r = 0; r < byPrefix.size(); ++r)
            rankOf[byPrefix[r].pos] = static_cast<std::uint32_t>(r + 1);
        for (auto& d : distinctOf_) d = d == kNull ? 0 : rankOf[d];
        *maxRank = static_cast<std::uint32_t>(texts_.Count());
        return std::move(distinctOf_);
    }

    // Few distinct values are ranked through a small hash table; many through a
    // radix sort of them all.
    std::vector<std::uint32_t> FinishNumbers(std::uint32_t* maxRank) {
        const std::size_t m = keys_.size();
        std::vector<std::uint32_t> rank(m);
        const std::size_t limit = m / 8 + 1024;
        std::vector<std::uint64_t> slots(1024, 0);  // 0 = free; null never goes in
        std::vector<std::uint32_t> slotIndex(1024);
        std::vector<std::uint64_t> distinct;
        bool few = true;
        for (std::size_t i = 0; i < m; ++i) {
            std::uint64_t k = keys_[i];
            if (k == 0) {
                rank[i] = kNull;
                continue;
            }
            if (2 * (distinct.size() + 1) > slots.size()) {
                if (distinct.size() >= limit) {
                    few = false;
                    break;
                }
                std::vector<std::uint64_t> bigger(slots.size() * 2, 0);
                std::vector<std::uint32_t> biggerIndex(slots.size() * 2);
                std::size_t mask = bigger.size() - 1;
                for (std::size_t d = 0; d < distinct.size(); ++d) {
                    std::size_t s = Mix(distinct[d]) & mask;
                    while (bigger[s]) s = (s + 1) & mask;
                    bigger[s] = distinct[d];
                    biggerIndex[s] = static_cast<std::uint32_t>(d);
                }
                slots.swap(bigger);
                slotIndex.swap(biggerIndex);
            }
            std::size_t mask = slots.size() - 1;
            std::size_t s = Mix(k) & mask;
            while (slots[s] && slots[s] != k) s = (s + 1) & mask;
            if (!slots[s]) {
                slots[s] = k;
                slotIndex[s] = static_cast<std::uint32_t>(distinct.size());
                distinct.push_back(k);
            }
            rank[i] = slotIndex[s];
        }
        if (few) {
            std::vector<Item> order(distinct.size());
            for (std::size_t d = 0; d < distinct.size(); ++d)
                order[d] = {distinct[d], static_cast<std::uint32_t>(d)};
            std::sort(order.begin(), order.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
            std::vector<std::uint32_t> rankOf(distinct.size());
            for (std::size_t r = 0; r < order.size(); ++r)
                rankOf[order[r].pos] = static_cast<std::uint32_t>(r + 1);
            for (auto& r : rank) r = r == kNull ? 0 : rankOf[r];
            *maxRank = static_cast<std::uint32_t>(distinct.size());
            return rank;
        }
        std::vector<Item> items(m);
        for (std::size_t i = 0; i < m; ++i) items[i] = {keys_[i], static_cast<std::uint32_t>(i)};
        RadixSort(items, 64);
        std::uint32_t current = 0;
        for (std::size_t i = 0; i < m; ++i) {
            if (items[i].key != 0 && (i == 0 || items[i].key != items[i - 1].key)) ++current;
            rank[items[i].pos] = items[i].key == 0 ? 0 : current;
        }
        *maxRank = current;
        return rank;
    }

    struct Pending {
        std::string_view value;
        std::uint64_t hash = 0;
    };

    int field_;
    bool number_;
    Pending pending_[kPending];
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> distinctOf_;
    DistinctTexts texts_;
};

}  // namespace

std::vector<std::uint32_t> SortedIds(const RecordStore& store, const std::vector<int>& keys) {
    std::vector<std::uint32_t> ids;
    ids.reserve(store.LiveCount());
    for (std::uint32_t id = 0; id < store.Slots(); ++id)
        if (store.IsLive(id)) ids.push_back(id);
    if (keys.empty() || ids.size() < 2) return ids;

    std::vector<FieldRanker> rankers;
    for (int field : keys)
        rankers.emplace_back(field, store.Fields()[static_cast<std::size_t>(field)].kind == FieldKind::Number,
                             ids.size());
    // One pass over the records, a few hundred bytes apart in storage order:
    // each record is fetched, then staged, then its entry touched ahead of the
    // lookup, so that the waits on memory overlap.
    constexpr std::size_t kStage = 8, kTouch = 4, kFetch = kStage + 8;
    static_assert(kStage < FieldRanker::kPending && kTouch < kStage);
    const std::size_t n = ids.size();
    auto stage = [&](std::size_t i) {
        const StoredRecord r = store.Record(ids[i]);
        for (auto& ranker : rankers) ranker.Stage(i, r);
    };
    for (std::size_t i = 0; i < std::min(n, kFetch); ++i) __builtin_prefetch(store.Record(ids[i]).Data());
    for (std::size_t i = 0; i < std::min(n, kStage); ++i) stage(i);
    for (std::size_t i = 0; i < std::min(n, kTouch); ++i)
        for (auto& ranker : rankers) ranker.Touch(i);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kFetch < n) {
            const char* ahead = store.Record(ids[i + kFetch]).Data();
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);  // the first values lie past the header
        }
        if (i + kStage < n) stage(i + kStage);
        if (i + kTouch < n)
            for (auto& ranker : rankers) ranker.Touch(i + kTouch);
        for (auto& ranker : rankers) ranker.Collect(i);
    }
    std::vector<std::vector<std::uint32_t>> ranks;
    std::vector<int> bits;
    for (auto& ranker : rankers) {
        std::uint32_t maxRank = 0;
        ranks.push_back(ranker.Finish(&maxRank));
        bits.push_back(std::max(1, static_cast<int>(std::bit_width(maxRank))));
    }

    // Sort by groups of keys packed into one integer, least significant group
    // first; each pass is stable, so ties keep storage order. The position rides
    // in the low bits when it fits, which halves what the passes move.
    const int posBits = std::max(1, static_cast<int>(std::bit_width(ids.size())));
    std::vector<std::uint32_t> perm(ids.size());
    for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = static_cast<std::uint32_t>(i);
    int last = static_cast<int>(keys.size()) - 1;
    while (last >= 0) {
        int first = last, total = bits[static_cast<std::size_t>(last)];
        while (first > 0 && total + bits[static_cast<std::size_t>(first - 1)] <= 64)
            total += bits[static_cast<std::size_t>(--first)];
        auto keyAt = [&](std::size_t i) {
            std::uint64_t key = 0;
            for (int k = first; k <= last; ++k)
                key =
                    (key << bits[static_cast<std::size_t>(k)]) | ranks[static_cast<std::size_t>(k)][perm[i]];
            return key;
        };
        if (total + posBits <= 64) {
            std::vector<std::uint64_t> packed(perm.size());
            for (std::size_t i = 0; i < perm.size(); ++i) packed[i] = (keyAt(i) << posBits) | perm[i];
            RadixSortBy(packed, posBits, posBits + total, [](std::uint64_t v) { return v; });
            const std::uint64_t mask = (std::uint64_t{1} << posBits) - 1;
            for (std::size_t i = 0; i < perm.size(); ++i)
                perm[i] = static_cast<std::uint32_t>(packed[i] & mask);
        } else {
            std::vector<Item> items(perm.size());
            for (std::size_t i = 0; i < perm.size(); ++i) items[i] = {keyAt(i), perm[i]};
            RadixSort(items, total);
            for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = items[i].pos;
        }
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

}  // namespace morvane::dataset
