/*
 * Turns a command line into one of five commands that read a catalogue or a text and print to the
 * streams they are given. runCatalogueTool picks the command by the first word; each command then
 * splits the rest with parseArguments, checks that one positional word is left, and loads what it
 * needs. Every step that can fail writes its own message to err and returns an empty result, which
 * the command turns into kUsage without adding another message. Results go to out, so they can be
 * piped apart from the errors. No state is kept between calls.
 */
#include "tools/catalogue/CatalogueTool.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>

#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"
#include "platform/shaper/Shaper.h"
#include "platform/shaper/Utf8.h"
#include "records/Catalogue.h"
#include "records/Progress.h"
#include "tools/catalogue/BlankProgress.h"
#include "tools/catalogue/Stats.h"
#include "tools/catalogue/Validate.h"

namespace sahm {

namespace {

// The exit statuses. kProblems comes from validate alone; kUsage also stands for files that cannot
// be read or written and for an exception caught in runCatalogueTool.
constexpr int kClean = 0;
constexpr int kProblems = 1;
constexpr int kUsage = 2;

// The play modes reach grids 0 to 100 of a level; more than this is a typing slip.
constexpr size_t kDefaultSlots = 101;
// Also the upper limit for --count of the review command.
constexpr size_t kMostSlots = 100000;

const char* const kUsageText =
    "usage: sahm-catalogue COMMAND ...\n"
    "\n"
    "  validate FILE [--strict]    check every grid of a catalogue; prints one line per problem\n"
    "                              and exits 0 when clean, 1 with problems, 2 when FILE cannot be\n"
    "                              read; --strict also fails on levels smaller than the play modes\n"
    "                              expect\n"
    "  stats FILE                  levels, grids, questions and answer cells, in total and per level\n"
    "  shape TEXT [--no-tashkeel] [--latin-digits]\n"
    "                              the text as the game shows it: joined letters in display order\n"
    "  blank CATALOGUE [--min-slots N] [-o OUT]\n"
    "                              the blank progress template for the catalogue: one level record\n"
    "                              per level, at least N (default 101) grid records in each\n"
    "  review FILE [--count N] [--seed S]\n"
    "                              N grids (default 30) drawn by the seed (default 1) from the\n"
    "                              whole catalogue, for a person to read: each as its board\n"
    "                              drawn in letters (# a clue cell, . a blocked cell, the rightmost\n"
    "                              column on the right) and its clues with their answers\n"
    "  --help                      this text\n";

// The words after the command, sorted by kind. Options keep the order they were given in, which
// valueOf relies on when one is repeated.
struct Arguments {
    std::vector<std::string> positional;
    std::vector<std::string> flags;                       // options without a value
    std::vector<std::pair<std::string, std::string>> values;  // options with one
};

// Splits the words after the command. `valued` names the options that take a value;
// "--" ends the options, so a text to shape may start with a dash.
std::optional<Arguments> parseArguments(const std::vector<std::string>& args,
                                        const std::vector<std::string>& known,
                                        const std::vector<std::string>& valued, std::ostream& err) {
    Arguments parsed;
    bool optionsEnded = false;
    // Starts at 1 because args[0] is the command itself.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        // An empty word and a lone "-" count as positional, not as options.
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = word;
        std::optional<std::string> value;
        // Only options with two dashes may carry their value after "=": "--min-slots=5" splits
        // into name and value, while "-o=x" stays whole and ends up as an unknown option.
        if (const size_t equals = word.find('='); equals != std::string::npos && word.rfind("--", 0) == 0) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        const bool takesValue = std::find(valued.begin(), valued.end(), name) != valued.end();
        const bool isFlag = std::find(known.begin(), known.end(), name) != known.end();
        if (takesValue) {
            if (!value) {
                if (i + 1 >= args.size()) {
                    err << "sahm-catalogue: " << name << " needs a value\n";
                    return std::nullopt;
                }
                // The next word is taken as the value whatever it looks like, even with a leading
                // dash, and the loop skips it. "--min-slots -5" therefore passes here and is
                // refused later by slotCount.
                value = args[++i];
            }
            parsed.values.emplace_back(name, *value);
        } else if (isFlag && !value) {
            parsed.flags.push_back(name);
        } else {
            // A flag that was given a value, such as "--strict=yes", is refused here too.
            err << "sahm-catalogue " << args[0] << ": unknown option " << word << "\n";
            return std::nullopt;
        }
    }
    return parsed;
}

bool hasFlag(const Arguments& parsed, std::string_view flag) {
    return std::find(parsed.flags.begin(), parsed.flags.end(), flag) != parsed.flags.end();
}

// Gives the value of the last occurrence, so a later option overrides an earlier one; empty when
// the option was not given.
std::optional<std::string> valueOf(const Arguments& parsed, std::string_view option) {
    std::optional<std::string> found;
    for (const auto& [name, value] : parsed.values) {
        if (name == option) found = value;
    }
    return found;
}

// Callers test this after parseArguments with a short-circuiting "or", so a failed parse prints
// its own message and not this one as well.
bool onePositional(const Arguments& parsed, const char* what, const std::string& command, std::ostream& err) {
    if (parsed.positional.size() == 1) return true;
    err << "sahm-catalogue " << command << ": expects one " << what << " (see sahm-catalogue --help)\n";
    return false;
}

std::optional<ChabakaData> readCatalogue(const std::string& path, std::ostream& err) {
    const auto text = files::readFile(path);
    if (!text) {
        err << "sahm-catalogue: cannot read " << path << "\n";
        return std::nullopt;
    }
    ChabakaData catalogue;
    if (!fromJson(*text, catalogue)) {
        err << "sahm-catalogue: " << path << " is not a catalogue (malformed JSON, or not a JSON object)\n";
        return std::nullopt;
    }
    return catalogue;
}

// The answers may only use the letters of the on-screen keyboard, which the game's
// settings list.
std::optional<std::u32string> keyboardLetters(std::ostream& err) {
    const std::string path = files::assetsFolder() + "/settings.json";
    const Settings shipped = Settings::load(path);
    std::u32string letters;
    // Each key is decoded to code points and joined into one string, the form validateCatalogue
    // takes.
    for (const std::string& key : shipped.getStringList("keyboard.letters")) letters += utf8::decode(key);
    // An empty list stops the command here, so a catalogue is not judged against a keyboard
    // without letters.
    if (letters.empty()) {
        err << "sahm-catalogue: " << path << " lists no keyboard letters (keyboard.letters)\n";
        return std::nullopt;
    }
    return letters;
}

// Prints the problems, then the warnings, then a summary line. Failing to load the catalogue or
// the keyboard gives kUsage, which keeps "could not check" apart from "checked and found
// problems".
int validate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseArguments(args, {"--strict"}, {}, err);
    if (!parsed || !onePositional(*parsed, "catalogue file", args[0], err)) return kUsage;
    const std::string& path = parsed->positional[0];
    const auto catalogue = readCatalogue(path, err);
    if (!catalogue) return kUsage;
    const auto letters = keyboardLetters(err);
    if (!letters) return kUsage;

