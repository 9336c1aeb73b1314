/*
 * Parses tab-separated text into one merged list of words, with letters held as keyboard positions
 * and a grade beside each clue. loadFolder picks and sorts the files and hands each text to
 * addText, which cuts it into lines, fields and clues and drops a line that fails a check. An
 * accepted line becomes a new entry of words_ or joins the one byLetters_ finds for the same
 * letters. byLetters_ holds indexes into words_, so an entry must keep its place once added. A bad
 * line costs only itself, an unreadable file the whole load.
 */
#include "tools/generate/WordList.h"

#include <algorithm>
#include <filesystem>

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/shaper/Utf8.h"

namespace sahm::generate {

namespace {

// The place in this table is the number stored in Word::letters and in the merge keys, so both
// change meaning if it is reordered.
constexpr char32_t kKeyboard[kLetterCount] = {
    U'ا', U'ب', U'ت', U'ث', U'ج', U'ح', U'خ', U'د', U'ذ', U'ر', U'ز', U'س',
    U'ش', U'ص', U'ض', U'ط', U'ظ', U'ع', U'غ', U'ف', U'ق', U'ك', U'ل', U'م',
    U'ن', U'ه', U'و', U'ي', U'ة', U'ى', U'أ', U'إ', U'آ', U'ء', U'ؤ', U'ئ',
};

constexpr std::string_view kReviewFile = "hunspell-review.tsv";

// Always gives at least one part: empty text gives one empty part, and "a||b" gives "a", "" and
// "b". The parts are views, so the text must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

void skip(std::string_view source, size_t line, std::string_view why) {
    Log::warning("word list " + std::string(source) + ":" + std::to_string(line) + ": " +
                 std::string(why) + ", line skipped");
}

}  // namespace

int letterIndex(char32_t letter) {
    for (int i = 0; i < kLetterCount; ++i)
        if (kKeyboard[i] == letter) return i;
    return -1;
}

char32_t letterAt(int index) { return kKeyboard[index]; }

std::optional<WordList> WordList::loadFolder(const std::string& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto& path = it->path();
        if (path.extension() == ".tsv" && path.filename() != kReviewFile) files.push_back(path);
    }
    // An error in the middle of the listing also ends the loop above, so a half-read folder is
    // refused here.
    if (error) {
        Log::error("word list: cannot read the folder " + folder + ": " + error.message());
        return std::nullopt;
    }
    // Order matters beyond tidiness: the first file with an answer decides its spelling and its
    // place in the list.
    std::sort(files.begin(), files.end());
    WordList list;
    for (const auto& path : files) {
        const auto text = files::readFile(path.string());
        if (!text) {
            Log::error("word list: cannot read " + path.string());
            return std::nullopt;
        }
        list.addText(*text, path.filename().string());
    }
    return list;
}

void WordList::addText(std::string_view text, std::string_view source) {
    const auto lines = split(text, '\n');
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string_view line = lines[n];
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto fields = split(line, '\t');
        if (fields.size() != 3) {
            skip(source, n + 1, "expected answer, grade and clues separated by tabs");
            continue;
        }
        const std::string_view answer = fields[0];
        if (fields[1].size() != 1 || fields[1][0] < '1' || fields[1][0] > '3') {
            skip(source, n + 1, "the grade must be 1, 2 or 3");
            continue;
        }
        Word word;
        word.answer = std::string(answer);
        word.grade = fields[1][0] - '0';
        bool lettersOk = !answer.empty() && answer.front() != ' ' && answer.back() != ' ';
        int blanks = 0;
        for (char32_t c : utf8::decode(answer)) {
            if (c == U' ') {
                ++blanks;
                continue;
            }
            const int index = letterIndex(c);
            if (index < 0) lettersOk = false;
            else word.letters.push_back(static_cast<uint8_t>(index));
        }
        if (!lettersOk || blanks > 1 || answer.find("  ") != std::string_view::npos) {
            skip(source, n + 1, "the answer must be keyboard letters with at most one blank");
            continue;
        }
        // Counts letters, not bytes, since a single Arabic letter already takes two bytes in
        // UTF-8.
        if (word.letters.size() < 2) {
            skip(source, n + 1, "an answer needs two letters at least");
            continue;
        }
        for (std::string_view clue : split(fields[2], '|')) {
            int grade = word.grade;
            // In a grade 2 word, "clue~3" gets 3 but "clue~1" stays at 2. A bare "~3" or an ending
            // such as "~7" is kept as clue text.
            if (clue.size() > 2 && clue[clue.size() - 2] == '~' && clue.back() >= '1' && clue.back() <= '3') {
                grade = std::max(word.grade, clue.back() - '0');
                clue.remove_suffix(2);
            }
            if (clue.empty()) continue;
            word.clues.emplace_back(clue);
            word.clueGrades.push_back(grade);
        }
        if (word.clues.empty()) {
            skip(source, n + 1, "no clue");
            continue;
        }
        // The blank is not in the key, so an answer written with it and one written without it
        // merge.
        const std::string key(word.letters.begin(), word.letters.end());
        const auto known = byLetters_.find(key);
        if (known == byLetters_.end()) {
            byLetters_.emplace(key, words_.size());
            words_.push_back(std::move(word));
            continue;
        }
        Word& kept = words_[known->second];
        // Lowering the word's grade keeps it at or below the grades of the clues already there.
        kept.grade = std::min(kept.grade, word.grade);
        for (size_t c = 0; c < word.clues.size(); ++c)
            if (std::find(kept.clues.begin(), kept.clues.end(), word.clues[c]) == kept.clues.end()) {
                // Both lists grow together, since a clue and its grade are matched by index.
                kept.clues.push_back(std::move(word.clues[c]));
                kept.clueGrades.push_back(word.clueGrades[c]);
            }
    }
}

}  // namespace sahm::generate
