// sahm-generate: makes arrow-word grids, or a whole catalogue, from the word list.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "platform/auth/LanProfileAuth.h"
#include "platform/db/RestDatabase.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "tools/generate/Generator.h"
#include "tools/generate/Grow.h"

using namespace sahm;
using namespace sahm::generate;

namespace {

// The defaults for --levels, --grids, --last and --count are repeated in main, so a change there
// has to be made in this text too.
constexpr const char* kHelp = R"(Usage:
  sahm-generate --words DIR --level N --count K --seed S [--width W --height H] -o FILE
      K grids of level N's difficulty, written as a catalogue of one level.
  sahm-generate catalogue --words DIR [--levels 7 --grids 101 --last 8] --seed S -o FILE
      A whole catalogue: every level but the last gets --grids grids, the last
      --last grids. For one seed, level n is the same in both forms (with the same
      board size), and a longer last level starts with the grids of a shorter one.
  sahm-generate grow --words DIR --seed S --file FILE [--count 1]
  sahm-generate grow --words DIR --seed S --database URL [--count 1]
                     [--sign-in EMAIL [--profile-secrets FILE] | --token-file FILE]
      Adds --count grids to the end of the last level of a catalogue, in a file
      or at "chabakaData" in a database (sahm-db or the hosted one), with the
      same grid rules; the last grid is the grid of the day. Use the seed the
      catalogue was made with: the grids added are then those a longer last
      level would start with. A grid is only ever written where none is yet.
      --sign-in signs in to a sahm-db as a local profile of that e-mail (its
      rules must let that profile write "chabakaData"), keeping the profile's
      secret (made at the first run; keep it private) in --profile-secrets, by
      default lan_profiles.json in the data folder; --token-file reads the
      token to send (for the hosted database, its database secret) from a file,
      so it never shows in a process list or a log.

Options:
  --words DIR      folder of the word list (*.tsv: answer, grade, clues)
  --seed S         the same seed always gives the same grids
  --budget N       words tried per fill attempt before a fresh start (4000)
  -o FILE          where the catalogue goes
  --help           this text
)";

