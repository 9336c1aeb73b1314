/*
 * Builds the board screen as a tree of objects: the board with its answer preview and keyboard,
 * and the two result panels beside them. buildBoardScene makes the root and its Demarage first,
 * because buildBoardPart reads a colour from that controller, passes it to the parts that need it
 * and stores the finished panels in its fields. Board and controller end up pointing at each
 * other, and taps travel from the key buttons to them through click listeners. The objects that
 * should not show at first are switched off here, after which other code opens them through the
 * stored references.
 */
#include "scenes/GameScene.h"

#include "board/InstintiateCareaux.h"
#include "board/QuestionKeys.h"
#include "board/SelectedClue.h"
#include "extras/Share.h"
#include "extras/SolvedGridPanel.h"
#include "extras/Tween_Winer.h"
#include "extras/uitween.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/shaper/Shaper.h"
#include "platform/ui/Controls.h"
#include "platform/ui/LayoutGroups.h"
#include "scenes/CellTemplates.h"
#include "scenes/Pictures.h"
#include "scenes/Sounds.h"
#include "scenes/SceneKit.h"
#include "solving/ClavierButtons.h"
#include "solving/PhysicalKeyboard.h"

namespace sahm {

namespace {

using scenekit::addPicture;
using scenekit::stretch;

const Color kPanelColor = Color::rgba8(0x14, 0x21, 0x2E);
const Color kKeyColor = Color::rgba8(0xF3, 0xF1, 0xEA);
const Color kKeyLetterColor = Color::rgba8(0x1B, 0x2A, 0x49);
const Color kQuestionTextColor = Color::rgba8(0x2F, 0x6F, 0x9F);

// The board starts as a 100 by 100 square: cells are 100 with 4 between them,
// and a 10 by 12 grid shown at this scale fits above the preview and keyboard.
constexpr float kBoardStart = 100;
// Ten cells side by side take 10 * 100 + 9 * 4 = 1036 units, which this scale brings down to
// 828.8. Changing the cell size or spacing of the board's grid layout means working this out
// again.
constexpr float kBoardScale = 0.8f;

// The text does not take part in raycasts, so a tap on a label reaches the button under it instead
// of stopping at the letters.
Text& addLabel(GameObject& parent, const std::string& text, int size, Color color) {
    GameObject& label = parent.addChild("Text");
    stretch(label);
    auto& t = label.AddComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

// Gives the button no size, position or click action: the caller sets them on the returned object,
// except for keyboard keys, whose size and place come from the grid layout. The label is shaped
// for display here, so callers pass plain text.
GameObject& addButton(GameObject& parent, const std::string& name, const std::string& label) {
    GameObject& object = parent.addChild(name);
    addPicture(object, pictures::roundedSquare(), kKeyColor);
    object.AddComponent<Button>();
    addLabel(object, shape(label), 44, kKeyLetterColor);
    return object;
}

// Builds the celebration panel and fills the fields of its Tween_Winer with the objects that
// component works on. A new part needs both its object and its field set here.
Tween_Winer& buildWinner(GameObject& parent) {
    GameObject& panel = parent.addChild("Tween_Winer");
    stretch(panel);
    addPicture(panel, pictures::roundedSquare(), Color{0, 0, 0, 0.6f});
    // Closed until a grid is solved.
    panel.SetActive(false);
    auto& winner = panel.AddComponent<Tween_Winer>();

    GameObject& back = panel.addChild("backPanel");
    // Tall enough to hold the title where its pop leaves it (448 above the
    // centre, the card itself sitting 38 below), with the ring, the stars and
    // the buttons one under the other.
    back.transform.sizeDelta = {900, 1240};
    addPicture(back, pictures::roundedSquare(), Color::rgba8(0x1E, 0x2D, 0x3D));
    winner.backPanel = back;

    // Ring and logo share the centre (0, 150), so the 220 wide logo sits inside the 480 wide ring.
    // The ring's lower edge is at 150 - 240 = -90, just above the outer stars, whose tops are at
    // -185 + 70 = -115.
    GameObject& wheel = back.addChild("colorWheel");
    wheel.transform.sizeDelta = {480, 480};
    wheel.transform.anchoredPosition = {0, 150};
    addPicture(wheel, pictures::ring(), Color::rgba8(0xF4, 0xA2, 0x61, 0x90), false);
    winner.colorWheel = wheel;

    GameObject& logo = back.addChild("Logo");
    logo.transform.sizeDelta = {220, 220};
    logo.transform.anchoredPosition = {0, 150};
    addPicture(logo, pictures::star(), Color::rgba8(0xFF, 0xD1, 0x66), false);
    winner.Logo = logo;

    // Pointers to the three separate fields let one loop build and store the stars. With i = 0, 1,
    // 2 the x offsets are -170, 0 and 170, and the middle star hangs 20 lower than its neighbours.
    ObjectRef* stars[] = {&winner.star1, &winner.star2, &winner.star3};
    for (int i = 0; i < 3; ++i) {
        GameObject& star = back.addChild("star" + std::to_string(i + 1));
        star.transform.sizeDelta = {140, 140};
        star.transform.anchoredPosition = {float(170 * (i - 1)), i == 1 ? -205.0f : -185.0f};
        addPicture(star, pictures::star(), Color::rgba8(0xFF, 0xD1, 0x66), false);
        *stars[i] = star;
    }

    // A child of the panel and not of the card, so its height counts from the panel's centre.
    // Popped up to 448, its top edge is at 448 + 80 = 528, still under the card's top edge at 620
    // - 38 = 582.
    GameObject& title = panel.addChild("levelSucess");
    title.transform.sizeDelta = {800, 160};
    auto& titleText = title.AddComponent<Text>();
    titleText.text = shape("أحسنت");
    titleText.fontSize = 96;
    titleText.color = Color::white();
    titleText.raycastTarget = false;
    winner.levelSucess = title;

    GameObject& name = back.addChild("Name_Winer");
    name.transform.sizeDelta = {800, 100};
    name.transform.anchoredPosition = {0, -330};
    auto& nameText = name.AddComponent<Text>();
    nameText.fontSize = 56;
    nameText.color = Color::white();
    nameText.raycastTarget = false;
    winner.Name_Winer = name;

    struct Named {
        ObjectRef* field;
        const char* name;
        const char* label;
        float x;
    };
    // All three buttons take the same spot to the right of Share, so two of them active together
    // would cover each other. The field pointer writes straight into winner even though the entry
    // itself is const.
    for (const Named& b : {Named{&winner.Next_Button, "Next_Button", "التالي", 190},
                           Named{&winner.Reset_Button, "Reset_Button", "جولة جديدة", 190},
                           Named{&winner.Replay_Button, "Replay_Button", "إعادة", 190}}) {
        GameObject& button = addButton(back, b.name, b.label);
        button.transform.sizeDelta = {340, 130};
        button.transform.anchoredPosition = {b.x, -480};
        *b.field = button;
    }
    GameObject& share = addButton(back, "Share", "مشاركة");
    share.transform.sizeDelta = {340, 130};
    share.transform.anchoredPosition = {-190, -480};
    auto& sharing = share.AddComponent<Share>();
    // The listener keeps a Ref and tests it at each click, so a click does nothing once the
    // component can no longer be reached.
    share.GetComponent<Button>()->onClick.AddListener([ref = Ref<Share>(sharing)] {
        if (Share* s = ref.get()) s->ShareBtnPress();
    });
    // Comes last, when the fields above have been filled, so the reset works on the complete
    // panel.
    winner.resetToClosed();
    return winner;
}

// The result panel of the grids that open without the celebration. Only its
// template is built here; each solved grid gets a copy of its own.
SolvedGridPanel& buildSolvedGridPanel(GameObject& parent, Demarage& demarage, InstintiateCareaux& board) {
    // The controller sits on a holder that stays switched on, apart from the template below it,
    // which is switched off.
    GameObject& holder = parent.addChild("SolvedGridPanel");
    stretch(holder);
    auto& controller = holder.AddComponent<SolvedGridPanel>();
    controller.demarage = Ref<Demarage>(demarage);
    controller.board = Ref<InstintiateCareaux>(board);

    // Everything that result refers to has to sit under this object, since this is what gets
    // copied for a solved grid. A part hung on the holder instead would be left out of the copy.
    GameObject& panel = holder.addChild("SolvedGrid");
    stretch(panel);
    addPicture(panel, pictures::roundedSquare(), Color{0, 0, 0, 0.75f});
    panel.SetActive(false);
    auto& result = panel.AddComponent<uitween>();
    controller.panelTemplate = panel;

    // Where the title's pop leaves it (747 above the centre) there is no room
    // for the card: the title heads the screen, the turning ring sits between
    // it and the card, and the card (centred 267 below) holds the rest.
    GameObject& wheel = panel.addChild("colorWheel");
    // At 450 with a radius of 170 the ring spans 280 to 620. That leaves it clear of the resting
    // card, whose top is at 470 - 267 = 203, and of the popped title, whose lower edge is at 747 -
    // 75 = 672.
    wheel.transform.sizeDelta = {340, 340};
    wheel.transform.anchoredPosition = {0, 450};
    addPicture(wheel, pictures::ring(), Color::rgba8(0xF4, 0xA2, 0x61, 0x90), false);
    result.colorWheel = wheel;
    GameObject& percent = panel.addChild("Percent");
    percent.transform.sizeDelta = {260, 140};
    percent.transform.anchoredPosition = {0, 450};
    addLabel(percent, "100%", 64, Color::rgba8(0xFF, 0xD1, 0x66));

    GameObject& back = panel.addChild("backPanel");
    back.transform.sizeDelta = {900, 940};
    // A starting place, not the resting one: the card's top edge is 1595 - 470 = 1125 below the
    // panel's centre until the card is moved up.
    back.transform.anchoredPosition = {0, -1595};
    addPicture(back, pictures::roundedSquare(), Color::rgba8(0x1E, 0x2D, 0x3D));
    result.backPanel = back;

    ObjectRef* stars[] = {&result.star1, &result.star2, &result.star3};
    for (int i = 0; i < 3; ++i) {
        GameObject& star = back.addChild("star" + std::to_string(i + 1));
        star.transform.sizeDelta = {130, 130};
        star.transform.anchoredPosition = {float(170 * (i - 1)), i == 1 ? 340.0f : 320.0f};
        // Stars, buttons and title start at zero scale and cannot be seen until something scales
        // them up.
        star.transform.localScale = {0, 0};
        addPicture(star, pictures::star(), Color::rgba8(0xFF, 0xD1, 0x66), false);
        *stars[i] = star;
    }
    struct Line {
        ObjectRef* field;
        const char* name;
        float y;
    };
    // Rows are 100 high and 110 apart, which leaves 10 between them. A fourth row at -170 would
    // reach down to -220, still above the buttons, whose top edge is at -320 + 65 = -255.
    for (const Line& line : {Line{&result.score, "score", 160}, Line{&result.coins, "coins", 50},
                             Line{&result.gems, "gems", -60}}) {
        GameObject& row = back.addChild(line.name);
        row.transform.sizeDelta = {820, 100};
        row.transform.anchoredPosition = {0, line.y};
        // Faded in by the panel: the group's alpha starts at nothing.
        row.AddComponent<CanvasGroup>().alpha = 0;
        Text& text = row.AddComponent<Text>();
        text.fontSize = 52;
        text.color = Color::white();
        text.raycastTarget = false;
        *line.field = row;
    }

    GameObject& home = addButton(back, "homeButton", "القائمة");
    home.transform.sizeDelta = {340, 130};
    home.transform.anchoredPosition = {190, -320};
    home.transform.localScale = {0, 0};
    // Ties the Back key to this button, so leaving by key and by tap take the same path.
    scenekit::shortcut(home, KeyShortcut::Kind::Back);
    result.homeButton = home;
    GameObject& replay = addButton(back, "replayButton", "");
    replay.transform.sizeDelta = {340, 130};
    replay.transform.anchoredPosition = {-190, -320};
    replay.transform.localScale = {0, 0};
    result.replayButton = replay;

    GameObject& title = panel.addChild("levelSuccess");
    title.transform.sizeDelta = {900, 150};
    title.transform.anchoredPosition = {-30, 0};
    title.transform.localScale = {0, 0};
    auto& titleText = title.AddComponent<Text>();
    titleText.fontSize = 84;
    titleText.bestFit = true;
    titleText.color = Color::white();
    titleText.raycastTarget = false;
    result.levelSuccess = title;
    return controller;
}

}  // namespace

// Builds the board, preview, keyboard and both result panels under parent and links them to
// demarage and to each other. The returned pointers own nothing and hold only while those objects
// exist.
BoardPart buildBoardPart(GameObject& parent, Demarage& demarage) {
    BoardPart part;
    GameObject& panel = parent.addChild("GrandChabakaPanel");
    stretch(panel);
    part.panel = &panel;
    demarage.GrandChabakaPanel = panel;

    // The night-blue ground the menus share, behind the board and its keyboard.
    addPicture(panel, nullptr, kPanelColor, false);

    GameObject& area = panel.addChild("BoardArea");
    // The panel is shared out by height: keyboard from 0.09 to 0.345, preview from 0.355 to 0.425,
    // board from 0.435 up, with a gap of 0.01 between them. Moving one edge means moving its
    // neighbour too.
    stretch(area, {0, 0.435f}, {1, 1});
    GameObject& boardObject = area.addChild("Chabaka");
    RectTransform& rt = boardObject.transform;
    // Anchor and pivot are both at the top centre, so the board keeps its upper edge 16 below the
    // top of the area and grows downwards and to both sides, whatever its size or scale.
    rt.anchorMin = rt.anchorMax = {0.5f, 1};
    rt.pivot = {0.5f, 1};
    rt.anchoredPosition = {0, -16};
    // Set before the board wakes: it counts every grid's size from this rectangle.
    rt.sizeDelta = {kBoardStart, kBoardStart};
    rt.localScale = {kBoardScale, kBoardScale};
    // The colour is read at this moment, so demarage must already hold the wanted background when
    // this function is called.
    addPicture(boardObject, pictures::roundedSquare(), demarage.CurrentBackgroundColor);
    auto& grid = boardObject.AddComponent<GridLayoutGroup>();
    grid.cellSize = {100, 100};
    grid.spacing = {4, 4};
    // The first cell goes to the top right and the row fills leftwards, so the order of the
    // children follows right-to-left reading.
    grid.startCorner = GridLayoutGroup::Corner::UpperRight;
    grid.childAlignment = TextAnchor::MiddleCenter;
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    auto& boardSound = boardObject.AddComponent<AudioSource>();
    auto& board = boardObject.AddComponent<InstintiateCareaux>();
    board.demarage = Ref<Demarage>(demarage);
    board.source = Ref<AudioSource>(boardSound);
    board.Correct = sounds::correct();
    board.Wrange = sounds::wrong();
    part.board = &board;
    demarage.instintiateCareaux = Ref<InstintiateCareaux>(board);

    GameObject& preview = panel.addChild("TashihPanel");
    stretch(preview, {0.04f, 0.355f}, {0.96f, 0.425f});
    addPicture(preview, pictures::roundedSquare(), Color::white());
    Text& writer = addLabel(preview, "", 64, kKeyLetterColor);
    // addLabel has already stretched the text over the whole preview; this second call keeps it to
    // the lower part and leaves the upper half to the clue.
    stretch(writer.gameObject(), {0, 0}, {1, 0.56f});
    board.Writer = Ref<Text>(writer);
    // The selected question in full over its answer: a long clue is cut short
    // in its cell.
    GameObject& clue = preview.addChild("Clue");
    stretch(clue, {0.02f, 0.5f}, {0.98f, 1});
    auto& clueText = clue.AddComponent<Text>();
    // The clue has half of a strip that is 0.07 of the panel's height, about 67 units on a panel
    // 1920 high. Best fit, the two-line limit and the tight line spacing together make a long
    // question fit there.
    clueText.fontSize = 34;
    clueText.bestFit = true;
    clueText.bestFitMinSize = kSmallestClueSize;
    clueText.maxLines = 2;
    clueText.lineSpacing = 0.62f;
    clueText.color = kQuestionTextColor;
    clueText.raycastTarget = false;
    preview.SetActive(false);
    // Laid over the selected question's cell, above the board.
    GameObject& mark = panel.addChild("SelectedClueMark");
    addPicture(mark, pictures::roundedSquare(), Color{1.0f, 0.84f, 0.2f, 0.45f}, false);
    mark.SetActive(false);
    // Sits on the panel because the preview and the mark it is given both start switched off.
    auto& selected = panel.AddComponent<SelectedClue>();
    selected.board = Ref<InstintiateCareaux>(board);
    selected.preview = preview;
    selected.clueText = Ref<Text>(clueText);
    selected.highlight = mark;
    panel.AddComponent<QuestionKeys>().board = Ref<InstintiateCareaux>(board);
    part.preview = &preview;
    demarage.TashihPanel = preview;

    GameObject& keyboard = panel.addChild("panelClavier");
    // Above the banner ad, which covers the bottom eleventh of the screen and
    // would otherwise take the taps of the last row of keys.
    stretch(keyboard, {0, 0.09f}, {1, 0.345f});
    addPicture(keyboard, pictures::roundedSquare(), kPanelColor);
    auto& keys = keyboard.AddComponent<GridLayoutGroup>();
    keys.cellSize = {100, 110};
    keys.spacing = {6, 8};
    keys.startCorner = GridLayoutGroup::Corner::UpperRight;
    keys.childAlignment = TextAnchor::MiddleCenter;
    keys.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    // Backspace is laid out in the same grid as the letters. With 32 letters, for example, it
    // becomes the 33rd child and lands third from the right in the fourth row.
    keys.constraintCount = 10;
    std::vector<std::string> letters = settings().getStringList("keyboard.letters");
    // An empty list is logged but does not stop the build: the keyboard then holds Backspace
    // alone.
    if (letters.empty()) Log::error("The keyboard has no letters: the setting keyboard.letters is empty");
    for (const std::string& letter : letters) {
        GameObject& key = addButton(keyboard, "Key " + letter, letter);
        auto& click = key.AddComponent<AudioSource>();
        click.clip = sounds::keyClick();
        auto& typing = key.AddComponent<ClavierButtons>();
        // The key types the letter exactly as the setting gives it, while its label shows the
        // shaped form. Storing the shaped text here would change what is typed.
        typing.character = letter;
        typing.instintiateCareaux = Ref<InstintiateCareaux>(board);
        typing.demarage = Ref<Demarage>(demarage);
        key.GetComponent<Button>()->onClick.AddListener([ref = Ref<ClavierButtons>(typing)] {
            if (auto* k = ref.get()) k->ClickCharacter();
        });
    }
    GameObject& backspace = addButton(keyboard, "Backspace", "مسح");
    // Deleting goes straight to the controller, so this key needs no ClavierButtons of its own.
    backspace.GetComponent<Button>()->onClick.AddListener([ref = Ref<Demarage>(demarage)] {
        if (auto* d = ref.get()) d->DeleteOneCharacter();
    });
    part.backspace = &backspace;
    keyboard.AddComponent<PhysicalKeyboard>().demarage = Ref<Demarage>(demarage);
    keyboard.SetActive(false);
    part.keyboard = &keyboard;
    demarage.panelClavier = keyboard;

    // Both result panels hang on parent, next to the board panel, so switching the board panel off
    // does not hide them. The board gets its link to the winner only now because the winner did
    // not exist when the board was made.
    Tween_Winer& winner = buildWinner(parent);
    board.tween_Winer = Ref<Tween_Winer>(winner);
    part.winner = &winner;
    part.solvedGrid = &buildSolvedGridPanel(parent, demarage, board);
    return part;
}

Demarage& buildBoardScene(Engine& engine) {
    // This one key decides for all the cell templates: when it is present, nothing is registered
    // again, so the scene can be built more than once.
    if (!engine.resources.has("CareauxHorLine/RN")) registerCellTemplates(engine);
    GameObject& root = engine.create("Game");
    scenekit::sceneRoot(root);
    auto& sound = root.AddComponent<AudioSource>();
    auto& demarage = root.AddComponent<Demarage>();
    demarage.source = Ref<AudioSource>(sound);
    demarage.Clik = sounds::buttonClick();
    demarage.deleteSound = sounds::deleteKey();
    demarage.OneCharacter = sounds::oneCharacter();
    // The returned part is dropped here, as the controller already holds the references to the
    // board and its panels.
    buildBoardPart(root, demarage);
    return demarage;
}

}  // namespace sahm
