#include "platform/engine/Files.h"
#include "GameProcess.h"
#include "support/TempFolder.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <sys/wait.h>

using namespace sahm;
using sahm::test::hasDisplay;
using sahm::test::pixelAt;
using sahm::test::quoted;
using sahm::test::runGame;

namespace {

// A band of rows of a screenshot, as shares of its height from the top.
struct Band {
    double top, bottom;
    int firstRow(const SDL_Surface& s) const { return int(top * s.h); }
    int endRow(const SDL_Surface& s) const { return int(bottom * s.h); }
};

struct Colours {
    size_t distinct = 0;
    double commonest = 0;
};

Colours coloursIn(const SDL_Surface& s, Band band) {
    std::map<Uint32, size_t> counts;
    for (int y = band.firstRow(s); y < band.endRow(s); ++y)
        for (int x = 0; x < s.w; ++x) ++counts[pixelAt(s, x, y)];
    size_t most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    return {counts.size(), double(most) / (double(s.w) * (band.endRow(s) - band.firstRow(s)))};
}

double changedIn(const SDL_Surface& a, const SDL_Surface& b, Band band) {
    size_t differing = 0;
    for (int y = band.firstRow(a); y < band.endRow(a); ++y)
        for (int x = 0; x < a.w; ++x) differing += pixelAt(a, x, y) != pixelAt(b, x, y);
    return double(differing) / (double(a.w) * (band.endRow(a) - band.firstRow(a)));
}

// The first single-question clue of a grid: where to tap it and what it expects.
struct Clue {
    size_t cell = 0;
    size_t question = 0;
    std::string answer;
};

// Questions are numbered by walking the cells; a single clue is the only part of its cell.
std::optional<Clue> firstSingleClue(const nlohmann::json& grid) {
    size_t question = 0;
    const auto& codes = grid.at("TypeCareau");
    for (size_t cell = 0; cell < codes.size(); ++cell) {
        const std::string code = codes[cell].get<std::string>();
        if (code == "A" || code == "QNA" || code == "QNAA" || code == "QNB" || code == "QNBB") {
            std::string answer = grid.at("Answer").at(question).get<std::string>();
            std::erase(answer, ' ');
            return Clue{cell, question, answer};
        }
        question += code == "B" ? 2 : code == "C" ? 3 : 0;
    }
    return std::nullopt;
}

}  // namespace

// The whole road of a first game on the shipped settings: the start scene,
// play without internet, level 1, its first grid, one clue answered through
// key events, and the answer judged, drawn and saved.
TEST(SmokePlay, a_first_word_typed_on_the_first_grid_is_drawn_judged_and_saved) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb when there is none)";
    ASSERT_TRUE(files::exists(SAHM_GAME_BINARY)) << SAHM_GAME_BINARY << " is missing: build the sahm target";

    const auto catalogueText = files::readFile(files::assetsFolder() + "/full/chabakaData.json");
    ASSERT_TRUE(catalogueText);
    const nlohmann::json catalogue = nlohmann::json::parse(*catalogueText);
    const auto clue = firstSingleClue(catalogue.at("level").at(0).at("chabaka").at(0));
    ASSERT_TRUE(clue) << "the first grid has no single clue";

    test::TempFolder folder;
    const std::string board = "Game/GrandChabakaPanel/BoardArea/Chabaka/#" + std::to_string(clue->cell) + "/#0";
    std::ostringstream script;
    script << "wait 0.5\n"
              "tapname Canvas/AccountScreen/LoginPanel/PlayDirectButton\n"
              "wait 2\n"
              "tapname Game/Menu1/Modes/Play_All\n"
              "wait 1\n"
              "tapname Game/TypeChabakaPanael/Blocks/Bloc1\n"
              "wait 1\n"
              "tapname Game/stagesPanel/Scroll/Content/Stage 0\n"
              "wait 2\n"
              "screenshot " << folder.file("board.png") << "\n"
              "tapname " << board << "\n"
              "wait 1\n"
              "key " << clue->answer << "\n"
              "wait 1.5\n"
              "screenshot " << folder.file("typed.png") << "\n"
              "quit\n";
    files::atomicWrite(folder.file("run.script"), script.str());
    const int status = runGame("--data-dir " + quoted(folder.file("data")) + " --script " + quoted(folder.file("run.script")),
                               folder.file("log.txt"));
    const std::string log = files::readFile(folder.file("log.txt")).value_or("");
    ASSERT_EQ(status, 0) << log;

    const test::Screenshot before = test::loadScreenshot(folder.file("board.png"));
    const test::Screenshot after = test::loadScreenshot(folder.file("typed.png"));
    ASSERT_TRUE(before && after) << log;
    ASSERT_EQ(before->w, after->w);
    ASSERT_EQ(before->h, after->h);
    // The board sits between the menu bar and the answer preview.
    const Band boardBand{0.06, 0.55};
    const Colours colours = coloursIn(*before, boardBand);
    EXPECT_GT(colours.distinct, 60u) << "cells, arrows and clue texts are drawn";
    EXPECT_LT(colours.commonest, 0.85) << "the board region is not one colour";
    // The answer's letters now stand in their cells: a few hundred pixels of a
    // board shown whole at its opening scale, nothing like the keyboard's share.
    const double changed = changedIn(*before, *after, boardBand);
    EXPECT_GT(changed, 0.0008);
    EXPECT_LT(changed, 0.2);
    EXPECT_GT(coloursIn(*after, boardBand).distinct, 60u);

    // The check judged the word right and wrote it to the progress file.
    const auto progressText = files::readFile(folder.file("data") + "/CharactersSaved2.json");
    ASSERT_TRUE(progressText) << log;
    const nlohmann::json first = nlohmann::json::parse(*progressText)["levelInfos"][0]["chabakaInfos"][0];
    size_t letters = 0;
    for (unsigned char byte : clue->answer) letters += (byte & 0xC0) != 0x80;
    EXPECT_EQ(first["TotalCorrectCharacters"].get<size_t>(), letters) << first.dump();
    // Saved cell by cell in board order, which need not be the order of the answer.
    std::multiset<std::string> saved, expected;
    for (const auto& letter : first["CharactersSaved"])
        if (!letter.get<std::string>().empty()) saved.insert(letter.get<std::string>());
    for (size_t i = 0; i < clue->answer.size();) {
        size_t length = 1;
        while (i + length < clue->answer.size() && (static_cast<unsigned char>(clue->answer[i + length]) & 0xC0) == 0x80)
            ++length;
        expected.insert(clue->answer.substr(i, length));
        i += length;
    }
    EXPECT_EQ(saved, expected) << first.dump();
}
