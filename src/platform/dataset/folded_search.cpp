/*
 * Finds a text in Windows-1252 bytes without regard to case. The constructor lowers the pattern
 * once and works out which raw bytes can stand at its two ends. Find uses those ends to discard
 * starts cheaply, and MatchesAt decides the ones left by folding the subject's bytes against the
 * lowered pattern.
 */
#include "platform/dataset/folded_search.h"

#include "platform/dataset/ansi_fold.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvane::dataset {

FoldedPattern::FoldedPattern(std::string_view text, bool underscoreIsAny) : lower_(LowerAnsi(text)) {
    if (underscoreIsAny) hasAny_ = lower_.find('_') != std::string::npos;
    if (lower_.empty()) return;
    firstLower_ = firstOther_ = static_cast<std::uint8_t>(lower_.front());
    lastLower_ = lastOther_ = static_cast<std::uint8_t>(lower_.back());
    // A letter such as 'a' has two forms, which the Lower_/Other_ pair holds; a byte with one
    // form, such as '5', leaves both equal. With three or more forms the pair would miss starts,
    // so byTable_ makes Find try each one.
    int firstForms = 0, lastForms = 0;
    for (int b = 0; b < 256; ++b) {
        if (kLowerTable[b] == firstLower_) {
            ++firstForms;
            if (b != firstLower_) firstOther_ = static_cast<std::uint8_t>(b);
        }
        if (kLowerTable[b] == lastLower_) {
            ++lastForms;
            if (b != lastLower_) lastOther_ = static_cast<std::uint8_t>(b);
        }
    }
    byTable_ = firstForms > 2 || lastForms > 2;
}

bool FoldedPattern::MatchesAt(const char* s) const {
    const std::size_t n = lower_.size();
    const char* p = lower_.data();
    if (hasAny_) {
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] != '_' && FoldCase(s[i]) != static_cast<std::uint8_t>(p[i])) return false;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (FoldCase(s[i]) != static_cast<std::uint8_t>(p[i])) return false;
    }
    return true;
}

std::size_t FoldedPattern::Find(std::string_view s, std::size_t from, std::size_t to) const {
    const std::size_t n = lower_.size();
    if (to > s.size()) to = s.size();
    if (to < from || to - from < n) return std::string_view::npos;
    const std::size_t last = to - n;
    const char* d = s.data();
    if (n == 0) return from;
    // A '_' at either end fits any byte, which the end-byte test would refuse.
    if (hasAny_ || byTable_) {
        for (std::size_t i = from; i <= last; ++i)
            if (MatchesAt(d + i)) return i;
        return std::string_view::npos;
    }
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i firstA = _mm_set1_epi8(static_cast<char>(firstLower_));
    const __m128i firstB = _mm_set1_epi8(static_cast<char>(firstOther_));
    const __m128i lastA = _mm_set1_epi8(static_cast<char>(lastLower_));
    const __m128i lastB = _mm_set1_epi8(static_cast<char>(lastOther_));
    // The tail load reaches offset i + n + 14, which this bound keeps below to. With n = 3 and to
    // = 20, last is 17: one block covers starts 0 to 15, reading up to byte 17, and the loop below
    // takes 16 and 17.
    for (; i + 15 <= last; i += 16) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + n - 1));
        const __m128i fit =
            _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(head, firstA), _mm_cmpeq_epi8(head, firstB)),
                          _mm_or_si128(_mm_cmpeq_epi8(tail, lastA), _mm_cmpeq_epi8(tail, lastB)));
        // Bit k is start i + k; taking the lowest bit first keeps the result leftmost.
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(fit)); mask != 0; mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (MatchesAt(d + at)) return at;
        }
    }
#endif
    for (; i <= last; ++i) {
        const auto c = static_cast<std::uint8_t>(d[i]);
        if ((c == firstLower_ || c == firstOther_) && MatchesAt(d + i)) return i;
    }
    return std::string_view::npos;
}

}  // namespace morvane::dataset
