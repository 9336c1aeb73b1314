// The clue rules of a grid: nothing in a grid gives another of its answers away.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/shaper/Utf8.h"
#include "tools/SyntheticWords.h"
#include "tools/generate/Generator.h"
#include "tools/generate/Roots.h"

namespace sahm::generate {
namespace {

TEST(GenerateRoots, CluesThatShareARootOrHoldTheAnswerAreCaught) {
    struct Case {
        const char* answer;
        const char* clue;
        bool givenAway;
    };
    const Case cases[] = {
        {"مرصد", "مكان رصد النجوم", true},       // a place by its verb
        {"أسعار", "جمع سعر", true},              // a plural by its singular
        {"نم", "فعل أمر من النوم", true},         // a hollow root, short answer
        {"مطار", "مهبط الطائرات", true},          // a hollow root both ways
        {"دبابيس", "جمع دبوس", true},             // a broken plural repeating a letter
        {"روايات", "جمع رواية", true},            // a root of weak letters
        {"صل", "فعل أمر من الوصل", true},         // a first root letter waw
        {"تلال", "جمع تل", true},                 // the plural of a two-letter word
        {"حبوب", "مفرده حبة", true},              // the plural of a doubled root
        {"قلم", "مثل القلم", true},               // the answer with its article
        {"بيت لحم", "مدينة اللحم", true},         // one word of a two-word answer
        {"أسد", "اسد الغابة", true},              // hamza seats compared loosely
        {"مرصد", "موقع المنظار الفلكي", false},
        {"يد", "عضو التجديد", false},             // two letters inside a longer word
        {"من", "بسم الله الرحمن", false},
        {"رمح", "سلاح ذو سنان", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " / " + c.clue);
        const AnswerForms answer = answerForms(c.answer);
        const ClueForms clue = clueForms(c.clue);
        EXPECT_EQ(givesAway(answer, clue) || sharesRoot(answer, clue), c.givenAway);
    }
}

TEST(GenerateRoots, FormsOfOneWordAreOneRoot) {
    const std::pair<const char*, const char*> same[] = {
        {"رسم", "يرسم"}, {"مراهق", "مراهقون"}, {"كتاب", "مكتبة"}, {"نم", "نام"}, {"تل", "تلال"}, {"رواية", "روايات"}};
    const std::pair<const char*, const char*> apart[] = {{"كتاب", "قلم"}, {"عام", "سنة"}, {"من", "في"}};
    for (auto [a, b] : same) EXPECT_TRUE(sameRoot(answerForms(a), answerForms(b))) << a << " " << b;
    for (auto [a, b] : apart) EXPECT_FALSE(sameRoot(answerForms(a), answerForms(b))) << a << " " << b;
}

// Every word's first clue is another word of the list, so a careless pick would
// clue one answer with another of its grid; the second and third clues are neutral,
// one of them too long for a half cell.
WordList tempting() {
    const WordList& base = testing::syntheticWords();
    std::string text;
    const auto& all = base.words();
    for (size_t w = 0; w < all.size(); ++w)
        text += all[w].answer + "\t1\t" + all[(w + 1) % all.size()].answer + "|سؤال " + std::to_string(w) +
                "|سؤال طويل لا يتسع له نصف خانة " + std::to_string(w) + "\n";
    WordList list;
    list.addText(text, "tempting");
    return list;
}

std::vector<std::string> questionCells(const Chabaka& grid) {
    std::vector<std::string> cells;
    for (const auto& code : grid.TypeCareau) {
        if (code == "A" || code == "QNA" || code == "QNAA" || code == "QNB" || code == "QNBB") cells.push_back(code);
        if (code == "B") cells.insert(cells.end(), 2, "B");
        if (code == "C") cells.insert(cells.end(), 3, "C");
    }
    return cells;
}

TEST(GenerateClues, NoClueNamesAnotherAnswerOfItsGridAndHalfCellsGetShortClues) {
    const WordList list = tempting();
    Generator generator(list);
    const auto level = generator.makeLevel(levelProfile(3), 4, 3, 12);
    ASSERT_TRUE(level);
    int named = 0;
    for (const auto& grid : level->chabaka) {
        const std::set<std::string> answers(grid.Answer.begin(), grid.Answer.end());
        const auto cells = questionCells(grid);
        for (size_t q = 0; q < grid.Question.size(); ++q) {
            EXPECT_FALSE(answers.count(grid.Question[q])) << grid.Question[q];
            if (cells[q] == "B" || cells[q] == "C") EXPECT_LE(utf8::length(grid.Question[q]), kHalfCellClueLength);
            named += grid.Question[q].find("سؤال") == std::string::npos;
        }
    }
    // The first clues are not all refused: only those that name an answer present.
    EXPECT_GT(named, 0);
}

TEST(GenerateClues, AnAnswerShownAgainInALevelShowsItsNextClue) {
    Generator generator(testing::syntheticWords());
    const auto level = generator.makeLevel(levelProfile(3), 4, 3, 12);
    ASSERT_TRUE(level);
    std::map<std::string, std::set<std::string>> shown;
    std::map<std::string, int> uses;
    for (const auto& grid : level->chabaka)
        for (size_t q = 0; q < grid.Question.size(); ++q) {
            shown[grid.Answer[q]].insert(grid.Question[q]);
            ++uses[grid.Answer[q]];
        }
    int reused = 0, varied = 0;
    for (const auto& [answer, count] : uses) {
        if (count < 2) continue;
        ++reused;
        varied += shown[answer].size() > 1;
    }
    ASSERT_GT(reused, 0);
    EXPECT_EQ(varied, reused) << "an answer shown twice should show two of its clues";
}

}  // namespace
}  // namespace sahm::generate
