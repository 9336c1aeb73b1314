// sahm-generate: makes arrow-word grids, or a whole catalogue, from the word list.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "tools/generate/Generator.h"

using namespace sahm;
using namespace sahm::generate;

namespace {

constexpr const char* kHelp = R"(Usage:
  sahm-generate --words DIR --level N --count K --seed S [--width W --height H] -o FILE
      K grids of level N's difficulty, written as a catalogue of one level.
  sahm-generate catalogue --words DIR [--levels 7 --grids 101 --last 8] --seed S -o FILE
      A whole catalogue: every level but the last gets --grids grids, the last
      --last grids. For one seed, level n is the same in both forms (with the same
      board size), and a longer last level starts with the grids of a shorter one.

Options:
  --words DIR      folder of the word list (*.tsv: answer, grade, clues)
  --seed S         the same seed always gives the same grids
  --budget N       words tried per fill attempt before a fresh start (4000)
  -o FILE          where the catalogue goes
  --help           this text
)";

bool number(std::string_view text, long long& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

int fail(const std::string& message) {
    std::fprintf(stderr, "sahm-generate: %s (see --help)\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    bool wholeCatalogue = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (i == 1 && arg == "catalogue") {
            wholeCatalogue = true;
            continue;
        }
        if ((arg.size() > 2 && arg.substr(0, 2) == "--") || arg == "-o") {
            if (i + 1 >= argc) return fail("missing value after " + std::string(arg));
            options[std::string(arg)] = argv[++i];
            continue;
        }
        return fail("unknown argument " + std::string(arg));
    }
    static const char* const known[] = {"--words", "--level", "--count", "--seed", "--width", "--height",
                                        "-o", "--levels", "--grids", "--last", "--budget"};
    for (const auto& [key, value] : options)
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            return fail("unknown option " + key);
    std::map<std::string, long long> numbers;
    for (const auto& [key, value] : options) {
        if (key == "--words" || key == "-o") continue;
        long long n = 0;
        if (!number(value, n) || n < 0) return fail(key + " needs a whole number, not " + value);
        numbers[key] = n;
    }
    if (!options.count("--words")) return fail("--words is required");
    if (!options.count("-o")) return fail("-o is required");
    if (!numbers.count("--seed")) return fail("--seed is required");
    const auto words = WordList::loadFolder(options["--words"]);
    if (!words) return 1;
    if (words->size() == 0) return fail("the word list in " + options["--words"] + " is empty");
    GeneratorOptions generatorOptions;
    if (numbers.count("--budget")) generatorOptions.nodeBudget = numbers["--budget"];
    Generator generator(*words, generatorOptions);
    const uint64_t seed = static_cast<uint64_t>(numbers["--seed"]);

    ChabakaData catalogue;
    if (wholeCatalogue) {
        const long long levels = numbers.count("--levels") ? numbers["--levels"] : 7;
        const long long grids = numbers.count("--grids") ? numbers["--grids"] : 101;
        const long long last = numbers.count("--last") ? numbers["--last"] : 8;
        if (levels < 1 || levels > 100 || grids > 100000 || last > 100000)
            return fail("--levels must be 1 to 100 and the grid counts at most 100000");
        auto made = generator.makeCatalogue(static_cast<int>(levels), static_cast<int>(grids),
                                            static_cast<int>(last), seed);
        if (!made) return 1;
        catalogue = std::move(*made);
    } else {
        if (!numbers.count("--level") || !numbers.count("--count")) return fail("--level and --count are required");
        if (numbers["--level"] > 1000 || numbers["--count"] > 100000) return fail("--level or --count is too large");
        const int level = static_cast<int>(numbers["--level"]);
        LevelProfile profile = levelProfile(level);
        if (numbers.count("--width")) profile.width = static_cast<int>(numbers["--width"]);
        if (numbers.count("--height")) profile.height = static_cast<int>(numbers["--height"]);
        if (profile.width < 3 || profile.height < 3 || profile.width > 30 || profile.height > 30)
            return fail("--width and --height must be 3 to 30");
        auto made = generator.makeLevel(profile, seed, level, static_cast<int>(numbers["--count"]));
        if (!made) return 1;
        catalogue.level.push_back(std::move(*made));
    }
    if (!files::atomicWrite(options["-o"], toJson(catalogue))) return 1;
    size_t grids = 0;
    for (const auto& level : catalogue.level) grids += level.chabaka.size();
    std::printf("sahm-generate: %zu grids in %zu levels written to %s\n", grids, catalogue.level.size(),
                options["-o"].c_str());
    return 0;
}