// The whole text has to be used up: "12x", "" and "+5" all fail. "-5" does parse, and main turns
// it down with its own check for negatives.
bool number(std::string_view text, long long& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Exit code 2 stands for a command line or input the tool cannot use; work that fails later
// returns 1 instead.
int fail(const std::string& message) {
    std::fprintf(stderr, "sahm-generate: %s (see --help)\n", message.c_str());
    return 2;
}

// The catalogue is read whole, extended in memory and written back in one go at the end, so when
// no grids can be made the file keeps its old content.
int growFile(Generator& generator, const std::string& path, uint64_t seed, int count) {
    const auto text = files::readFile(path);
    ChabakaData catalogue;
    if (!text || !fromJson(*text, catalogue) || catalogue.level.empty()) {
        Log::error("sahm-generate: " + path + " holds no catalogue with a level");
        return 1;
    }
    // The level number is taken from the position in the file: with seven levels the last is 6.
    // Profile and seed are applied for that number.
    const int level = static_cast<int>(catalogue.level.size()) - 1;
    // Taken before the level grows, as it is also the number of the first new grid: with 8 grids
    // there and 2 added, the message says 8 to 9.
    const size_t before = catalogue.level[level].chabaka.size();
    if (!generator.extendLevel(levelProfile(level), seed, level, catalogue.level[level], count)) return 1;
    if (!files::atomicWrite(path, toJson(catalogue))) return 1;
    std::printf("sahm-generate: grids %zu to %zu added to level %d of %s\n", before,
                catalogue.level[level].chabaka.size() - 1, level, path.c_str());
    return 0;
}

// Settles how to sign requests first, then grows the catalogue. With neither --token-file nor
// --sign-in no token provider is set at all.
int growDatabase(Generator& generator, std::map<std::string, std::string>& options, uint64_t seed, int count) {
    db::RestOptions restOptions;
    // Trailing slashes are cut here once, because the same URL then serves the database, the
    // sign-in and the messages.
    restOptions.url = options["--database"];
    while (!restOptions.url.empty() && restOptions.url.back() == '/') restOptions.url.pop_back();
    auto database = db::RestDatabase::create(restOptions);
    std::optional<db::AuthToken> token;
    if (options.count("--token-file")) {
        auto secret = files::readFile(options["--token-file"]);
        if (!secret) return fail("cannot read the token file " + options["--token-file"]);
        // A text editor usually ends a file with a newline, which would otherwise be sent as part
        // of the token.
        while (!secret->empty() && (secret->back() == '\n' || secret->back() == '\r' || secret->back() == ' '))
            secret->pop_back();
        if (secret->empty()) return fail("the token file " + options["--token-file"] + " is empty");
        // The file holds only the token, so the user id stays empty and the expiry is set here to
        // a day from now.
        token = db::AuthToken{"", *secret, std::chrono::system_clock::now() + std::chrono::hours(24)};
    } else if (options.count("--sign-in")) {
        // The tool keeps its profile's secret beside the data it runs for, as the
        // game does, so the server knows it again on the next daily run.
        auth::LanProfileAuth lan(restOptions.url, options.count("--profile-secrets")
                                                      ? options["--profile-secrets"]
                                                      : files::dataFolder() + "/lan_profiles.json");
        auth::User user;
        user.displayName = "sahm-generate";
        user.email = options["--sign-in"];
        // The profile has to be signed in before the database is used, since the token sent with
        // the requests is built from this result.
        const auth::AuthResult signedIn = lan.refreshNow(user);
        if (!signedIn.ok()) {
            Log::error("sahm-generate: sign-in to " + restOptions.url + " failed: " +
                       (signedIn.error ? signedIn.error->message : std::string("no answer")));
            return 1;
        }
        // The id is what the server's rules must let write the catalogue.
        Log::info("sahm-generate: signed in as profile " + signedIn.user->id);
        token = db::AuthToken{signedIn.user->id, signedIn.user->idToken, signedIn.user->expiresAt};
    }
    // The lambda keeps its own copy of the token and ignores its argument, so the same token is
    // handed out for the whole run, even when a new one is asked for.
    if (token) database->setTokenProvider([token](bool) { return token; });
    // Grids listed in the result are printed even if the run as a whole failed, so the output
    // shows what was added before the exit code reports the failure.
    const GrowResult grown = growCatalogue(generator, database->at("chabakaData"), seed, count);
    for (int number : grown.added)
        std::printf("sahm-generate: grid %d added to level %d of %s\n", number, grown.level, restOptions.url.c_str());
    return grown.ok ? 0 : 1;
}

}  // namespace

