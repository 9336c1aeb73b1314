/*
 * Fills the slots of a grid with words from an index so that crossing slots agree on their shared
 * cells and no word is used twice. One method keeps the possible letters of each cell and the
 * possible words of each slot as bit sets, and lets the effects of a placement spread through the
 * crossing slots before it goes deeper. The other fixes the order of slots and words beforehand,
 * then tries, places and takes back. Both give up once the node budget is spent, and both return
 * word-list indices in slot order.
 */
#include "tools/generate/Fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <bit>
#include <cstdlib>
#include <functional>
#include <unordered_set>

namespace sahm::generate {

namespace {

int popcount(const uint64_t* bits, int blocks) {
    int count = 0;
    for (int b = 0; b < blocks; ++b) count += std::popcount(bits[b]);
    return count;
}

// Words of a bucket in the order they are tried: random, then the least used and
// the preferred grade first.
std::vector<int> tryOrder(std::vector<int> words, const WordIndex::Bucket& bucket, const WordList& list,
                          const FillOptions& options, Random& random) {
    // Shuffling before a stable sort leaves words of equal rank in random order.
    random.shuffle(words);
    auto rank = [&](int word) {
        const int listed = bucket.words[word];
        // Uses stop counting at 3, and each weighs as much as two grades: an unused word two
        // grades off ranks 2, the same as a word of the preferred grade used once.
        const int uses = options.uses ? std::min((*options.uses)[listed], 3) : 0;
        return 2 * uses + std::abs(list.words()[listed].grade - options.preferredGrade);
    };
    std::stable_sort(words.begin(), words.end(), [&](int a, int b) { return rank(a) < rank(b); });
    return words;
}

// Depth-first search that works on copies of State, so stepping back means dropping the copy. The
// lookup tables, queue and node count are shared by all depths and not reset, so an object serves
// for one run().
class PropagatingFill {
public:
    PropagatingFill(const FillProblem& problem, const WordIndex& index, Random& random,
                    const FillOptions& options)
        : problem_(problem), index_(index), random_(random), options_(options) {}

    FillResult run() {
        FillResult result;
        const int slotCount = static_cast<int>(problem_.slots.size());
        State start;
        start.masks.assign(problem_.cellCount, kAllLetters);
        start.assigned.assign(slotCount, -1);
        cellSlots_.assign(problem_.cellCount, {});
        size_t blocks = 0, positions = 0;
        // Lays the slots' bit blocks and letter positions end to end in flat vectors, which keeps
        // the State copied at each node to a few allocations. Slots of 3 and 2 blocks start at 0
        // and 3.
        for (int s = 0; s < slotCount; ++s) {
            const auto& cells = problem_.slots[s];
            const auto* bucket = index_.bucket(static_cast<int>(cells.size()));
            if (!bucket) return result;
            buckets_.push_back(bucket);
            candidateAt_.push_back(blocks);
            seenAt_.push_back(positions);
            blocks += bucket->blocks;
            positions += cells.size();
            for (size_t p = 0; p < cells.size(); ++p) cellSlots_[cells[p]].push_back({s, static_cast<int>(p)});
        }
        start.candidates.assign(blocks, 0);
        start.seen.assign(positions, kAllLetters);
        for (int s = 0; s < slotCount; ++s) {
            const int count = static_cast<int>(buckets_[s]->words.size());
            uint64_t* bits = start.candidates.data() + candidateAt_[s];
            // Word 70 is bit 6 of block 1. Bits past the last word must stay 0, or the counts and
            // bit walks would meet words that do not exist.
            for (int w = 0; w < count; ++w) bits[w / 64] |= uint64_t{1} << (w % 64);
            if (s < static_cast<int>(problem_.halfCell.size()) && problem_.halfCell[s])
                for (int b = 0; b < buckets_[s]->blocks; ++b) bits[b] &= buckets_[s]->shortClue[b];
        }
        queued_.assign(slotCount, false);
        // Each slot is revised once before the search, so that cells start with only the letters
        // some word can supply.
        for (int s = 0; s < slotCount; ++s) enqueue(s);
        if (propagate(start) && search(start)) {
            result.filled = true;
            for (int s = 0; s < slotCount; ++s) result.words.push_back(buckets_[s]->words[solution_[s]]);
        }
        result.nodes = nodes_;
        return result;
    }

private:
    struct State {
        std::vector<LetterMask> masks;   // per cell
        std::vector<uint64_t> candidates;
        std::vector<LetterMask> seen;    // per slot position: the cell's letters when last filtered
        std::vector<int> assigned;       // per slot: the word placed by the search, or -1
    };
    struct Place {
        int slot, position;
    };