    const CatalogueReport report = validateCatalogue(*catalogue, *letters);
    for (const auto& problem : report.problems) out << describe(problem) << "\n";
    for (const auto& warning : report.warnings) out << "warning: " << describe(warning) << "\n";
    const bool strict = hasFlag(*parsed, "--strict");
    if (report.problems.empty() && report.warnings.empty()) {
        out << path << ": no problems\n";
    } else {
        out << path << ": " << report.problems.size() << (report.problems.size() == 1 ? " problem, " : " problems, ")
            << report.warnings.size() << (report.warnings.size() == 1 ? " warning" : " warnings")
            << (strict && !report.warnings.empty() ? " (warnings fail under --strict)" : "") << "\n";
    }
    // Warnings count only under --strict: with no problems and two warnings the status is 0
    // without the flag and 1 with it.
    if (!report.problems.empty() || (strict && !report.warnings.empty())) return kProblems;
    return kClean;
}

int stats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseArguments(args, {}, {}, err);
    if (!parsed || !onePositional(*parsed, "catalogue file", args[0], err)) return kUsage;
    const auto catalogue = readCatalogue(parsed->positional[0], err);
    if (!catalogue) return kUsage;
    out << formatStats(catalogueStats(*catalogue));
    return kClean;
}

int shapeText(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseArguments(args, {"--no-tashkeel", "--latin-digits"}, {}, err);
    if (!parsed || !onePositional(*parsed, "text", args[0], err)) return kUsage;
    // Both options switch something off, so they are passed negated; with neither given, both
    // arguments are true.
    out << shape(parsed->positional[0], !hasFlag(*parsed, "--no-tashkeel"), !hasFlag(*parsed, "--latin-digits"))
        << "\n";
    return kClean;
}

