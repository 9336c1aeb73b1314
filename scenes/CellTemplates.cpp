#include "scenes/CellTemplates.h"

#include "board/CareauxQuestionsManager.h"
#include "board/CareauxReponcesManager.h"
#include "board/ClueCellTaps.h"
#include "board/Separator.h"
#include "board/TypeCareaux.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Controls.h"
#include "records/CellCodes.h"
#include "scenes/Pictures.h"
#include "scenes/Sounds.h"

#include <string>
#include <vector>

namespace sahm {

namespace {

// Before a grid's colours are applied: the colours of the first run.
const Color kQuestionColor = Color::rgba8(0x2F, 0x6F, 0x9F);
const Color kArrowColor = Color::rgba8(0xD6, 0x28, 0x28);
const Color kBlockedColor = Color::rgba8(0x3A, 0x3A, 0x3A);
// Letters start in a colour no check gives them, so a letter that no question
// judges is removed by the next check rather than kept unjudged.
const Color kUnjudgedLetter = Color::grey();

void stretch(GameObject& object, Vec2 anchorMin = {0, 0}, Vec2 anchorMax = {1, 1}) {
    object.transform.anchorMin = anchorMin;
    object.transform.anchorMax = anchorMax;
    object.transform.sizeDelta = {0, 0};
    object.transform.anchoredPosition = {0, 0};
}

Image& addPicture(GameObject& object, std::shared_ptr<const Picture> picture, Color color, bool catchesTaps) {
    auto& image = object.AddComponent<Image>();
    image.sprite = std::move(picture);
    image.color = color;
    image.raycastTarget = catchesTaps;
    return image;
}

TypeCareaux& addType(GameObject& root, std::string role, std::string subKind) {
    auto& type = root.AddComponent<TypeCareaux>();
    type.TypeCareau = std::move(role);
    type.Typee = std::move(subKind);
    return type;
}

// Room kept between a clue's text and its cell's edges (and the line between
// two stacked clues), in the cell's units: best fit fills the rectangle it is
// given, and ink that runs up to a rounded edge reads as cut off.
constexpr float kClueSideRoom = 3;
constexpr float kClueEndRoom = 5;

// One question: its text catches the tap and carries the question behaviour.
void addQuestion(GameObject& object, bool withSeparator) {
    object.transform.sizeDelta = {-2 * kClueSideRoom, -2 * kClueEndRoom};
    auto& text = object.AddComponent<Text>();
    // As large as the cell allows, down to a size still read at arm's length,
    // on up to three lines; Arabic fonts keep tall line boxes for vowel marks
    // that clues do not carry, so the lines sit closer than the font says.
    text.fontSize = 44;
    text.bestFit = true;
    text.bestFitMinSize = kSmallestClueSize;
    text.maxLines = 3;
    text.lineSpacing = 0.62f;
    text.color = Color::white();
    auto& sound = object.AddComponent<AudioSource>();
    sound.clip = sounds::questionTap();
    auto& question = object.AddComponent<CareauxQuestionsManager>();
    question.source = Ref<AudioSource>(sound);
    auto& separator = object.AddComponent<Separator>();
    if (withSeparator) {
        GameObject& line = object.addChild("Separator");
        line.transform.anchorMin = {0.08f, 0};
        line.transform.anchorMax = {0.92f, 0};
        line.transform.sizeDelta = {0, 4};
        // On the border with the next clue, below the room kept under the text.
        line.transform.anchoredPosition = {0, -kClueEndRoom};
        separator.image = Ref<Image>(addPicture(line, pictures::separatorLine(), kArrowColor, false));
    }
    auto& button = object.AddComponent<Button>();
    button.onClick.AddListener([ref = Ref<CareauxQuestionsManager>(question)] {
        if (auto* q = ref.get()) q->OnClick();
    });
}

void buildSingleQuestion(GameObject& root, std::string_view kind) {
    addPicture(root, pictures::roundedSquare(), kQuestionColor, true);
    addType(root, "Question", std::string(kind));
    GameObject& text = root.addChild("Question");
    stretch(text);
    addQuestion(text, false);
    root.AddComponent<ClueCellTaps>().clues.emplace_back(*text.GetComponent<CareauxQuestionsManager>());
}

// The parts of a double or triple clue, top to bottom, by their wiring names.
void buildStackedQuestions(GameObject& root, std::string_view kind, const std::vector<const char*>& parts) {
    addPicture(root, pictures::roundedSquare(), kQuestionColor, true);
    addType(root, "Question", std::string(kind));
    const float share = 1.0f / float(parts.size());
    auto& taps = root.AddComponent<ClueCellTaps>();
    for (size_t i = 0; i < parts.size(); ++i) {
        GameObject& part = root.addChild(parts[i]);
        float top = 1.0f - share * float(i);
        stretch(part, {0, top - share}, {1, top});
        addQuestion(part, i + 1 < parts.size());
        taps.clues.emplace_back(*part.GetComponent<CareauxQuestionsManager>());
    }
}

void buildNoRole(GameObject& root, Color color) {
    addPicture(root, pictures::hatch(), color, true);
    addType(root, "", "");
}

void buildAnswer(GameObject& root, std::string_view drawing) {
    auto& background = addPicture(root, pictures::roundedSquare(), Color::white(), true);
    auto& type = addType(root, "Reponce", "");
    if (auto picture = pictures::arrows(drawing)) {
        GameObject& arrow = root.addChild("Fleche");
        stretch(arrow);
        type.ReponceImage = Ref<Image>(addPicture(arrow, picture, kArrowColor, false));
    }
    GameObject& letterObject = root.addChild("Text");
    stretch(letterObject);
    auto& letter = letterObject.AddComponent<Text>();
    letter.fontSize = 60;
    letter.color = kUnjudgedLetter;
    letter.raycastTarget = false;
    auto& answer = root.AddComponent<CareauxReponcesManager>();
    answer.image = Ref<Image>(background);
    answer.letter = Ref<Text>(letter);
    auto& button = root.AddComponent<Button>();
    button.onClick.AddListener([ref = Ref<CareauxReponcesManager>(answer)] {
        if (auto* a = ref.get()) a->ClickSupprime();
    });
}

}  // namespace

void buildCellTemplate(GameObject& root, std::string_view templatePath) {
    std::string_view name = templatePath.substr(templatePath.rfind('/') + 1);
    root.transform.sizeDelta = {100, 100};
    if (name == "A" || name == "QNA" || name == "QNAA" || name == "QNB" || name == "QNBB")
        buildSingleQuestion(root, name);
    else if (name == "B")
        buildStackedQuestions(root, name, {"Image_Question_Double_UP", "Image_Question_Double_Down"});
    else if (name == "C")
        buildStackedQuestions(root, name,
                              {"Image_Question_Double_UP", "Image_Question_Double_Midle", "Image_Question_Double_Down"});
    else if (name == "KK")
        buildNoRole(root, kBlockedColor);
    else if (name == "S")
        buildNoRole(root, Color::clear());
    else if (name == "S2")
        buildNoRole(root, Color{1, 1, 1, 0.25f});
    else
        buildAnswer(root, name);  // "E", "RN" and every arrow drawing
}

void registerCellTemplates(Engine& engine) {
    for (std::string_view path : allTemplatePaths())
        engine.resources.registerTemplate(std::string(path),
                                          [path](GameObject& root) { buildCellTemplate(root, path); });
}

}  // namespace sahm