    uint64_t* candidates(State& state, int slot) { return state.candidates.data() + candidateAt_[slot]; }

    void enqueue(int slot) {
        if (queued_[slot]) return;
        queued_[slot] = true;
        queue_.push_back(slot);
    }

    // Needed after a failure: the queue is shared between branches, and leftover entries would
    // carry over into the next word tried.
    void clearQueue() {
        for (int s : queue_) queued_[s] = false;
        queue_.clear();
    }

    // Runs until no slot is waiting; words and letters then agree everywhere. False means a slot
    // ran out of words, and the half-narrowed state must be discarded.
    bool propagate(State& state) {
        while (!queue_.empty()) {
            const int slot = queue_.back();
            queue_.pop_back();
            queued_[slot] = false;
            if (!revise(state, slot)) {
                clearQueue();
                return false;
            }
        }
        return true;
    }

    // Drops the words that no longer fit the cells' letters, then narrows the cells
    // to the letters the remaining words offer.
    bool revise(State& state, int slot) {
        const auto& bucket = *buckets_[slot];
        const auto& cells = problem_.slots[slot];
        const int blocks = bucket.blocks;
        uint64_t* bits = candidates(state, slot);
        for (int p = 0; p < bucket.length; ++p) {
            LetterMask& seen = state.seen[seenAt_[slot] + p];
            const LetterMask now = state.masks[cells[p]];
            if (now == seen) continue;
            // Only letters lost since the last filtering matter, and only those some bucket word
            // has at this position; with none, the candidates cannot change.
            const LetterMask removed = seen & ~now & bucket.seen[p];
            const LetterMask kept = now & bucket.seen[p];
            seen = now;
            if (!removed) continue;
            scratch_.assign(blocks, 0);
            // Both ways give the same set, because the candidates already fit the earlier letters,
            // so the one with fewer letters to merge is taken. If 10 usable letters fall to 8, the
            // words of the 2 lost ones are merged and cleared.
            const bool byRemoved = std::popcount(removed) <= std::popcount(kept);
            for (LetterMask m = byRemoved ? removed : kept; m; m &= m - 1) {
                const uint64_t* with = bucket.wordsWith(p, std::countr_zero(m));
                for (int b = 0; b < blocks; ++b) scratch_[b] |= with[b];
            }
            for (int b = 0; b < blocks; ++b) bits[b] &= byRemoved ? ~scratch_[b] : scratch_[b];
        }
        const int count = popcount(bits, blocks);
        if (count == 0) return false;
        for (int p = 0; p < bucket.length; ++p) {
            const int cell = cells[p];
            const LetterMask before = state.masks[cell];
            LetterMask offered = 0;
            // Few candidates are quicker to read one by one; with many, each letter is tested
            // against the set and the test stops at the first shared block. With 4 blocks the
            // change comes above 64 candidates.
            if (count <= blocks * 16) {
                for (int b = 0; b < blocks; ++b)
                    for (uint64_t word = bits[b]; word; word &= word - 1)
                        offered |= LetterMask{1} << bucket.letter(b * 64 + std::countr_zero(word), p);
            } else {
                for (LetterMask m = before & bucket.seen[p]; m; m &= m - 1) {
                    const int letter = std::countr_zero(m);
                    const uint64_t* with = bucket.wordsWith(p, letter);
                    for (int b = 0; b < blocks; ++b)
                        if (bits[b] & with[b]) {
                            offered |= LetterMask{1} << letter;
                            break;
                        }
                }
            }
            const LetterMask after = before & offered;
            if (after == before) continue;
            if (!after) return false;
            state.masks[cell] = after;
            // The remaining words already fit the narrowed letters, so this slot need not be
            // filtered again; only the other slots through the cell are queued.
            state.seen[seenAt_[slot] + p] = after;
            for (const Place& other : cellSlots_[cell])
                if (other.slot != slot) enqueue(other.slot);
        }
        return true;
    }

    // Reduces the slot to one word and its cells to that word's letters; propagate must follow to
    // bring the others into line. The slot itself is not queued, as its own entries already match.
    void place(State& state, int slot, int word) {
        const auto& bucket = *buckets_[slot];
        uint64_t* bits = candidates(state, slot);
        std::fill(bits, bits + bucket.blocks, 0);
        bits[word / 64] |= uint64_t{1} << (word % 64);
        state.assigned[slot] = word;
        const auto& cells = problem_.slots[slot];
        for (int p = 0; p < bucket.length; ++p) {
            state.masks[cells[p]] &= LetterMask{1} << bucket.letter(word, p);
            state.seen[seenAt_[slot] + p] = state.masks[cells[p]];
            for (const Place& other : cellSlots_[cells[p]])
                if (other.slot != slot) enqueue(other.slot);
        }
        // A grid never holds the same word twice, nor two forms of one word.
        drop(state, slot, bucket.length, word);
        // A form with a negative position has no bit to clear. If a related word already stands in
        // another slot, it loses its only bit there and the next revise fails the branch.
        if (options_.related)
            for (int listed : (*options_.related)[bucket.words[word]]) {
                const int position = index_.positionOf(listed);
                if (position >= 0) drop(state, slot, static_cast<int>(index_.list().words()[listed].letters.size()), position);
            }
    }

