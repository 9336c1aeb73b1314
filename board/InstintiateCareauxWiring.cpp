// The board's wiring: questions to their answers and answer cells, the record, the restore.
#include "board/InstintiateCareaux.h"

#include "board/CareauxQuestionsManager.h"
#include "board/CareauxReponcesManager.h"
#include "board/TypeCareaux.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/shaper/Shaper.h"
#include "platform/shaper/Utf8.h"

#include <charconv>

namespace sahm {

namespace {

// A part of a multi-question cell: the child name searched for, and the name it is given once its
// text has been taken.
struct NamedPart {
    const char* name;
    const char* takenName;
};
// These names are handed to Find as they stand, so they must match the children of the cell
// template letter for letter; a part not found stops the wiring.
constexpr NamedPart kUp{"Image_Question_Double_UP", "upAded"};
constexpr NamedPart kMiddle{"Image_Question_Double_Midle", "midleAded"};
constexpr NamedPart kDown{"Image_Question_Double_Down", "downAded"};

// Kinds with one question text in the cell. B and C hold two and three and are handled by the
// caller; a question cell of a kind in neither group adds no question.
bool isSingleQuestion(const std::string& kind) {
    return kind == "A" || kind == "QNA" || kind == "QNAA" || kind == "QNB" || kind == "QNBB";
}

// Every character of the whole token must belong to the number: "12a", "" and
// " 3" are not cell indices.
bool parseIndex(const std::string& token, int32_t& out) {
    if (token.empty()) return false;
    const char* end = token.data() + token.size();
    auto [stop, error] = std::from_chars(token.data(), end, out);
    // A number too large for int32_t sets error and is refused like a stray letter. A minus sign
    // does parse, so "-3" gets through here and is dropped later by the range test in
    // ChargementHolders.
    return error == std::errc() && stop == end;
}

// Keeps empty tokens: "3 4" gives two tokens, but "3  4" gives "3", "" and "4". An empty list
// gives one empty token. parseIndex refuses the empty ones, so a doubled or trailing blank stops
// the wiring.
std::vector<std::string> splitAtBlanks(const std::string& list) {
    std::vector<std::string> tokens;
    size_t start = 0;
    while (true) {
        size_t blank = list.find(' ', start);
        // For the last token blank is npos, and the huge length that results is cut by substr to
        // the end of the string.
        tokens.push_back(list.substr(start, blank - start));
        if (blank == std::string::npos) return tokens;
        start = blank + 1;
    }
}

// Works byte by byte, which is sound for UTF-8: the bytes of a multi-byte character are never
// equal to a blank.
std::string withoutBlanks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

}  // namespace

// First of four stages; each calls the next as its last step: ChargementAllTexts,
// ChargementHolders, then AllList. An early return therefore leaves the later stages undone. The
// lists are emptied first because they are filled by appending.
void InstintiateCareaux::ChargementDesListQuestionAnsReponces() {
    AllTextQuestionOrmil.clear();
    AllTextReponceOrmil.clear();
    questionBehaviours_.clear();
    answerBehaviours_.clear();
    int32_t r = 0;
    for (const ObjectRef& cellRef : AllCareaux) {
        GameObject* cell = cellRef.get();
        if (!cell) continue;
        auto* type = cell->GetComponent<TypeCareaux>();
        if (!type) continue;
        if (type->isQuestion()) {
            if (isSingleQuestion(type->Typee)) {
                Text* text = cell->GetComponentInChildren<Text>(true);
                if (!text) {
                    Log::error("Wiring stopped: question cell " + std::to_string(type->Number) + " has no text");
                    return;
                }
                AllTextQuestionOrmil.emplace_back(text);
            } else if (type->Typee == "B" || type->Typee == "C") {
                // The order up, middle, down fixes the question numbers: if a C cell comes first,
                // its parts become questions 0, 1 and 2. The grid's texts and answers must be
                // listed in that same order.
                std::vector<NamedPart> parts{kUp};
                if (type->Typee == "C") parts.push_back(kMiddle);
                parts.push_back(kDown);
                for (const NamedPart& part : parts) {
                    // The search uses the original name, which is replaced once the part is taken,
                    // so a second run over the same cells would stop here.
                    GameObject* object = cell->Find(part.name);
                    Text* text = object ? object->GetComponentInChildren<Text>(true) : nullptr;
                    if (!text) {
                        Log::error("Wiring stopped: question cell " + std::to_string(type->Number) + " lacks its part " +
                                   part.name);
                        return;
                    }
                    AllTextQuestionOrmil.emplace_back(text);
                    // Renamed once taken, so a part is never listed twice.
                    object->name = part.takenName;
                }
            }
        } else if (type->isAnswer()) {
            auto* answer = cell->GetComponent<CareauxReponcesManager>();
            Text* letter = answer ? answer->letter.get() : nullptr;
            if (!letter) letter = cell->GetComponentInChildren<Text>(true);
            if (!answer || !letter) {
                Log::error("Wiring stopped: answer cell " + std::to_string(type->Number) + " has no letter");
                return;
            }
            // r advances for answer cells alone, and both lists grow in the same step, so
            // ReponceNumber is also the index into AllTextReponceOrmil and answerBehaviours_. With
            // cells question, answer, answer, the numbers are 0 and 1.
            answer->ReponceNumber = r++;
            AllTextReponceOrmil.emplace_back(letter);
            answerBehaviours_.emplace_back(answer);
        }
    }
    ChargementAllTexts();
}

// The index k means the same question in AllTextQuestionOrmil, the grid's Question and Answer
// lists, questionBehaviours_ and QuestionNumber. A break in that match would give a question
// another one's answer.
void InstintiateCareaux::ChargementAllTexts() {
    const Chabaka& grid = Currentchabaka;
    for (size_t k = 0; k < AllTextQuestionOrmil.size(); ++k) {
        Text* text = AllTextQuestionOrmil[k].get();
        auto* question = text ? text->gameObject().GetComponentInParent<CareauxQuestionsManager>() : nullptr;
        if (!question) {
            Log::error("Wiring stopped: question " + std::to_string(k) + " has no question behaviour");
            return;
        }
        // A grid with fewer texts or answers than questions cannot be played.
        if (k >= grid.Question.size() || k >= grid.Answer.size()) {
            Log::error("Wiring stopped: grid " + std::to_string(Demarage::shared(engine()).ChabakaNumber) +
                       " has no text or answer for question " + std::to_string(k));
            return;
        }
        questionBehaviours_.emplace_back(question);
        question->demarage = demarage;
        question->instintiateCareaux = Ref<InstintiateCareaux>(this);
        text->text = shape(grid.Question[k], true, true);
        // The unshaped text is kept beside the shaped one on the cell, because SelectedClue shapes
        // Question_Her again for its own display.
        question->Question_Her = grid.Question[k];
        question->CorrectAnswerHer = grid.Answer[k];
        // Blanks between words take no cell: "AB CD" becomes "ABCD", four characters for four
        // cells, which is the length AllList compares.
        question->CorrectAnswerNoSpace = withoutBlanks(grid.Answer[k]);
        question->QuestionNumber = int32_t(k);
    }
    ChargementHolders();
}

// Translates the catalogue's cell indices, which count all cells, into answer numbers, which count
// answer cells. With cells question, answer, answer, answerOfCell is -1, 0, 1, so the list "1 2"
// gives answerNumbers 0 and 1.
void InstintiateCareaux::ChargementHolders() {
    const Chabaka& grid = Currentchabaka;
    // Cells are made in index order, one per code, so a cell index finds its
    // letter text directly instead of a search through every answer cell.
    std::vector<int32_t> answerOfCell(AllCareaux.size(), -1);
    for (size_t a = 0; a < AllTextReponceOrmil.size(); ++a)
        if (Text* t = AllTextReponceOrmil[a].get())
            if (auto* type = t->gameObject().GetComponentInParent<TypeCareaux>())
                if (type->Number >= 0 && size_t(type->Number) < answerOfCell.size()) answerOfCell[type->Number] = int32_t(a);

    std::vector<CareauxQuestionsManager*> list = questions();
    for (size_t k = 0; k < list.size(); ++k) {
        CareauxQuestionsManager& question = *list[k];
        if (k >= grid.CareauxToUse.size()) {
            Log::error("Wiring stopped: grid " + std::to_string(Demarage::shared(engine()).ChabakaNumber) +
                       " lists no answer cells for question " + std::to_string(k));
            return;
        }
        question.CareauxToUse = splitAtBlanks(grid.CareauxToUse[k]);
        question.CareauxToUse2.clear();
        question.TextHer.clear();
        question.answerNumbers.clear();
        // All tokens are parsed before a cell is looked up, so a malformed list stops the wiring
        // before this question receives any letter cells.
        for (const std::string& token : question.CareauxToUse) {
            int32_t index = 0;
            if (!parseIndex(token, index)) {
                Log::error("Wiring stopped: grid " + std::to_string(Demarage::shared(engine()).ChabakaNumber) +
                           " question " + std::to_string(k) + " lists \"" + token + "\", which is not a cell index");
                return;
            }
            question.CareauxToUse2.push_back(index);
        }
        // An index outside the board or on a question cell is left out of TextHer and
        // answerNumbers alike, which keeps the two parallel. CareauxToUse2 still holds it, so it
        // may be longer than they are.
        for (int32_t index : question.CareauxToUse2)
            if (index >= 0 && size_t(index) < answerOfCell.size() && answerOfCell[index] >= 0) {
                question.TextHer.push_back(AllTextReponceOrmil[answerOfCell[index]]);
                question.answerNumbers.push_back(answerOfCell[index]);
            }
    }
    AllList();
}

// The last stage, where order matters: the record is prepared before the answers' Commence, which
// puts its letters on the board, and is let go only afterwards if it must not be written.
void InstintiateCareaux::AllList() {
    Persistent* state = Persistent::instance(engine());
    ChabakaInfo* record = Current_ChabakaInfo;
    if (!state || !record) {
        Log::error("Wiring stopped: the grid has no progress record");
        return;
    }
    // A question whose cells and answer differ can never be judged, so the letters
    // it holds would be counted wrong and removed: such a grid is shown, but its
    // record (perhaps a finished grid's, from before the catalogue was damaged) is
    // only read, never prepared, scored or saved.
    size_t unjudged = 0;
    // Counts decoded characters, not bytes: an Arabic letter takes two bytes in UTF-8, so a
    // four-letter word would measure 8 by its string size and never match its four cells.
    for (CareauxQuestionsManager* question : questions())
        if (question->TextHer.size() != utf8::decode(question->CorrectAnswerNoSpace).size()) ++unjudged;
    const bool recordKept = unjudged == 0;
    if (!recordKept)
        Log::error("grid " + std::to_string(Demarage::shared(engine()).ChabakaNumber) + " has " +
                   std::to_string(unjudged) +
                   " questions whose cells and answer differ; its progress record is left as it was");

    if (recordKept) {
        const int32_t n = int32_t(AllTextReponceOrmil.size());
        // A record that already has letters keeps them and its totals.
        if (!record->CharactersSaved || record->CharactersSaved->empty()) {
            // For 20 answer cells a fresh record gets 20 empty slots, a total of 20 and 0 correct.
            // A record already holding slots is not resized, even if its count differs from the
            // board's.
            record->CharactersSaved = std::vector<std::string>(size_t(n));
            record->TotalCharacters = n;
            record->TotalCorrectCharacters = 0;
        }
        // The way of playing chooses where the record goes; typeChabaka matters only when not
        // playing without internet. This runs for a record that already had letters as well as for
        // a fresh one.
        if (state->play_Method == Persistent::Play_Method::Without_Internet)
            state->SaveDataSavedInGame();
        else if (state->typeChabaka == Persistent::TypeChabaka::OnLine)
            state->Send_ChabakaInfo();
        else
            state->Save_One_DataSaved_In_Firebase();
    }

    for (CareauxReponcesManager* answer : answers()) {
        // Both handles are set before Commence, so that it can already reach the board and its
        // record.
        answer->demarage = demarage;
        answer->instintiateCareaux = Ref<InstintiateCareaux>(this);
        answer->Commence();
    }
    // The letters are on the board; from here on nothing reaches the record.
    if (!recordKept) Current_ChabakaInfo = nullptr;

    SetupFonts();
    SetupColorFont();
    SetupColorQuestions();
    SetupColorBackground();
    SetupColorFleche();

    // Not ready yet, so this check is silent; it removes wrong letters read back
    // from the record.
    CalculeTotaleQuestionsCorrect();
    // Raised last, after the silent check, so a stage that stopped early leaves the flag as it
    // was.
    Demarage::shared(engine()).Isbegin = true;
}

}  // namespace sahm