// Reads the --min-slots number, or reports it and returns nothing. Zero is allowed and leaves the
// size of each level to its own grids.
std::optional<size_t> slotCount(const std::string& text, std::ostream& err) {
    size_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // from_chars stops at the first character that is no digit, so "12x" is caught by comparing
    // end with the end of the text. A minus sign, a leading blank or a number too big for size_t
    // comes back as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || count > kMostSlots) {
        err << "sahm-catalogue blank: --min-slots takes a whole number from 0 to " << kMostSlots << ", not \""
            << text << "\"\n";
        return std::nullopt;
    }
    return count;
}

int blank(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseArguments(args, {}, {"--min-slots", "-o"}, err);
    if (!parsed || !onePositional(*parsed, "catalogue file", args[0], err)) return kUsage;
    size_t slots = kDefaultSlots;
    // The number is checked before the catalogue is read, so a typing slip is reported without
    // loading the file.
    if (const auto text = valueOf(*parsed, "--min-slots")) {
        const auto count = slotCount(*text, err);
        if (!count) return kUsage;
        slots = *count;
    }
    const auto catalogue = readCatalogue(parsed->positional[0], err);
    if (!catalogue) return kUsage;
    const std::string json = toJson(blankProgress(*catalogue, slots), JsonStyle::Compact);
    // With -o nothing is printed, and the file holds the bare JSON; the closing line break is
    // added only on the stream.
    if (const auto target = valueOf(*parsed, "-o")) {
        if (!files::atomicWrite(*target, json)) {
            err << "sahm-catalogue blank: cannot write " << *target << "\n";
            return kUsage;
        }
        return kClean;
    }
    out << json << "\n";
    return kClean;
}

// Same strict reading as slotCount, with the option's name and limit passed in. For --seed the
// limit is the largest uint64_t, so there only the overflow error of from_chars can refuse a
// number for its size.
std::optional<uint64_t> wholeNumber(const std::string& text, const char* option, uint64_t most, std::ostream& err) {
    uint64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || n > most) {
        err << "sahm-catalogue review: " << option << " takes a whole number from 0 to " << most << ", not \"" << text
            << "\"\n";
        return std::nullopt;
    }
    return n;
}

// These cells are drawn as # and keep that mark even if an answer's cell list names them.
bool isClueCode(const std::string& code) {
    return code == "A" || code == "B" || code == "C" || code == "QNA" || code == "QNB" || code == "QNAA" ||
           code == "QNBB";
}

// One grid as a person reads it: the board in letters, then every clue with its answer.
void printReview(const Chabaka& grid, size_t level, size_t number, std::ostream& out) {
    // At least 1, because the row loop below ends when row * width reaches the cell count, which a
    // width of 0 would never do.
    const int width = std::max(grid.HorizontalCareaux, 1);
    const size_t cells = grid.TypeCareau.size();
    // A cell that is neither a clue nor blocked and that no answer covers stays "?", so a gap
    // stands out on the printed board.
    std::vector<std::string> shown(cells, "?");
    for (size_t i = 0; i < cells; ++i) {
        const std::string& code = grid.TypeCareau[i];
        if (isClueCode(code)) shown[i] = "#";
        else if (code == "KK" || code == "kk" || code == "S" || code == "S2") shown[i] = ".";
    }
    // CareauxToUse and Answer are matched by index; entries beyond the shorter of the two are not
    // drawn.
    for (size_t q = 0; q < grid.CareauxToUse.size() && q < grid.Answer.size(); ++q) {
        std::u32string letters = utf8::decode(grid.Answer[q]);
        // A blank in an answer takes no cell, so it must go before letters and cells are paired:
        // three letters, a blank and two letters fill five cells.
        letters.erase(std::remove(letters.begin(), letters.end(), U' '), letters.end());
        std::istringstream list(grid.CareauxToUse[q]);
        size_t cell = 0, j = 0;
        // The cell list is text with numbers separated by white space. Reading ends at the first
        // word that is no number, at the end of the list or when the letters run out.
        while (list >> cell && j < letters.size()) {
            // A cell off the board or on a clue is not written, but j still moves on, so the
            // following letters keep their own cells. Where two answers share a cell, the later
            // one's letter is shown.
            if (cell < cells && !isClueCode(grid.TypeCareau[cell])) shown[cell] = utf8::encode(std::u32string(1, letters[j]));
            ++j;
        }
    }
    out << "== level " << level << ", grid " << number << " (" << grid.HorizontalCareaux << " x "
        << grid.VerticalCareaux << ") ==\n";
    // Counts rows from the cells present, not from VerticalCareaux, so a board of the wrong size
    // is still printed. With width 3 and 7 cells there are three rows, and the last holds cell 6
    // with blanks in place of 7 and 8.
    for (size_t row = 0; row * width < cells; ++row) {
        std::string line;
        // The board runs right to left: its column 0 is printed last, on the right.
        for (int column = width - 1; column >= 0; --column) {
            const size_t i = row * width + column;
            line += i < cells ? shown[i] : " ";
            if (column > 0) line += ' ';
        }
        out << line << "\n";
    }
    for (size_t q = 0; q < grid.Question.size() && q < grid.Answer.size(); ++q)
        out << "  " << (q + 1) << ". " << grid.Question[q] << " = " << grid.Answer[q] << "\n";
    out << "\n";
}