    // Takes word `word` of the bucket of `length` from every slot but `slot`.
    void drop(State& state, int slot, int length, int word) {
        const uint64_t bit = uint64_t{1} << (word % 64);
        for (size_t other = 0; other < problem_.slots.size(); ++other) {
            // Slots of equal length share a bucket, so the same bit stands for the same word in
            // each of them.
            if (static_cast<int>(other) == slot || buckets_[other]->length != length) continue;
            uint64_t* theirs = candidates(state, static_cast<int>(other));
            if (theirs[word / 64] & bit) {
                theirs[word / 64] &= ~bit;
                enqueue(static_cast<int>(other));
            }
        }
    }

    // Words that leave the crossing slots the most words go first (they are the least
    // likely to lead into a dead end), weighed against earlier uses and the grade.
    std::vector<int> leastConstrainingFirst(const State& state, int slot, std::vector<int> words) {
        const auto& bucket = *buckets_[slot];
        const auto& cells = problem_.slots[slot];
        // room[p][letter] adds up log(1 + count), where count is the number of words an open slot
        // crossing at p keeps if the letter goes there. Keeping 7 words gives about 2.08, keeping
        // none gives 0.
        std::vector<std::array<float, kLetterCount>> room(cells.size());
        for (size_t p = 0; p < cells.size(); ++p) {
            room[p].fill(0);
            for (const Place& other : cellSlots_[cells[p]]) {
                if (other.slot == slot || state.assigned[other.slot] >= 0) continue;
                const auto& theirs = *buckets_[other.slot];
                const uint64_t* bits = state.candidates.data() + candidateAt_[other.slot];
                for (LetterMask m = state.masks[cells[p]]; m; m &= m - 1) {
                    const int letter = std::countr_zero(m);
                    const uint64_t* with = theirs.wordsWith(other.position, letter);
                    int count = 0;
                    for (int b = 0; b < theirs.blocks; ++b) count += std::popcount(bits[b] & with[b]);
                    room[p][letter] += std::log(1.0f + static_cast<float>(count));
                }
            }
        }
        random_.shuffle(words);
        std::vector<std::pair<float, int>> ranked;
        ranked.reserve(words.size());
        for (int word : words) {
            const int listed = bucket.words[word];
            float fit = 0;
            for (size_t p = 0; p < cells.size(); ++p) fit += room[p][bucket.letter(word, static_cast<int>(p))];
            // A fresh word wins unless it fits much worse.
            const float uses = options_.uses ? static_cast<float>((*options_.uses)[listed]) : 0.0f;
            const float grade = static_cast<float>(std::abs(index_.list().words()[listed].grade - options_.preferredGrade));
            // Lower is better: each grade away from the preferred one costs 3 and each earlier use
            // 2.5. One earlier use is made up for by about twelve times as much room in a
            // crossing.
            ranked.push_back({3.0f * grade + 2.5f * uses - fit - static_cast<float>(random_.unit()), word});
        }
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < ranked.size(); ++i) words[i] = ranked[i].second;
        return words;
    }

    // Expects a propagated state. Takes the open slot with the fewest candidates, the longer one
    // on a tie, since it shows a dead end soonest. If no slot is open, the assignments are the
    // solution.
    bool search(State& state) {
        int best = -1, bestCount = 0;
        for (size_t s = 0; s < problem_.slots.size(); ++s) {
            if (state.assigned[s] >= 0) continue;
            const int count = popcount(candidates(state, static_cast<int>(s)), buckets_[s]->blocks);
            if (best < 0 || count < bestCount ||
                (count == bestCount && buckets_[s]->length > buckets_[best]->length)) {
                best = static_cast<int>(s);
                bestCount = count;
            }
        }
        if (best < 0) {
            solution_ = state.assigned;
            return true;
        }
        const auto& bucket = *buckets_[best];
        std::vector<int> words;
        words.reserve(bestCount);
        const uint64_t* bits = candidates(state, best);
        for (int b = 0; b < bucket.blocks; ++b)
            for (uint64_t word = bits[b]; word; word &= word - 1) words.push_back(b * 64 + std::countr_zero(word));
        for (int word : leastConstrainingFirst(state, best, std::move(words))) {
            // nodes_ never goes down, so once the budget is spent the callers stop here too. An
            // unfilled result therefore does not prove that no fill exists.
            if (nodes_ >= options_.nodeBudget) return false;
            ++nodes_;
            State next = state;
            place(next, best, word);
            if (propagate(next) && search(next)) return true;
        }
        return false;
    }

