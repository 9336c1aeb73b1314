/*
 * Sorts the words of a list that a grade allows into buckets by length and builds bitsets over
 * each bucket. The first pass only collects, because the size of a bitset depends on the final
 * count of words; the second fills the bits. Words are then known by their place in the bucket,
 * and positions_ leads there from the list.
 */
#include "tools/generate/WordIndex.h"

#include "platform/shaper/Utf8.h"

namespace sahm::generate {

// Keeps a pointer to the list, which must outlive the index and keep its order.
WordIndex::WordIndex(const WordList& list, int maxGrade) : list_(&list), maxGrade_(maxGrade) {
    const auto& words = list.words();
    positions_.assign(words.size(), -1);
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].grade > maxGrade) continue;
        bool usable = false;
        for (int grade : words[i].clueGrades) usable = usable || grade <= maxGrade;
        if (!usable) continue;
        const size_t length = words[i].letters.size();
        // Lengths skipped over get empty buckets, which bucket() reports as nothing.
        if (buckets_.size() <= length) buckets_.resize(length + 1);
        buckets_[length].words.push_back(static_cast<int>(i));
    }
    for (size_t length = 0; length < buckets_.size(); ++length) {
        Bucket& bucket = buckets_[length];
        bucket.length = static_cast<int>(length);
        const int count = static_cast<int>(bucket.words.size());
        // Rounds up: 100 words need 2 blocks, and word 70 is bit 6 of block 1.
        bucket.blocks = (count + 63) / 64;
        bucket.bits.assign(length * kLetterCount * bucket.blocks, 0);
        bucket.seen.assign(length, 0);
        bucket.letters.reserve(count * length);
        bucket.shortClue.assign(bucket.blocks, 0);
        for (int w = 0; w < count; ++w) {
            const Word& word = words[bucket.words[w]];
            positions_[bucket.words[w]] = w;
            for (size_t c = 0; c < word.clues.size(); ++c)
                if (word.clueGrades[c] <= maxGrade && utf8::length(word.clues[c]) <= kHalfCellClueLength)
                    bucket.shortClue[w / 64] |= uint64_t{1} << (w % 64);
            const auto& letters = word.letters;
            for (size_t p = 0; p < length; ++p) {
                // Must lie in 0 to kLetterCount - 1, or the bit would land in another position's
                // run.
                const int l = letters[p];
                bucket.letters.push_back(static_cast<uint8_t>(l));
                bucket.bits[(p * kLetterCount + l) * bucket.blocks + w / 64] |= uint64_t{1} << (w % 64);
                bucket.seen[p] |= LetterMask{1} << l;
            }
        }
    }
}

const WordIndex::Bucket* WordIndex::bucket(int length) const {
    if (length < 0 || length >= static_cast<int>(buckets_.size()) || buckets_[length].words.empty())
        return nullptr;
    return &buckets_[length];
}

int WordIndex::count(int length) const {
    const Bucket* b = bucket(length);
    return b ? static_cast<int>(b->words.size()) : 0;
}

}  // namespace sahm::generate
