// The question behaviour: one per question, with its answer, its answer cells and its tap.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Media.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sahm {

class CareauxReponcesManager;
class Demarage;
class InstintiateCareaux;

class CareauxQuestionsManager : public ComponentOf<CareauxQuestionsManager> {
public:
    // Set by the wiring.
    int32_t QuestionNumber = 0;
    std::string Question_Her;          // the question as stored, unshaped
    std::string CorrectAnswerHer;      // the answer as stored, blanks included
    std::string CorrectAnswerNoSpace;  // the answer without its blanks
    std::vector<std::string> CareauxToUse;  // the tokens of the grid's cell list
    std::vector<int32_t> CareauxToUse2;     // the same tokens as cell indices
    std::vector<Ref<Text>> TextHer;         // letter texts of the answer cells, in answer order
    std::vector<int32_t> answerNumbers;     // the answer number of each cell of TextHer
    Ref<Demarage> demarage;
    Ref<InstintiateCareaux> instintiateCareaux;

    // Shaper options of the preview.
    bool tashkeel = true;
    bool hinduNumbers = true;
    bool QuestionSelectioned = false;
    // TextHer with an empty slot (none) at each blank of the stored answer.
    std::vector<Ref<Text>> TextHer2;
    Ref<AudioSource> source;  // the tap sound
    std::string TextCreé;    // the letters written by the last reveal

    // A tap on the question text.
    void OnClick();
    void InitializedQuestion();
    // Judges this question's cells and stores their letters.
    void Correcter();
    // Writes the whole answer into the cells (hint and fill modes).
    void Helpa();

    // The index of the cell holding this question.
    int32_t questionCellIndex() const;

private:
    void buildPreview(InstintiateCareaux& board);
    // The answer behaviour of the cell at `i` of TextHer.
    CareauxReponcesManager* cellAt(const InstintiateCareaux& board, size_t i) const;
};

}  // namespace sahm