    const FillProblem& problem_;
    const WordIndex& index_;
    Random& random_;
    const FillOptions& options_;
    std::vector<const WordIndex::Bucket*> buckets_;
    std::vector<size_t> candidateAt_, seenAt_;
    std::vector<std::vector<Place>> cellSlots_;
    std::vector<int> queue_;
    std::vector<bool> queued_;
    std::vector<uint64_t> scratch_;
    std::vector<int> solution_;
    long nodes_ = 0;
};

}  // namespace

FillResult fillWithPropagation(const FillProblem& problem, const WordIndex& index, Random& random,
                               const FillOptions& options) {
    return PropagatingFill(problem, index, random, options).run();
}

FillResult fillByPlainBacktracking(const FillProblem& problem, const WordIndex& index, Random& random,
                                   const FillOptions& options) {
    FillResult result;
    const int slotCount = static_cast<int>(problem.slots.size());
    std::vector<const WordIndex::Bucket*> buckets;
    for (const auto& cells : problem.slots) {
        const auto* bucket = index.bucket(static_cast<int>(cells.size()));
        if (!bucket) return result;
        buckets.push_back(bucket);
    }
    // A fixed order in which each slot crosses as many earlier ones as possible, so
    // conflicts show early even without look-ahead.
    std::vector<int> order;
    std::vector<bool> taken(slotCount, false), fixedCell(problem.cellCount, false);
    for (int k = 0; k < slotCount; ++k) {
        int best = -1, bestFixed = -1;
        for (int s = 0; s < slotCount; ++s) {
            if (taken[s]) continue;
            int fixedCount = 0;
            for (int cell : problem.slots[s]) fixedCount += fixedCell[cell];
            // bestFixed starts at -1, so the first free slot is taken before slots[best] is ever
            // read. With nothing fixed yet all counts are 0, and the longest slot comes first.
            if (fixedCount > bestFixed ||
                (fixedCount == bestFixed && problem.slots[s].size() > problem.slots[best].size())) {
                best = s;
                bestFixed = fixedCount;
            }
        }
        taken[best] = true;
        order.push_back(best);
        for (int cell : problem.slots[best]) fixedCell[cell] = true;
    }
    std::vector<std::vector<int>> tries(slotCount);
    for (int s = 0; s < slotCount; ++s) {
        std::vector<int> words(buckets[s]->words.size());
        for (size_t w = 0; w < words.size(); ++w) words[w] = static_cast<int>(w);
        tries[s] = tryOrder(std::move(words), *buckets[s], index.list(), options, random);
    }
    // In letters, -1 marks an empty cell, which any letter fits.
    std::vector<int> letters(problem.cellCount, -1), chosen(slotCount, -1);
    std::vector<int> holders(problem.cellCount, 0);
    std::unordered_set<int> used;
    long nodes = 0;
    std::function<bool(int)> extend = [&](int k) {
        if (k == slotCount) return true;
        const int slot = order[k];
        const auto& bucket = *buckets[slot];
        const auto& cells = problem.slots[slot];
        for (int word : tries[slot]) {
            const int listed = bucket.words[word];
            if (used.count(listed)) continue;
            bool fits = true;
            for (int p = 0; p < bucket.length && fits; ++p)
                fits = letters[cells[p]] < 0 || letters[cells[p]] == bucket.letter(word, p);
            if (!fits) continue;
            if (nodes >= options.nodeBudget) return false;
            ++nodes;
            for (int p = 0; p < bucket.length; ++p) {
                letters[cells[p]] = bucket.letter(word, p);
                ++holders[cells[p]];
            }
            used.insert(listed);
            chosen[slot] = listed;
            if (extend(k + 1)) return true;
            used.erase(listed);
            // A letter is cleared only when its last holder goes. Where two words cross, taking
            // back the later one lowers the count from 2 to 1 and the earlier word keeps its
            // letter.
            for (int p = 0; p < bucket.length; ++p)
                if (--holders[cells[p]] == 0) letters[cells[p]] = -1;
        }
        return false;
    };
    result.filled = extend(0);
    result.nodes = nodes;
    // chosen keeps stale entries after a step back, so it is read only after success, when each
    // slot has been set on the way down.
    if (result.filled) result.words = chosen;
    return result;
}

}  // namespace sahm::generate