int review(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseArguments(args, {}, {"--count", "--seed"}, err);
    if (!parsed || !onePositional(*parsed, "catalogue file", args[0], err)) return kUsage;
    uint64_t count = 30, seed = 1;
    if (const auto text = valueOf(*parsed, "--count")) {
        const auto n = wholeNumber(*text, "--count", kMostSlots, err);
        if (!n) return kUsage;
        count = *n;
    }
    if (const auto text = valueOf(*parsed, "--seed")) {
        const auto n = wholeNumber(*text, "--seed", UINT64_MAX, err);
        if (!n) return kUsage;
        seed = *n;
    }
    const auto catalogue = readCatalogue(parsed->positional[0], err);
    if (!catalogue) return kUsage;
    // Every grid as a pair of level and grid index, in catalogue order. The draw depends on this
    // order as well as on the seed.
    std::vector<std::pair<size_t, size_t>> all;
    for (size_t l = 0; l < catalogue->level.size(); ++l)
        for (size_t g = 0; g < catalogue->level[l].chabaka.size(); ++g) all.emplace_back(l, g);
    // A draw of its own (the standard shuffle differs between libraries), so one
    // seed names the same sample everywhere.
    std::mt19937_64 random(seed);
    // A count above the number of grids takes them all, and an empty catalogue prints nothing.
    const size_t take = std::min<size_t>(count, all.size());
    // A shuffle that stops after the first `take` places: each place i swaps with one from i to
    // the end, so no grid is drawn twice. With 5 grids and i = 1 the remainder is 0 to 3, which
    // picks among places 1 to 4. The divisor stays above zero because i is less than the size.
    for (size_t i = 0; i < take; ++i) std::swap(all[i], all[i + random() % (all.size() - i)]);
    // Only the drawn part is sorted, to print the sample in catalogue order.
    std::sort(all.begin(), all.begin() + take);
    for (size_t i = 0; i < take; ++i)
        printReview(catalogue->level[all[i].first].chabaka[all[i].second], all[i].first, all[i].second, out);
    return kClean;
}

}  // namespace

int runCatalogueTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsageText;
        return kUsage;
    }
    const std::string& command = args[0];
    // Help is also recognised right after a command, before its options are parsed. To shape the
    // text "-h" itself, "--" has to come first: "shape -- -h".
    if (command == "--help" || command == "-h" || command == "help" ||
        (args.size() > 1 && (args[1] == "--help" || args[1] == "-h"))) {
        out << kUsageText;
        return kClean;
    }
    try {
        if (command == "validate") return validate(args, out, err);
        if (command == "stats") return stats(args, out, err);
        if (command == "shape") return shapeText(args, out, err);
        if (command == "blank") return blank(args, out, err);
        if (command == "review") return review(args, out, err);
    } catch (const std::exception& e) {
        // Nothing above should throw; a catalogue too large for memory is the one way.
        err << "sahm-catalogue " << command << ": " << e.what() << "\n";
        return kUsage;
    }
    err << "sahm-catalogue: unknown command \"" << command << "\" (see sahm-catalogue --help)\n";
    return kUsage;
}

}  // namespace sahm