// Works in stages: collect the options as text, check names and numbers, check what the chosen
// form needs, and only then load the words and generate. A mistake in an option name or a number
// is therefore reported before any file is read.
int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    bool wholeCatalogue = false, grow = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // The form is recognised only as the first argument; "catalogue" or "grow" further along
        // ends up as an unknown argument.
        if (i == 1 && arg == "catalogue") {
            wholeCatalogue = true;
            continue;
        }
        if (i == 1 && arg == "grow") {
            grow = true;
            continue;
        }
        // An option takes the next argument as its value whatever it looks like: "--seed --count"
        // stores "--count" as the seed, which the number check then refuses. Given twice, the
        // later value wins.
        if ((arg.size() > 2 && arg.substr(0, 2) == "--") || arg == "-o") {
            if (i + 1 >= argc) return fail("missing value after " + std::string(arg));
            options[std::string(arg)] = argv[++i];
            continue;
        }
        return fail("unknown argument " + std::string(arg));
    }
    static const char* const known[] = {"--words", "--level", "--count", "--seed", "--width", "--height",
                                        "-o", "--levels", "--grids", "--last", "--budget", "--file",
                                        "--database", "--sign-in", "--token-file", "--profile-secrets"};
    // Options not listed here must hold a whole number. A new text option has to be added to both
    // lists, or its value is refused as a number.
    static const char* const texts[] = {"--words", "-o", "--file", "--database", "--sign-in", "--token-file", "--profile-secrets"};
    for (const auto& [key, value] : options)
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            return fail("unknown option " + key);
    std::map<std::string, long long> numbers;
    for (const auto& [key, value] : options) {
        if (std::find(std::begin(texts), std::end(texts), key) != std::end(texts)) continue;
        long long n = 0;
        if (!number(value, n) || n < 0) return fail(key + " needs a whole number, not " + value);
        numbers[key] = n;
    }
    if (!options.count("--words")) return fail("--words is required");
    if (!grow && !options.count("-o")) return fail("-o is required");
    // count() on a map is 0 or 1, so equal counts mean that both were given or neither.
    if (grow && options.count("--file") == options.count("--database"))
        return fail("grow needs one of --file and --database");
    if (grow && options.count("--sign-in") && options.count("--token-file"))
        return fail("--sign-in and --token-file exclude each other");
    if (!numbers.count("--seed")) return fail("--seed is required");
    const auto words = WordList::loadFolder(options["--words"]);
    if (!words) return 1;
    // Also reached when the folder has files but every line in them was skipped.
    if (words->size() == 0) return fail("the word list in " + options["--words"] + " is empty");
    GeneratorOptions generatorOptions;
    if (numbers.count("--budget")) generatorOptions.nodeBudget = numbers["--budget"];
    Generator generator(*words, generatorOptions);
    const uint64_t seed = static_cast<uint64_t>(numbers["--seed"]);

    if (grow) {
        // The range is checked while the value is still a long long, so the casts to int below
        // cannot cut it.
        const long long count = numbers.count("--count") ? numbers["--count"] : 1;
        if (count < 1 || count > 1000) return fail("--count must be 1 to 1000");
        return options.count("--file") ? growFile(generator, options["--file"], seed, static_cast<int>(count))
                                       : growDatabase(generator, options, seed, static_cast<int>(count));
    }

    ChabakaData catalogue;
    // The two forms differ only in how they fill the catalogue; writing and the summary are
    // shared.
    if (wholeCatalogue) {
        const long long levels = numbers.count("--levels") ? numbers["--levels"] : 7;
        const long long grids = numbers.count("--grids") ? numbers["--grids"] : 101;
        const long long last = numbers.count("--last") ? numbers["--last"] : 8;
        // A level count of zero is refused but a grid count of zero is allowed. The defaults ask
        // for 6 levels of 101 grids and one of 8, which makes 614.
        if (levels < 1 || levels > 100 || grids > 100000 || last > 100000)
            return fail("--levels must be 1 to 100 and the grid counts at most 100000");
        auto made = generator.makeCatalogue(static_cast<int>(levels), static_cast<int>(grids),
                                            static_cast<int>(last), seed);
        if (!made) return 1;
        catalogue = std::move(*made);
    } else {
        if (!numbers.count("--level") || !numbers.count("--count")) return fail("--level and --count are required");
        // Level 0 is valid, as levels are counted from zero.
        if (numbers["--level"] > 1000 || numbers["--count"] > 100000) return fail("--level or --count is too large");
        const int level = static_cast<int>(numbers["--level"]);
        LevelProfile profile = levelProfile(level);
        // Each size replaces only its own side of the level's board, so --width alone keeps the
        // usual height. The check below looks at the resulting pair.
        if (numbers.count("--width")) profile.width = static_cast<int>(numbers["--width"]);
        if (numbers.count("--height")) profile.height = static_cast<int>(numbers["--height"]);
        if (profile.width < 3 || profile.height < 3 || profile.width > 30 || profile.height > 30)
            return fail("--width and --height must be 3 to 30");
        auto made = generator.makeLevel(profile, seed, level, static_cast<int>(numbers["--count"]));
        if (!made) return 1;
        // The level lands at position 0 of the file whatever --level was; its number only steers
        // how the grids are made.
        catalogue.level.push_back(std::move(*made));
    }
    // Reached only once all grids exist, so a run that fails to make them leaves an earlier output
    // file as it was.
    if (!files::atomicWrite(options["-o"], toJson(catalogue))) return 1;
    // Counted from the catalogue itself, so the summary tells what was written and not what was
    // asked for.
    size_t grids = 0;
    for (const auto& level : catalogue.level) grids += level.chabaka.size();
    std::printf("sahm-generate: %zu grids in %zu levels written to %s\n", grids, catalogue.level.size(),
                options["-o"].c_str());
    return 0;
}
