/*
 * Reduces Arabic words to comparable forms and tests answers against clues and against each other.
 * Text is decoded and loosened first, then clitics and endings come off to give stems, and stems
 * shrink to root keys. answerForms and clueForms do this work once per text, and the three tests
 * at the end only compare the stored results. Letters decide whether a clue gives an answer away,
 * keys whether roots are shared. Both sides must pass through the same loosening, or equal words
 * would stop matching.
 */
#include "tools/generate/Roots.h"

#include <algorithm>
#include <set>

#include "platform/shaper/Utf8.h"

namespace sahm::generate {

namespace {

const std::u32string_view kClitics[] = {U"وبال", U"وال", U"بال", U"فال", U"كال", U"لل", U"ال",
                                        U"و",    U"ف",   U"ب",   U"ل",   U"ك"};
const std::u32string_view kSuffixes[] = {U"اتها", U"اتهم", U"تان", U"تين", U"تها", U"تهم", U"ات",
                                         U"ون",   U"ين",   U"ان",  U"ها",  U"هم",  U"هن",  U"كم",
                                         U"نا",   U"ية",   U"ه",   U"ي",   U"ك"};
const std::u32string_view kDerivations[] = {U"است", U"مست", U"مت", U"من", U"م", U"ت", U"ا", U"ي", U"ن"};

// Expects loosened letters: looseLetters has already folded the other alef forms and alef maqsura,
// so they are not listed here.
bool isWeak(char32_t c) { return c == U'ا' || c == U'و' || c == U'ي' || c == U'ء' || c == U'ئ' || c == U'ؤ'; }

bool isMark(char32_t c) { return (c >= 0x064B && c <= 0x0652) || c == 0x0670 || c == 0x0640; }

bool isSeparator(char32_t c) {
    static constexpr std::u32string_view separators = U" \t.,،؟?!:()\"«»-";
    return separators.find(c) != std::u32string_view::npos;
}

bool startsWith(const std::u32string& s, std::u32string_view p) { return s.size() >= p.size() && s.compare(0, p.size(), p) == 0; }
bool endsWith(const std::u32string& s, std::u32string_view p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

std::u32string withoutBlanks(std::u32string text) {
    text.erase(std::remove(text.begin(), text.end(), U' '), text.end());
    return text;
}

// Every clitic that fits is tried on the full word, so one word can add several forms. startsWith
// is tested first because the sizes are unsigned and the subtraction would wrap for a word shorter
// than the clitic. At least two letters must remain.
void addForms(const std::u32string& word, std::vector<std::u32string>& out) {
    out.push_back(word);
    for (auto clitic : kClitics)
        if (startsWith(word, clitic) && word.size() - clitic.size() >= 2) out.push_back(word.substr(clitic.size()));
}

bool contains(const std::vector<std::u32string>& list, const std::u32string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The pointer leads into keys and holds only while that vector is unchanged.
const RootKey* find(const std::vector<RootKey>& keys, const std::u32string& key) {
    for (const auto& k : keys)
        if (k.key == key) return &k;
    return nullptr;
}

}  // namespace

std::u32string looseLetters(std::u32string_view text) {
    std::u32string out;
    for (char32_t c : text) {
        if (isMark(c)) continue;
        if (c == U'أ' || c == U'إ' || c == U'آ') c = U'ا';
        else if (c == U'ة') c = U'ه';
        else if (c == U'ى') c = U'ي';
        out.push_back(c);
    }
    return out;
}

std::vector<std::u32string> clueWords(std::u32string_view clue) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : looseLetters(clue)) {
        if (isSeparator(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no promised content, so it is emptied before the next word
            // is collected.
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    // A clue that does not end in a separator still holds its last word here.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The word itself, then without one clitic, then each of those without one ending, always keeping
// two letters or more. For example, وكتابها gives itself, كتابها, وكتاب and كتاب.
static std::set<std::u32string> stems(std::u32string_view word) {
    const std::u32string w = looseLetters(word);
    std::set<std::u32string> bases{w};
    for (auto p : kClitics)
        if (startsWith(w, p) && w.size() - p.size() >= 2) bases.insert(w.substr(p.size()));
    // Walks a copy, because stems inserted into the set during the loop could be visited too and
    // lose a second ending.
    for (const auto& b : std::vector<std::u32string>(bases.begin(), bases.end()))
        for (auto s : kSuffixes)
            if (endsWith(b, s) && b.size() - s.size() >= 2) bases.insert(b.substr(0, b.size() - s.size()));
    return bases;
}

std::vector<RootKey> rootKeys(std::u32string_view word) {
    std::set<std::u32string> bases = stems(word);
    std::vector<RootKey> keys;
    // Keeps keys unique. Once any path to a key has marked it weak it stays weak, whatever order
    // the paths come in.
    auto add = [&](const std::u32string& key, bool weak) {
        auto it = std::find_if(keys.begin(), keys.end(), [&](const RootKey& k) { return k.key == key; });
        if (it == keys.end()) keys.push_back({key, weak});
        else it->weak = it->weak || weak;
    };
    // The stem itself, for roots whose letters are mostly weak (رواية, روايات).
    for (const auto& b : bases)
        if (b.size() >= 3) add(U"=" + b, false);
    // A root whose first letter is waw loses it in some forms (وصل, صل).
    std::set<std::u32string> assimilated;
    // Collected before the derivation prefixes come off, so only a waw that begins a stem counts,
    // not one uncovered behind a prefix.
    for (const auto& b : bases)
        if (b.size() >= 3 && b[0] == U'و') assimilated.insert(b.substr(1));
    // One derivation prefix at most comes off each stem, again by walking a copy. Three letters
    // must remain here, since a shorter rest would say little about the root.
    for (const auto& b : std::vector<std::u32string>(bases.begin(), bases.end()))
        for (auto d : kDerivations)
            if (startsWith(b, d) && b.size() - d.size() >= 3) bases.insert(b.substr(d.size()));
    for (const auto& b : assimilated) add(b, true);
    for (const auto& b : bases) {
        if (b.empty()) continue;
        // The first letter stays even when it is weak; only later weak letters are dropped.
        std::u32string skeleton(1, b[0]);
        for (size_t i = 1; i < b.size(); ++i)
            if (!isWeak(b[i])) skeleton.push_back(b[i]);
        // Only a leading hamza can still be present, because the loop above already skipped the
        // others.
        skeleton.erase(std::remove(skeleton.begin(), skeleton.end(), U'ء'), skeleton.end());
        // A broken plural can repeat a root letter (دبوس, دبابيس): once is enough.
        std::u32string collapsed = skeleton;
        collapsed.erase(std::unique(collapsed.begin(), collapsed.end()), collapsed.end());
        // دبابيس gives دببس and then دبس, and دبوس gives دبس as well, so the two meet. A key
        // counts as weak whenever it is shorter than its stem, whether a weak letter or a repeated
        // one was lost. Single letters and forms of more than four are dropped as keys.
        for (const std::u32string& form : {skeleton, collapsed})
            if (form.size() >= 2 && form.size() <= 4) add(form, form.size() < b.size());
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

AnswerForms answerForms(std::string_view answer) {
    AnswerForms forms;
    const std::u32string loose = looseLetters(utf8::decode(answer));
    forms.compact = withoutBlanks(loose);
    forms.isShort = forms.compact.size() <= 3;
    std::u32string part;
    // The added blank closes the last word, so it needs no step of its own after the loop.
    for (char32_t c : loose + U" ") {
        if (c != U' ') {
            part.push_back(c);
            continue;
        }
        if (part.empty()) continue;
        forms.parts.push_back(part);
        for (const RootKey& key : rootKeys(part)) {
            auto it = std::find_if(forms.keys.begin(), forms.keys.end(), [&](const RootKey& k) { return k.key == key.key; });
            if (it == forms.keys.end()) forms.keys.push_back(key);
            else it->weak = it->weak || key.weak;
        }
        part.clear();
    }
    return forms;
}

ClueForms clueForms(std::string_view clue) {
    ClueForms forms;
    const std::u32string text = utf8::decode(clue);
    forms.compact = withoutBlanks(looseLetters(text));
    // stems and keys get one entry per clue word in the same order; sharesRoot relies on the
    // shared index. wordForms is one flat list.
    for (const auto& word : clueWords(text)) {
        addForms(word, forms.wordForms);
        const auto own = stems(word);
        forms.stems.emplace_back(own.begin(), own.end());
        forms.keys.push_back(rootKeys(word));
    }
    return forms;
}

bool givesAway(const AnswerForms& answer, const ClueForms& clue) {
    if (clue.compact == answer.compact) return true;
    std::vector<std::u32string> parts{answer.compact};
    // The only part of a one-word answer equals compact, so parts are added just for longer
    // answers.
    if (answer.parts.size() > 1) parts.insert(parts.end(), answer.parts.begin(), answer.parts.end());
    for (const auto& part : parts) {
        // The clue's blanks are gone, so a part of four letters or more is also found across two
        // clue words. Three letters must match a whole word form, and two letters count only when
        // they are the entire answer.
        if (part.size() >= 4 && clue.compact.find(part) != std::u32string::npos) return true;
        if (part.size() >= 3 && contains(clue.wordForms, part)) return true;
        if (part.size() == 2 && part == answer.compact && contains(clue.wordForms, part)) return true;
    }
    return false;
}

bool sharesRoot(const AnswerForms& answer, const ClueForms& clue) {
    for (size_t w = 0; w < clue.keys.size(); ++w)
        for (const RootKey& key : clue.keys[w]) {
            const RootKey* mine = find(answer.keys, key.key);
            if (!mine) continue;
            // Three characters are proof enough. Stem keys always pass, being "=" and at least
            // three letters. A two-letter key fits many words, so it needs a short answer or the
            // further test below.
            if (key.key.size() >= 3 || answer.isShort) return true;
            // A two-letter clue word (or stem) that is the collapsed root counts too
            // (تل for تلال, حبة for حبوب).
            if (mine->weak && (key.weak || contains(clue.stems[w], key.key))) return true;
        }
    return false;
}

bool sameRoot(const AnswerForms& a, const AnswerForms& b) {
    for (const RootKey& key : a.keys) {
        const RootKey* theirs = find(b.keys, key.key);
        if (!theirs) continue;
        if (key.key.size() >= 3 || (key.weak && theirs->weak) || (a.isShort && b.isShort)) return true;
        // Covers a long form beside its bare root: تلال has the weak key تل, and the other answer
        // is تل itself.
        if ((key.weak && b.compact == key.key) || (theirs->weak && a.compact == key.key)) return true;
    }
    return false;
}

}  // namespace sahm::generate
