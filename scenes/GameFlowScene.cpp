/*
 * Builds the game scene's panels in code and wires their controls to the components that act on
 * them. buildGameScene takes the board scene and its Demarage, applies the appearance settings,
 * then has buildFlowPanels add the stage list, level blocks, main menu, board controls and rating
 * panel under the same root. The builders share state through Demarage, whose fields they fill
 * with panels and read back, and through FlowPanels, which collects pointers for the caller. The
 * order matters: palettes must be settled before the choice buttons copy them, and the board
 * controls must exist before the rating panel reads their home button.
 */
#include "scenes/GameFlowScene.h"

#include "ads/AdManager.h"
#include "board/ColorsChabakaManager.h"
#include "board/ColorsFontManager.h"
#include "board/FontScripte.h"
#include "board/InstintiateCareaux.h"
#include "board/ChoiceMarks.h"
#include "board/PanZoom.h"
#include "extras/LogManager.h"
#include "storage/LoadNew.h"
#include "extras/Menu_Controller.h"
#include "extras/NextGrid.h"
#include "extras/Notification.h"
#include "extras/Send_Error.h"
#include "extras/TweenGame.h"
#include "extras/TweenMainMenu.h"
#include "board/ToolbarTheme.h"
#include "board/WideBoard.h"
#include "board/ThemeManager.h"
#include "extras/Rating_Manager.h"
#include "extras/SoundManager.h"
#include "extras/Tween_Winer.h"
#include "flow/Demarage.h"
#include "flow/FirstSliser.h"
#include "flow/LevelSlider.h"
#include "flow/Play_Random.h"
#include "flow/RdmPref.h"
#include "flow/ScrollMover.h"
#include "flow/StageManager.h"
#include "flow/playToday.h"
#include "flow/playWeak.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/shaper/Shaper.h"
#include "platform/ui/Controls.h"
#include "platform/ui/LayoutGroups.h"
#include "scenes/FlowPictures.h"
#include "scenes/GameScene.h"
#include "scenes/Pictures.h"
#include "scenes/RoomPanels.h"
#include "scenes/Sounds.h"
#include "scenes/SceneKit.h"
#include "solving/AideManager.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace sahm {

namespace {

using scenekit::addPicture;
using scenekit::inColumn;
using scenekit::place;
using scenekit::shortcut;
using scenekit::stretch;
using scenekit::whenWide;
using scenekit::wideColumns;

using namespace scenekit::menuColours;
const Color kVeil{0, 0, 0, 0.7f};
// The Arabic text faces lack the Latin percent sign the scores end with.
const char* const kDigitsFont = "DejaVu Sans";

// The text is stored as given, so callers pass Arabic through shape first, while digits and empty
// placeholders go in directly. It is no raycast target: a label covering its button must let the
// tap through to the button.
Text& addText(GameObject& object, const std::string& text, int size, Color color) {
    auto& t = object.AddComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

Text& addLabel(GameObject& parent, const std::string& name, const std::string& text, int size, Color color) {
    GameObject& label = parent.addChild(name);
    stretch(label);
    return addText(label, text, size, color);
}

// The panel fills its parent and starts active. Builders whose panel should be closed at first
// hide it themselves, and the main menu relies on being left open.
GameObject& addPanel(GameObject& parent, const std::string& name, Color color) {
    GameObject& panel = parent.addChild(name);
    stretch(panel);
    addPicture(panel, pictures::roundedSquare(), color);
    return panel;
}

// A button that runs `action` on the component behind `target` while it lives.
template <class T>
Button& onTap(GameObject& object, T& target, void (T::*action)()) {
    // Objects from addButton already carry a Button, which is reused; a plain picture such as a
    // level block or the banner gets one here. Listeners add up, so a second onTap on the same
    // object makes one tap run both actions.
    auto* button = object.GetComponent<Button>();
    if (!button) button = &object.AddComponent<Button>();
    // The listener holds a Ref and looks the component up again at each tap. A captured plain
    // pointer would dangle once the component is destroyed; this way the tap does nothing.
    button->onClick.AddListener([ref = Ref<T>(target), action] {
        if (T* t = ref.get()) (t->*action)();
    });
    return *button;
}

GameObject& addButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 size,
                      Color color = kButton, int fontSize = 48) {
    // An empty label creates no "Text" child at all, which lets callers add their own with another
    // font, colour or name. The label is shaped here, so it must be passed unshaped.
    GameObject& object = parent.addChild(name);
    object.transform.sizeDelta = size;
    addPicture(object, pictures::roundedSquare(), color);
    object.AddComponent<Button>();
    if (!label.empty()) addLabel(object, "Text", shape(label), fontSize, Color::white());
    return object;
}

VerticalLayoutGroup& column(GameObject& object, float spacing, Padding padding = {}) {
    auto& group = object.AddComponent<VerticalLayoutGroup>();
    group.spacing = spacing;
    group.padding = padding;
    group.childAlignment = TextAnchor::UpperCenter;
    return group;
}

GridLayoutGroup& row(GameObject& object, Vec2 cell, float spacing, int columns) {
    // Cells fill from the upper-right corner, the reading order of Arabic, and the block is
    // centred in its object. Once the given number of columns is full, the next child starts a new
    // line.
    auto& grid = object.AddComponent<GridLayoutGroup>();
    grid.cellSize = cell;
    grid.spacing = {spacing, spacing};
    grid.startCorner = GridLayoutGroup::Corner::UpperRight;
    grid.childAlignment = TextAnchor::MiddleCenter;
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = columns;
    return grid;
}

// A list laid out as a grid: one column of `cell`s on a phone, as a vertical
// list would stack them, so a landscape window can give it more columns.
GridLayoutGroup& listGrid(GameObject& object, Vec2 cell, float spacing) {
    auto& grid = object.AddComponent<GridLayoutGroup>();
    grid.cellSize = cell;
    grid.spacing = {spacing, spacing};
    grid.startCorner = GridLayoutGroup::Corner::UpperRight;
    grid.childAlignment = TextAnchor::UpperCenter;
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 1;
    return grid;
}

// Makes a display-only gauge: the slider is not interactable and moves in whole steps, so with a
// maximum of 100 one step is one percent. The bar itself is left unplaced, and the caller has to
// anchor or stretch it.
Slider& addBar(GameObject& parent, const std::string& name, float maxValue, Color fill) {
    GameObject& bar = parent.addChild(name);
    addPicture(bar, pictures::roundedSquare(), Color{1, 1, 1, 0.18f}, false);
    auto& slider = bar.AddComponent<Slider>();
    slider.maxValue = maxValue;
    slider.wholeNumbers = true;
    slider.interactable = false;
    GameObject& fillObject = bar.addChild("Fill");
    stretch(fillObject);
    addPicture(fillObject, pictures::roundedSquare(), fill, false);
    slider.fillRect = fillObject;
    return slider;
}

// ---- main menu

void buildMainMenu(GameObject& root, Demarage& demarage, FlowPanels& out) {
    // The menu stays active after building, unlike the level blocks and the stage list. The week
    // button's stagePanel is not set here; buildFlowPanels fills it in afterwards from the stage
    // list.
    GameObject& menu = addPanel(root, "Menu1", kGround);
    menu.AddComponent<AudioSource>();
    out.menu = &menu;
    demarage.Menu1 = menu;

    GameObject& title = menu.addChild("Title");
    place(title, {0.5f, 1}, {0, -220}, {900, 220});
    addText(title, shape("سهم"), 160, kSand);

    GameObject& list = menu.addChild("Modes");
    place(list, {0.5f, 0.5f}, {0, 60}, {760, 1000});
    // One column on a phone; side by side in pairs in a landscape window.
    wideColumns(listGrid(list, {760, 150}, 36), 2);
    // Its rows start lower there, halfway between the title and the small controls.
    whenWide(list, [](RectTransform& t) {
        // Two 760-wide columns and the 36 between them make 1556. Six modes then fall into three
        // rows, 3 * 150 + 2 * 36 = 522 high, when the button for new grids is showing.
        t.sizeDelta = {2 * 760 + 36, 1000};
        t.anchoredPosition.y = -150;
    });
    auto addMode = [&](const std::string& name, const std::string& label) -> GameObject& {
        return addButton(list, name, label, {760, 150});
    };
    // The object name matters here: the opening animation below finds this button with
    // list.Find("Play_All") and dereferences the result without a check, so a rename has to be
    // made in both places.
    onTap(addMode("Play_All", "المراحل"), demarage, &Demarage::Play_All);

    GameObject& todayButton = addMode("Today", "شبكة اليوم");
    // The component that runs the mode sits on its own button, and the tap goes to it rather than
    // to Demarage. It gets the menu panel as well as Demarage; the week and random buttons follow
    // the same pattern.
    auto& today = todayButton.AddComponent<playToday>();
    today.demarage = Ref<Demarage>(demarage);
    today.menuPanel = menu;
    onTap(todayButton, today, &playToday::PlayToday);
    out.today = &today;

    GameObject& weekButton = addMode("Week", "شبكة الأسبوع");
    auto& week = weekButton.AddComponent<playWeak>();
    week.demarage = Ref<Demarage>(demarage);
    week.menuPanel = menu;
    onTap(weekButton, week, &playWeak::PlayWeak);
    out.week = &week;

    GameObject& randomButton = addMode("Random", "شبكة عشوائية");
    auto& random = randomButton.AddComponent<Play_Random>();
    random.demarage = Ref<Demarage>(demarage);
    random.menuPanel = menu;
    onTap(randomButton, random, &Play_Random::PlayRandom);
    out.random = &random;

    GameObject& online = addMode("PlayOnline", "اللعب على الإنترنت");
    onTap(online, demarage, &Demarage::PlayOnline);

    // New grids in the hosted catalogue: the button that installs them, its
    // text, its waiting bar and its badge; shown by the menu's controller.
    GameObject& loadNew = addMode("LoadNew", "");
    auto& loader = loadNew.AddComponent<LoadNew>();
    // This mode was added with an empty label, so addButton made no text. The loader needs a label
    // it can rewrite, hence this one, with bestFit because its length is not known here.
    Text& loadText = addLabel(loadNew, "Info", "", 40, Color::white());
    loadText.bestFit = true;
    loader.info = Ref<Text>(loadText);
    GameObject& loadBar = loadNew.addChild("Waiting");
    stretch(loadBar, {0.05f, 0.05f}, {0.95f, 0.18f});
    addPicture(loadBar, pictures::roundedSquare(), kGold, false);
    loadBar.AddComponent<Animator>().Play("pulse");
    loadBar.SetActive(false);
    loader.sliderObject = loadBar;
    onTap(loadNew, loader, &LoadNew::LoadJson);
    GameObject& badge = loadNew.addChild("Badge");
    place(badge, {0, 1}, {30, -30}, {70, 70});
    addPicture(badge, pictures::roundedSquare(), Color::rgba8(0xD6, 0x28, 0x28), false);
    auto& badgeAnimation = badge.AddComponent<Animator>();
    badgeAnimation.Play("pulse");
    auto& notification = badge.AddComponent<Notification>();
    notification.SigneText = Ref<Text>(addLabel(badge, "Count", "0", 40, Color::white()));
    notification.anim = Ref<Animator>(badgeAnimation);
    // Hidden after its children are wired. The list therefore opens with five modes, and
    // Menu_Controller holds this button in Load_Btn next to the online one.
    loadNew.SetActive(false);
    auto& menuButtons = menu.AddComponent<Menu_Controller>();
    menuButtons.Play_OnLine = online;
    menuButtons.Load_Btn = loadNew;

    // Warnings any component may show for three seconds.
    GameObject& warning = menu.addChild("Warning");
    inColumn(warning, {0.05f, 0.93f}, {0.95f, 0.99f});
    // The label starts empty and is handed to LogManager, which sits on the menu object itself
    // rather than on the label.
    menu.AddComponent<LogManager>()._warningText = Ref<Text>(addText(warning, "", 40, kGold));

    // The waiting strip shown while the week's grid is looked up.
    GameObject& waiting = menu.addChild("WeekWaiting");
    place(waiting, {0.5f, 0}, {0, 560}, {760, 90});
    auto& loading = waiting.AddComponent<FirstSliser>();
    loading.slider = Ref<Slider>(addBar(waiting, "Bar", 100, kGold));
    // addBar leaves its object unplaced, so the bar is anchored here to the lower 40 percent of
    // the strip, with the text starting at 45 percent. The zero sizeDelta makes the bar exactly as
    // large as its anchors span.
    waiting.Find("Bar")->transform.anchorMin = {0, 0};
    waiting.Find("Bar")->transform.anchorMax = {1, 0.4f};
    waiting.Find("Bar")->transform.sizeDelta = {0, 0};
    GameObject& info = waiting.addChild("Info");
    stretch(info, {0, 0.45f}, {1, 1});
    loading.LoadingInfo = Ref<Text>(addText(info, "", 36, kSand));
    waiting.SetActive(false);
    // The strip starts hidden and the week button's component gets the reference to it. This has
    // to come after the strip is built, which is why it stands apart from the other week fields.
    week.sliderObject = waiting;

    GameObject& small = menu.addChild("Links");
    // Above the banner ad, which covers the bottom of the screen.
    place(small, {0.5f, 0}, {0, 360}, {1000, 280});
    // Two rows on a phone, one row in a landscape window.
    wideColumns(row(small, {150, 120}, 16, 6), 7);
    // Seven buttons of 150 and six gaps of 16 need 1146. On a phone six columns take 980 of the
    // 1000 available and the seventh button wraps to a second line. Adding a button means changing
    // the count here and in wideColumns together.
    whenWide(small, [](RectTransform& t) { t.sizeDelta = {7 * 150 + 6 * 16, 280}; });
    GameObject& soundButton = addButton(small, "Sound", "", {150, 120});
    auto& sound = soundButton.AddComponent<SoundManager>();
    sound.On = flowpictures::soundOn();
    sound.Off = flowpictures::soundOff();
    // The button starts with the "on" picture. Both sound pictures are plain white, so the tint
    // set on the next line serves whichever of them is shown.
    soundButton.GetComponent<Image>()->sprite = sound.On;
    soundButton.GetComponent<Image>()->color = kSand;
    onTap(soundButton, sound, &SoundManager::SoundManagerr);
    onTap(addButton(small, "Rating", "قيّمنا", {150, 120}, kButton, 34), demarage, &Demarage::Rating);
    onTap(addButton(small, "More", "تطبيقات", {150, 120}, kButton, 34), demarage, &Demarage::More);
    onTap(addButton(small, "Privacy", "الخصوصية", {150, 120}, kButton, 30), demarage, &Demarage::privacy);
    onTap(addButton(small, "Youtube", "الشرح", {150, 120}, kButton, 34), demarage, &Demarage::Youtube);
    onTap(addButton(small, "Account", "الحساب", {150, 120}, kButton, 34), demarage, &Demarage::ToPersistent);
    // Quitting asks first: the button opens a yes-or-no panel.
    GameObject& quit = addButton(small, "Quit", "خروج", {150, 120}, kCard, 34);
    GameObject& confirm = menu.addChild("QuitConfirm");
    place(confirm, {0.5f, 0.5f}, {0, -615}, {460, 260});
    addPicture(confirm, pictures::roundedSquare(), kCard);
    GameObject& question = confirm.addChild("Question");
    place(question, {0.5f, 1}, {0, -70}, {420, 90});
    addText(question, shape("هل تريد الخروج من اللعبة؟"), 30, kSand).bestFit = true;
    // Drawn three times this size once the panel and the buttons have grown.
    GameObject& yes = addButton(confirm, "Yes", "نعم", {100, 50}, kButton, 24);
    place(yes, {0.5f, 0}, {90, 65}, {100, 50});
    GameObject& no = addButton(confirm, "No", "لا", {100, 50}, kLocked, 24);
    place(no, {0.5f, 0}, {-90, 65}, {100, 50});
    // The Back key presses "no", so leaving the question by keyboard counts as declining to quit.
    shortcut(no, KeyShortcut::Kind::Back);
    auto& quitting = menu.AddComponent<TweenGame>();
    quitting.yesOrNoPanel = confirm;
    quitting.yesBtn = yes;
    quitting.noBtn = no;
    quitting.quitBtn = quit;
    quitting.gameText = question;
    // As the component's own start leaves them, whenever it wakes.
    for (GameObject* o : {&confirm, &yes, &no, &quit, &question}) o->transform.localScale = {0, 0};
    onTap(quit, quitting, &TweenGame::QuitButton);
    onTap(yes, quitting, &TweenGame::YesButton);
    onTap(no, quitting, &TweenGame::NoButton);

    // The menu pops in when the scene opens: the list of modes behind, the
    // levels button, then the row of small controls (sound and the rest: this
    // menu's options). Only the opening is used: this menu's buttons open
    // panels of the game scene rather than load a scene, and the quit control
    // pops in with its own confirmation, whose yes leads to the title screen
    // ("Main Menu"), where play, the options page and quit are bound.
    // Its own object, woken only once its fields are wired.
    GameObject& openingObject = menu.addChild("TweenMainMenu");
    // Adding the component to an inactive object keeps it from starting before its four references
    // are set. SetActive(true) below must stay the last step.
    openingObject.SetActive(false);
    auto& opening = openingObject.AddComponent<TweenMainMenu>();
    // The same list serves as both the back panel and the play objects, while the levels button
    // inside it is also passed on its own as PlayButton.
    opening.BackPanel = list;
    opening.playObjects = list;
    opening.PlayButton = *list.Find("Play_All");
    opening.OptionsButton = small;
    openingObject.SetActive(true);
}

// ---- level blocks

void buildLevelBlocks(GameObject& root, Demarage& demarage, FlowPanels& out) {
    // The panel is hidden before its blocks are added, and the components on them are wired while
    // it is closed. The links from one block to the next are made in a second pass at the end.
    GameObject& panel = addPanel(root, "TypeChabakaPanael", kGround);
    panel.AddComponent<AudioSource>();
    panel.SetActive(false);
    out.blocks = &panel;
    demarage.TypeChabakaPanael = panel;

    GameObject& home = addButton(panel, "Home", "القائمة", {260, 110}, kCard, 40);
    place(home, {1, 1}, {-170, -90}, {260, 110});
    onTap(home, demarage, &Demarage::HomeBlocPanel);
    shortcut(home, KeyShortcut::Kind::Back);

    GameObject& list = panel.addChild("Blocks");
    place(list, {0.5f, 0.5f}, {0, -60}, {900, 1560});
    // One column on a phone, two in a landscape window.
    wideColumns(listGrid(list, {900, 196}, 24), 2);
    // Two columns of 900 and a gap of 24 need 1824; the list gets 1840, so both fit with 16 to
    // spare.
    whenWide(list, [](RectTransform& t) { t.sizeDelta = {2 * 900 + 40, 1560}; });
    std::vector<GameObject*> blocks;
    for (int k = 0; k < kLevelBlocks; ++k) {
        GameObject& block = list.addChild("Bloc" + std::to_string(k + 1));
        block.transform.sizeDelta = {900, 196};
        addPicture(block, pictures::roundedSquare(), kCard);
        auto& level = block.AddComponent<LevelSlider>();
        // Number counts from 0 while the object name and the title count from 1: the block with
        // Number 0 is "Bloc1" and reads as level 1.
        level.Number = k;
        level.opened = k == 0;  // the first level is open from the start
        level.demarage = Ref<Demarage>(demarage);
        onTap(block, level, &LevelSlider::OnClickLevel);

        GameObject& name = block.addChild("Title");
        // Everything inside a block is placed by fractions of its size: the title in the upper
        // right, the bar from 6 to 70 percent of the width below it, and the caption from 72
        // percent on, so the bar and its figure do not overlap.
        stretch(name, {0.35f, 0.5f}, {0.97f, 1});
        Text& nameText = addText(name, shape("المستوى " + std::to_string(k + 1)), 52, kSand);
        nameText.alignment = TextAnchor::MiddleRight;

        Slider& bar = addBar(block, "Slider", 100, kGold);
        stretch(bar.gameObject(), {0.06f, 0.18f}, {0.7f, 0.4f});
        level.slider = Ref<Slider>(bar);
        GameObject& caption = block.addChild("Conter");
        stretch(caption, {0.72f, 0.08f}, {0.97f, 0.5f});
        // The caption text comes from LevelSlider's own formatter with 0, so the starting text has
        // the same form as the one the component makes.
        level.Conter = Ref<Text>(addText(caption, LevelSlider::caption(0), 40, Color::white()));
        level.Conter->font = kDigitsFont;

        GameObject& locker = block.addChild("Locker");
        place(locker, {0.12f, 0.5f}, {0, 0}, {110, 110});
        addPicture(locker, flowpictures::lock(), kLocked, false);
        level.Locker = locker;
        out.levelBlocks.push_back(&level);
        blocks.push_back(&block);
    }
    // A block's successor does not exist yet while the block is being built, so the links wait for
    // this pass. Block 0 gets blocks[1] and its lock, and so on; the last block has no successor
    // and keeps its NextLevel and NextLocker as they were.
    for (int k = 0; k + 1 < kLevelBlocks; ++k) {
        out.levelBlocks[k]->NextLevel = *blocks[k + 1];
        out.levelBlocks[k]->NextLocker = out.levelBlocks[k + 1]->Locker;
    }
}

// ---- stage list

void buildStageList(GameObject& root, Demarage& demarage, FlowPanels& out) {
    // Builds one panel with a fixed set of kStageButtons buttons inside a vertical scroll view.
    // The buttons are numbered by position and are not tied here to any level.
    GameObject& panel = addPanel(root, "stagesPanel", kGround);
    panel.AddComponent<AudioSource>();
    panel.SetActive(false);
    out.stages = &panel;
    demarage.stagesPanel = panel;

    GameObject& back = addButton(panel, "Back", "المستويات", {300, 110}, kCard, 40);
    place(back, {1, 1}, {-190, -90}, {300, 110});
    onTap(back, demarage, &Demarage::Stages_To_Type);
    shortcut(back, KeyShortcut::Kind::Back);

    GameObject& view = panel.addChild("Scroll");
    inColumn(view, {0.03f, 0.02f}, {0.97f, 0.9f});
    // Nine stages a row in a landscape window: a canvas is at least 1920 wide there.
    constexpr int kWideStageColumns = 9;
    // Nine cells with their gaps and the padding: 9 * 198 + 20 = 1802. That counts one gap more
    // than the eight between nine cells, which leaves 18 to spare, and stays under the 1920 of the
    // narrowest landscape canvas.
    whenWide(view, [](RectTransform& t) { t.sizeDelta.x = kWideStageColumns * (180 + 18) + 2 * 10; });
    auto& scroll = view.AddComponent<ScrollRect>();
    scroll.horizontal = false;
    GameObject& content = view.addChild("Content");
    // The content is as wide as the view and hangs from its top edge. With the pivot there too,
    // extra height grows downward and the first row of stages keeps its place.
    content.transform.anchorMin = {0, 1};
    content.transform.anchorMax = {1, 1};
    content.transform.pivot = {0.5f, 1};
    content.transform.sizeDelta = {0, 0};
    // On a phone five cells, four gaps and the padding take 5 * 180 + 4 * 18 + 20 = 992.
    GridLayoutGroup& stageGrid = row(content, {180, 200}, 18, 5);
    stageGrid.padding = {10, 10, 10, 10};
    wideColumns(stageGrid, kWideStageColumns);
    content.AddComponent<ContentSizeFitter>();
    scroll.content = content;

    auto& scroller = panel.AddComponent<ScrollMover>();
    scroller.scrollRect = Ref<ScrollRect>(scroll);
    scroller.contentPanel = content;
    out.scroller = &scroller;

    for (int i = 0; i < kStageButtons; ++i) {
        GameObject& button = content.addChild("Stage " + std::to_string(i));
        button.transform.sizeDelta = {180, 200};
        addPicture(button, flowpictures::stageOff(), kButton);
        button.AddComponent<Animator>().state = "pulse";
        // The pulse is chosen but the animator is switched off, so the button stays still until
        // something enables it.
        button.GetComponent<Animator>()->setEnabled(false);
        auto& stage = button.AddComponent<StageManager>();
        // The two numbers differ by one on purpose of their use: button 0 has ChabakaN 0 and
        // target 1. The label drawn below shows i itself, so the first button reads 0.
        stage.target = i + 1;
        stage.ChabakaN = i;
        stage.demarage = Ref<Demarage>(demarage);
        stage.StagePanel = panel;
        stage.clip1 = sounds::win();
        stage.clip3 = sounds::correct();
        onTap(button, stage, &StageManager::indexlevelValue);

        GameObject& number = button.addChild("Number");
        stretch(number, {0, 0.45f}, {1, 1});
        addText(number, std::to_string(i), 56, Color::white());

        GameObject& points = button.addChild("Points");
        stretch(points, {0, 0.22f}, {1, 0.45f});
        stage.pointsParent = points;
        stage.points = Ref<Text>(addText(points, StageManager::scoreText(0), 34, kSand));
        stage.points->font = kDigitsFont;

        // Pointers to the three star fields let the loop fill each of them in turn; the order of
        // this array decides which field gets which star.
        ObjectRef* stars[] = {&stage.Start1, &stage.Start2, &stage.Start3};
        for (int s = 0; s < 3; ++s) {
            GameObject& star = button.addChild("Star" + std::to_string(s + 1));
            // The offsets come out as -50, 0 and 50. With stars 46 wide that leaves 4 between
            // neighbours, the first star standing on the left.
            place(star, {0.5f, 0}, {float(50 * (s - 1)), 26}, {46, 46});
            addPicture(star, pictures::star(), kGold, false);
            star.SetActive(false);
            *stars[s] = star;
        }

        GameObject& locker = button.addChild("Locker");
        place(locker, {0.5f, 0.5f}, {0, -30}, {80, 80});
        addPicture(locker, flowpictures::lock(), kLocked, false);
        stage.Locker = locker;

        // The same button goes into three lists in the same pass, so index i means the same stage
        // in FlowPanels, in Demarage's sliders and in the scroller. Adding to one list without the
        // others would shift them against each other.
        out.stageButtons.push_back(&stage);
        demarage.sliders.emplace_back(button);
        scroller.stageManagers.emplace_back(stage);
    }
    // Linked afterwards for the same reason as the level blocks: the next button has to exist
    // first. The last stage keeps an empty NextLevels.
    for (int i = 0; i + 1 < kStageButtons; ++i) out.stageButtons[i]->NextLevels = out.stageButtons[i + 1]->gameObject();
}

// ---- the board's menu, settings and hint controls

// The frame that marks a choice button as the current one (ChoiceMarks shows it).
void addChoiceMark(GameObject& button) {
    GameObject& mark = button.addChild("Mark");
    stretch(mark);
    // On a stretched object sizeDelta is added to the parent's size, so the frame is 16 larger
    // than the button and stands out 8 on each side.
    mark.transform.sizeDelta = {16, 16};
    addPicture(mark, pictures::roundedFrame(), kGold, false);
    mark.SetActive(false);
}

// Makes one button per font, letter colour, theme and swatch. The number stored on a button is the
// entry's position in Demarage's list, and the swatch colour is copied now, so the lists must have
// their final content before this runs.
void buildChoices(GameObject& panel, Demarage& demarage) {
    panel.AddComponent<ChoiceMarks>().demarage = Ref<Demarage>(demarage);
    GameObject& list = panel.addChild("Choices");
    // Clear of the banner ad at the bottom of the screen.
    inColumn(list, {0.05f, 0.1f}, {0.95f, 0.9f});
    column(list, 12);
    // Adds a heading and a row under it and returns the row for the caller to fill. The preferred
    // heights tell the column how tall the two are; 120 holds one line of cells 110 high.
    auto section = [&](const std::string& name, const std::string& title, int columns) -> GameObject& {
        GameObject& heading = list.addChild(name + " title");
        heading.transform.sizeDelta = {0, 56};
        heading.AddComponent<LayoutElement>().preferredHeight = 56;
        addText(heading, shape(title), 40, kSand).alignment = TextAnchor::MiddleRight;
        GameObject& rowObject = list.addChild(name);
        rowObject.transform.sizeDelta = {0, 120};
        rowObject.AddComponent<LayoutElement>().preferredHeight = 120;
        row(rowObject, {140, 110}, 14, columns);
        return rowObject;
    };

    GameObject& fonts = section("Fonts", "الخط", 6);
    for (size_t i = 0; i < demarage.MyFonts.size(); ++i) {
        // The label is left empty because the sample has to be drawn in the font it offers, which
        // addButton cannot set.
        GameObject& b = addButton(fonts, "Font " + std::to_string(i), "", {140, 110}, Color::white());
        Text& sample = addLabel(b, "Text", shape("أبج"), 48, Color::black());
        sample.font = demarage.MyFonts[i];
        auto& choice = b.AddComponent<FontScripte>();
        choice.number = int32_t(i);
        onTap(b, choice, &FontScripte::ShowFont);
        addChoiceMark(b);
    }

    GameObject& letters = section("Letters", "لون الحروف", 6);
    for (size_t i = 0; i < demarage.MyFontsColors.size(); ++i) {
        GameObject& b = addButton(letters, "Letter colour " + std::to_string(i), "", {140, 110}, Color::white());
        // The letter itself carries the colour on a white button, so the choice is seen as it
        // would look in text.
        addLabel(b, "Text", shape("ب"), 64, demarage.MyFontsColors[i]);
        auto& choice = b.AddComponent<ColorsFontManager>();
        choice.ColorNumber = int32_t(i);
        onTap(b, choice, &ColorsFontManager::ShowColor);
        addChoiceMark(b);
    }

    // Themes: question cells, background and arrows picked to go together.
    struct Theme {
        const char* name;
        int question, background, arrows;
    };
    GameObject& themes = section("Themes", "الألوان", 6);
    for (const Theme& t : {Theme{"ليل", 1, 3, 3}, Theme{"غابة", 4, 3, 1}, Theme{"بنفسج", 2, 3, 4},
                           Theme{"رمل", 0, 3, 2}, Theme{"خمر", 5, 3, 0}}) {
        // A theme names palette positions, and a palette from the settings may be shorter than the
        // built-in one. With just four cell colours, the themes that use question colour 4 or 5
        // are left out, and with four arrow colours so is the one that uses arrow 4. Without this
        // check the lookup below would read past the end.
        if (size_t(std::max({t.question, t.background})) >= demarage.MyChabakaColors.size() ||
            size_t(t.arrows) >= demarage.MyFlecheColors.size())
            continue;
        GameObject& b = addButton(themes, std::string("Theme ") + t.name, t.name, {140, 110},
                                  demarage.MyChabakaColors[t.question], 36);
        auto& choice = b.AddComponent<ThemeManager>();
        choice.careauColorN = t.question;
        choice.bjColorN = t.background;
        choice.flecheolorN = t.arrows;
        choice.demarage = Ref<Demarage>(demarage);
        onTap(b, choice, &ThemeManager::setupTheme);
        addChoiceMark(b);
    }

    struct Single {
        const char* name;
        const char* title;
        ColorsChabakaManager::Coloration coloration;
    };
    for (const Single& s : {Single{"Question colours", "لون الأسئلة", ColorsChabakaManager::Coloration::Question},
                            Single{"Background colours", "لون الخلفية", ColorsChabakaManager::Coloration::Background},
                            Single{"Arrow colours", "لون الأسهم", ColorsChabakaManager::Coloration::Fleches}}) {
        // Questions and backgrounds share one palette, arrows have their own. Both branches name
        // an existing vector of the same type, so this refers to Demarage's list and does not copy
        // it.
        const auto& palette = s.coloration == ColorsChabakaManager::Coloration::Fleches ? demarage.MyFlecheColors
                                                                                           : demarage.MyChabakaColors;
        GameObject& swatches = section(s.name, s.title, 6);
        for (size_t i = 0; i < palette.size(); ++i) {
            GameObject& b = addButton(swatches, std::string(s.name) + " " + std::to_string(i), "", {140, 110}, palette[i]);
            auto& choice = b.AddComponent<ColorsChabakaManager>();
            choice.coloration = s.coloration;
            // The stored number has to be read together with the coloration: position 3 means one
            // colour for a background and another palette's entry for the arrows.
            choice.numberColor = int32_t(i);
            onTap(b, choice, &ColorsChabakaManager::ShowColor);
            addChoiceMark(b);
        }
    }
}

// Reporting a wrong question: the settings panel's entry, the notice that
// asks for the question, and the form that sends the report.
void buildErrorReport(GameObject& root, GameObject& settingsPanel, Demarage& demarage) {
    // The notice and the form are children of the root, added after the settings panel, so they
    // lie over it and can be shown without it. The notice starts hidden, and the settings' entry
    // button opens it.
    GameObject& notice = root.addChild("ErrorNotice");
    inColumn(notice, {0.1f, 0.78f}, {0.9f, 0.85f});
    // A landscape window of 4:3 or wider has room for it beside the settings'
    // column rather than over their first rows: in the margin on the board's
    // side, at least as wide as its text.
    constexpr float kMargin = 40, kNoticeText = 600;
    whenWide(
        notice,
        [](RectTransform& t) {
            // The anchors now run from the window's middle to its right edge, so the offsets below
            // count from those two lines: the left side starts 40 beyond the phone column, the
            // right side ends 40 before the window's edge. In the narrowest window that qualifies,
            // each margin beside the column is 680 wide, which leaves 680 - 80 = 600, just the
            // text's width.
            t.anchorMin.x = 0.5f;
            t.anchorMax.x = 1;
            const float left = scenekit::kPhoneWidth / 2 + kMargin, right = -kMargin;
            t.sizeDelta.x = right - left;
            t.anchoredPosition.x = (left + right) / 2;
        },
        scenekit::kPhoneWidth + 2 * (kNoticeText + 2 * kMargin));
    addPicture(notice, pictures::roundedSquare(), kGold, false);
    addLabel(notice, "Text", shape("اضغط على السؤال الذي فيه خطأ"), 42, kGround);
    notice.SetActive(false);
    notice.AddComponent<Send_Error>().Setting_panel = settingsPanel;

    GameObject& entry = addButton(settingsPanel, "ReportError", "الإبلاغ عن خطأ", {300, 110}, kCard, 36);
    // Sits at the height of the panel's close button. That one spans -150 to 150 and this one -490
    // to -190, so there is a gap of 40 between them.
    place(entry, {0.5f, 0}, {-340, 260}, {300, 110});
    // A lambda is used instead of onTap because showing an object takes an argument and belongs to
    // the object, not to a component. The reference is checked at each tap, since the notice may
    // have been destroyed by then.
    entry.GetComponent<Button>()->onClick.AddListener([noticeRef = ObjectRef(notice)] {
        if (GameObject* n = noticeRef.get()) n->SetActive(true);
    });

    GameObject& form = addPanel(root, "Error_Sender_Panel", Color{0, 0, 0, 0.9f});
    form.SetActive(false);
    demarage.Error_Sender_Panel = form;
    GameObject& card = form.addChild("Card");
    place(card, {0.5f, 0.5f}, {0, 200}, {980, 900});
    addPicture(card, pictures::roundedSquare(), kCard);
    GameObject& title = card.addChild("Title");
    stretch(title, {0.05f, 0.86f}, {0.95f, 0.97f});
    addText(title, shape("الإبلاغ عن خطأ"), 56, kSand);
    // Each row of the table carries the address of the Demarage field that will hold its value
    // label, so one loop can build the three boxes and fill three different fields. The positions
    // run from 300 down to -300, which puts the level at the right, where Arabic reading starts.
    struct Number {
        const char* name;
        const char* label;
        float x;
        Ref<Text>* field;
    };
    for (const Number& n : {Number{"Level", "المستوى", 300, &demarage.Level_NumberText},
                            Number{"Grid", "الشبكة", 0, &demarage.Chabaka_NumberText},
                            Number{"Question", "السؤال", -300, &demarage.Question_NumberText}}) {
        GameObject& box = card.addChild(n.name);
        place(box, {0.5f, 1}, {n.x, -200}, {260, 120});
        GameObject& label = box.addChild("Label");
        stretch(label, {0, 0.5f}, {1, 1});
        addText(label, shape(n.label), 34, kSand);
        GameObject& value = box.addChild("Value");
        stretch(value, {0, 0}, {1, 0.5f});
        *n.field = Ref<Text>(addText(value, "", 40, Color::white()));
    }
    GameObject& question = card.addChild("QuestionText");
    place(question, {0.5f, 1}, {0, -330}, {900, 110});
    Text& questionText = addText(question, "", 40, Color::white());
    questionText.bestFit = true;
    questionText.maxLines = 2;
    demarage.Question_Text = Ref<Text>(questionText);

    GameObject& fieldObject = card.addChild("inputField_Eroor");
    place(fieldObject, {0.5f, 0.5f}, {0, -60}, {900, 200});
    addPicture(fieldObject, pictures::roundedSquare(), Color::white());
    // The typed text and the placeholder are two labels stretched over the same area, both aligned
    // right. The field gets a reference to each.
    auto& field = fieldObject.AddComponent<InputField>();
    field.characterLimit = 500;
    GameObject& typed = fieldObject.addChild("Text");
    stretch(typed, {0.03f, 0}, {0.97f, 1});
    Text& typedText = addText(typed, "", 38, Color::black());
    typedText.alignment = TextAnchor::MiddleRight;
    field.textComponent = Ref<Text>(typedText);
    GameObject& hint = fieldObject.addChild("Placeholder");
    stretch(hint, {0.03f, 0}, {0.97f, 1});
    Text& hintText = addText(hint, shape("ما الخطأ؟"), 38, Color::grey());
    hintText.alignment = TextAnchor::MiddleRight;
    field.placeholder = Ref<Text>(hintText);
    demarage.inputField_Eroor = Ref<InputField>(field);

    GameObject& send = addButton(card, "Send", "إرسال", {300, 110}, kButton, 44);
    place(send, {0.5f, 0}, {170, 90}, {300, 110});
    onTap(send, demarage, &Demarage::Upload_Error);
    // Enter-style submission presses "send" and Back presses "close", so the form can be finished
    // from the keyboard without reaching for either button.
    shortcut(send, KeyShortcut::Kind::Submit);
    GameObject& close = addButton(card, "Close", "إغلاق", {300, 110}, kLocked, 44);
    place(close, {0.5f, 0}, {-170, 90}, {300, 110});
    // Closing just hides the form; this listener does not clear what has been typed.
    close.GetComponent<Button>()->onClick.AddListener([formRef = ObjectRef(form)] {
        if (GameObject* f = formRef.get()) f->SetActive(false);
    });
    shortcut(close, KeyShortcut::Kind::Back);
}

// How to play, and the keys of a desktop keyboard; open until closed.
GameObject& buildHowToPanel(GameObject& root) {
    // Built hidden and returned to the caller, which connects it to the button that opens it. It
    // hangs from the root rather than from the menu bar, so it can cover the whole window.
    GameObject& panel = addPanel(root, "HowToPanel", kVeil);
    panel.SetActive(false);
    GameObject& card = panel.addChild("Card");
    place(card, {0.5f, 0.5f}, {0, 0}, {980, 1240});
    addPicture(card, pictures::roundedSquare(), kCard);
    GameObject& title = card.addChild("Title");
    stretch(title, {0.05f, 0.86f}, {0.95f, 0.97f});
    addText(title, shape("كيف تلعب؟"), 64, kSand);
    static const char* const kLines[] = {
        "اضغط على سؤال، ثم اكتب جوابه حرفا حرفا",
        "اضغط على خانة فارغة لتكتب فيها حرفا واحدا",
        "الحرف الصحيح يبقى، والخاطئ يختفي",
        "لوحة مفاتيح الحاسوب:",
        "السؤال التالي: Tab أو السهم الأيسر أو الأسفل",
        "السؤال السابق: Shift+Tab أو السهم الأيمن أو الأعلى",
        "الحروف: مفاتيح الحروف (العربية أو اللاتينية)",
        "المسح: Backspace أو Delete",
        "إنهاء الكتابة: Enter أو Escape",
        "رجوع: Escape",
        "التكبير: + و - أو عجلة الفأرة",
    };
    GameObject& lines = card.addChild("Lines");
    stretch(lines, {0.05f, 0.16f}, {0.95f, 0.85f});
    column(lines, 8);
    for (const char* line : kLines) {
        GameObject& row = lines.addChild("Line");
        row.transform.sizeDelta = {880, 72};
        // Each line is shaped on its own and shrinks to fit if it is too long, so one long line
        // does not change the size of the others.
        Text& text = addText(row, shape(line), 40, kSand);
        text.alignment = TextAnchor::MiddleRight;
        text.bestFit = true;
    }
    GameObject& close = addButton(card, "Close", "إغلاق", {300, 110}, kButton, 44);
    place(close, {0.5f, 0}, {0, 100}, {300, 110});
    close.GetComponent<Button>()->onClick.AddListener([panelRef = ObjectRef(panel)] {
        if (GameObject* p = panelRef.get()) p->SetActive(false);
    });
    shortcut(close, KeyShortcut::Kind::Back);
    return panel;
}

// Adds the scroll view, zoom, menu bar, hint and settings to an existing board. The panel, the
// board and the "BoardArea" child are dereferenced without a check and must exist; the winner may
// be null. Demarage's preview and keyboard panels must already be set, because they are copied
// into WideBoard here. The function also fills Home_MenuSetting_Horline, which buildRatingPanel
// reads.
void buildBoardControls(GameObject& root, Demarage& demarage, const BoardPart& board, FlowPanels& out) {
    GameObject& boardPanel = *board.panel;
    boardPanel.AddComponent<AudioSource>();
    InstintiateCareaux& builder = *board.board;

    // The board's scroll view and opener.
    GameObject& area = *boardPanel.Find("BoardArea");
    // Below the menu bar, which would otherwise catch the taps of the top row.
    area.transform.anchorMax.y = 0.945f;
    auto& scroll = area.AddComponent<ScrollRect>();
    // Arabic grids start at the upper-right corner: show that one first.
    scroll.normalizedPosition = {1, 1};
    area.AddComponent<RectMask>();
    // The opener is the meeting point of this part: it gets the board builder and Demarage here,
    // the zoom, the scale reference and the menu bar further down, and Demarage keeps a reference
    // back to it.
    auto& opener = area.AddComponent<RdmPref>();
    opener.ChabakaPanel = builder.gameObject();
    opener.instintiateCareaux = Ref<InstintiateCareaux>(builder);
    opener.demarage = Ref<Demarage>(demarage);
    out.opener = &opener;
    demarage.rdmPref = Ref<RdmPref>(opener);

    // The zoom's reference: the smallest board is 1.04 / 1.5, the first 1.04 / 1.3.
    GameObject& reference = boardPanel.addChild("ZoomReference");
    // This object is a mere carrier for a scale: it has no picture and is inactive. The opener and
    // the zoom both refer to it, so changing its scale moves the limits of both, 1.04 / 1.5 being
    // about 0.69 and 1.04 / 1.3 being 0.8.
    reference.transform.localScale = {1.04f, 1.04f};
    reference.SetActive(false);
    auto& zoom = builder.gameObject().AddComponent<PanZoom>();
    // The zoom starts switched off and is handed to the opener, the builder and the wide layout,
    // which share this one component.
    zoom.setEnabled(false);
    zoom.ParentLocalScale = reference;
    opener.panZoom = Ref<PanZoom>(zoom);
    opener.ParentLocalScale = reference;
    builder.zoom = Ref<Component>(Ref<PanZoom>(zoom));
    out.zoom = &zoom;
    auto& wide = boardPanel.AddComponent<WideBoard>();
    wide.area = area;
    wide.preview = demarage.TashihPanel;
    wide.keyboard = demarage.panelClavier;
    wide.zoom = Ref<PanZoom>(zoom);

    // The menu bar over the board.
    GameObject& bar = boardPanel.addChild("SettingMenu");
    // The bar takes the top 5 percent, while the board area ends at 94.5 percent. The two numbers
    // belong together: a taller bar needs a lower area.
    stretch(bar, {0, 0.95f}, {1, 1});
    addPicture(bar, pictures::roundedSquare(), kCard);
    // There is room for five controls in one line, and four are added below: home, settings,
    // how-to and the hint holder.
    row(bar, {200, 80}, 16, 5);
    opener.Setting = bar;
    demarage.SettingMenu = bar;
    out.boardMenu = &bar;

    GameObject& home = addButton(bar, "Home", "رجوع", {200, 80}, kButton, 36);
    shortcut(home, KeyShortcut::Kind::Back);
    // The same button is passed on to several owners: Demarage here, NextGrid below when there is
    // a celebration, and the rating panel later through this very field.
    demarage.Home_MenuSetting_Horline = Ref<Button>(home.GetComponent<Button>());
    // The celebration covers the board: its "next" closes it, leaves the
    // solved grid as the home button would now, and once the stage list has
    // counted the score up and opened the next stage, opens that stage's grid.
    if (board.winner)
        if (GameObject* next = board.winner->Next_Button.get()) {
            auto& onward = root.AddComponent<NextGrid>();  // on the root: it outlives the panels it waits on
            onward.demarage = Ref<Demarage>(demarage);
            onward.homeButton = Ref<Button>(*home.GetComponent<Button>());
            onward.celebration = board.winner->gameObject();
            onTap(*next, onward, &NextGrid::Next);
        }

    GameObject& settingsButton = addButton(bar, "Settings", "المظهر", {200, 80}, kButton, 36);
    onTap(settingsButton, demarage, &Demarage::View_Hide_SettingPanel);

    GameObject& howTo = addButton(bar, "HelpOu", "كيف؟", {200, 80}, kButton, 36);
    auto& barTheme = bar.AddComponent<ToolbarTheme>();
    barTheme.demarage = Ref<Demarage>(demarage);
    // The three plain buttons are listed for the toolbar theme. The hint button is not among them
    // and keeps the gold it is given below.
    for (GameObject* button : {&home, &settingsButton, &howTo})
        barTheme.buttons.emplace_back(button->GetComponent<Image>());
    GameObject& help = buildHowToPanel(root);
    howTo.GetComponent<Button>()->onClick.AddListener([helpRef = ObjectRef(help)] {
        if (GameObject* h = helpRef.get()) h->SetActive(true);
    });

    // The hint button sits in a holder of its own: the holder's check hides the button.
    GameObject& hintHolder = bar.addChild("Hint");
    hintHolder.transform.sizeDelta = {200, 80};
    auto& hint = hintHolder.AddComponent<AideManager>();
    GameObject& hintButton = addButton(hintHolder, "Aide", "مساعدة", {200, 80}, kGold, 36);
    // The bar's grid sizes the holder, not the button, so the button is stretched to follow it.
    stretch(hintButton);
    // The hint component lives on the holder and refers to the button as a child. Were it on the
    // button, hiding the button would also make the component's own object inactive.
    hint.Aide = hintButton;
    hint.Sd = pictures::roundedSquare();
    hint.NoInternet = pictures::hatch();
    GameObject& mark = hintButton.addChild("ChildAide");
    place(mark, {1, 1}, {-10, -10}, {34, 34});
    addPicture(mark, pictures::star(), Color::white(), false);
    hint.ChildAide = mark;
    onTap(hintButton, hint, &AideManager::RequestAide);
    out.hint = &hint;

    // "Pick the question to reveal": shown by the hint, closed by the ad or after 3 s.
    GameObject& pick = boardPanel.addChild("AideOuPanel");
    inColumn(pick, {0.1f, 0.86f}, {0.9f, 0.94f});
    addPicture(pick, pictures::roundedSquare(), kGold, false);
    addLabel(pick, "Text", shape("اختر السؤال الذي تريد كشف جوابه"), 42, kGround);
    pick.SetActive(false);
    // Demarage, the board builder and the hint all get the same notice, so whichever of them opens
    // or closes it acts on one object.
    demarage.AideOuPanel = pick;
    builder.AideOuPanel = pick;
    hint.AideOuPanel = pick;
    out.hintPanel = &pick;

    // The banner telling which question to tap; a tap on it closes it.
    GameObject& banner = boardPanel.addChild("InfoToClickQuestion");
    inColumn(banner, {0.1f, 0.78f}, {0.9f, 0.85f});
    addPicture(banner, pictures::roundedSquare(), kCard);
    // This text is already written in joined letter forms and in the order it is drawn, so unlike
    // the other labels it does not go through shape, which would be a second conversion.
    demarage.InfoToClickQuestionText = Ref<Text>(addLabel(banner, "Text", "ﻪﻨﻋ ﺔﺑﺎﺟﻻﺍ ﺩﺍﺮﻤﻟﺍ", 42, kSand));
    // The banner is a plain picture without a Button; onTap adds one, which makes the whole banner
    // tappable.
    onTap(banner, demarage, &Demarage::closeAideOu);
    banner.SetActive(false);
    demarage.InfoToClickQuestion = banner;
    out.banner = &banner;

    // Appearance choices over the board, and the filling tools of test builds.
    // Nearly opaque: the board's own menu bar would otherwise show through
    // beside the panel's buttons. Its veil spans the window; its choices keep
    // the phone's column.
    GameObject& settingsPanel = addPanel(root, "Setting_Panel", Color{0, 0, 0, 0.9f});
    settingsPanel.SetActive(false);
    demarage.Setting_Panel = settingsPanel;
    out.settings = &settingsPanel;
    GameObject& close = addButton(settingsPanel, "Close", "إغلاق", {240, 100}, kCard, 40);
    place(close, {0.5f, 0}, {0, 260}, {300, 110});
    // The same action is bound to the bar's settings button, which opens the panel, so one method
    // serves for showing and hiding.
    onTap(close, demarage, &Demarage::View_Hide_SettingPanel);
    shortcut(close, KeyShortcut::Kind::Back);
    // The choices go inside the settings panel, whereas the report's notice and form go on the
    // root after it. Swapping this with the creation of the panel would change what covers what.
    buildChoices(settingsPanel, demarage);
    buildErrorReport(root, settingsPanel, demarage);
    // The filling tools are created only when the "test" setting is true; it counts as false when
    // absent, and then the objects do not exist at all.
    if (settings().getBool("test", false)) {
        GameObject& tools = settingsPanel.addChild("Tools");
        // The anchor is the middle of the top edge. The row is 2 * 310 + 20 = 640 wide, and
        // centred 340 from the phone column's left side it starts 20 inside it.
        place(tools, {0.5f, 1}, {340 - scenekit::kPhoneWidth / 2, -80}, {640, 100});
        row(tools, {310, 100}, 20, 2);
        onTap(addButton(tools, "FillAllNow", "املأ الشبكة", {310, 100}, kCard, 36), demarage, &Demarage::FillAllNow);
        onTap(addButton(tools, "AutomaticFill", "املأ المستوى", {310, 100}, kCard, 36), demarage,
              &Demarage::AutomaticFill);
    }
}

void buildRatingPanel(GameObject& root, Demarage& demarage, FlowPanels& out) {
    GameObject& panel = addPanel(root, "Rating_Panel", kVeil);
    auto& rating = panel.AddComponent<Rating_Manager>();
    rating.demarage = Ref<Demarage>(demarage);
    // This copies the reference as it is now, so buildBoardControls must have run before;
    // otherwise the rating panel would hold whatever the field contained earlier.
    rating.Home_settingMenu_Horline = demarage.Home_MenuSetting_Horline;
    GameObject& card = panel.addChild("Card");
    place(card, {0.5f, 0.5f}, {0, 0}, {900, 600});
    addPicture(card, pictures::roundedSquare(), kCard);
    GameObject& question = card.addChild("Question");
    stretch(question, {0.05f, 0.55f}, {0.95f, 0.95f});
    addText(question, shape("هل أعجبتك اللعبة؟"), 56, kSand);
    GameObject& rate = addButton(card, "RateButton", "قيّم اللعبة", {360, 130}, kButton, 44);
    place(rate, {0.5f, 0}, {190, 150}, {360, 130});
    onTap(rate, rating, &Rating_Manager::Rate);
    GameObject& later = addButton(card, "LaterButton", "لاحقاً", {360, 130}, kLocked, 44);
    place(later, {0.5f, 0}, {-190, 150}, {360, 130});
    onTap(later, rating, &Rating_Manager::Later);
    shortcut(later, KeyShortcut::Kind::Back);
    // Hidden once the card is complete. The Back key presses "later", so dismissing the question
    // does not count as agreeing to rate.
    panel.SetActive(false);
    demarage.Rating_Panel = panel;
    out.rating = &panel;
}

// Accepts six or eight hex digits with or without one leading '#': "#FF8800" and "FF8800" pass,
// "FF88" and "##FF8800" do not. It looks at the form and converts nothing.
bool isHexColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return false;
    // isxdigit is undefined for negative values, which a plain char can have for bytes outside
    // ASCII, hence the cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A palette from the settings replaces the scene's own only when every entry is
// a colour and there are enough of them for every index a choice can store.
void paletteFromSettings(std::vector<Color>& palette, const char* key, size_t fewest) {
    // A missing key is normal and passes silently, while a key that is present but unusable leads
    // to the warning below.
    if (!settings().has(key)) return;
    const std::vector<std::string> entries = settings().getStringList(key);
    std::vector<Color> colours;
    for (const std::string& entry : entries) {
        // Stopping at the first bad entry leaves fewer colours than entries, which the size check
        // below takes as failure: five entries with a bad third give 2 against 5. An empty list
        // has equal sizes but falls short of the minimum.
        if (!isHexColour(entry)) break;
        colours.push_back(Color::fromHex(entry));
    }
    if (colours.size() != entries.size() || colours.size() < fewest) {
        Log::warning(std::string("The setting ") + key + " needs at least " + std::to_string(fewest) +
                     " colours written #RRGGBB; the built-in palette stays");
        return;
    }
    // The palette is replaced as a whole and only at this point, so a rejected setting leaves it
    // untouched rather than half changed.
    palette = std::move(colours);
}

}  // namespace

// Replaces palettes, fonts and highlight colours from the settings, then sets the current
// appearance from the result. It has to run before the panels are built, because their choice
// buttons are made from these lists.
void applyAppearanceSettings(Demarage& demarage) {
    // The first start picks question colour 1 and background and arrows 3.
    paletteFromSettings(demarage.MyChabakaColors, "appearance.cellColours", 4);
    paletteFromSettings(demarage.MyFlecheColors, "appearance.arrowColours", 4);
    // One entry is enough here: the lookup below needs a list that is not empty, so that position
    // 0 exists.
    paletteFromSettings(demarage.MyFontsColors, "appearance.letterColours", 1);
    const std::vector<std::string> fonts = settings().getStringList("appearance.fonts");
    // Any list that is not empty replaces the fonts; the names themselves are not checked here.
    if (!fonts.empty()) demarage.MyFonts = fonts;
    for (auto [key, colour] : {std::pair{"appearance.highlightPink", &demarage.SelecterColorPinck},
                               std::pair{"appearance.highlightGreen", &demarage.SelecterColorGreen}}) {
        // A highlight colour that is absent or badly written leaves the built-in one in place
        // without a warning, unlike a palette.
        const std::string hex = settings().getString(key);
        if (isHexColour(hex)) *colour = Color::fromHex(hex);
    }
    // The entries in force until the restore at scene start, from the palettes now in place.
    const auto at = [](const auto& list, int32_t index) { return list[std::min(size_t(std::max(index, 0)), list.size() - 1)]; };
    // The lookup pulls the index into the list: -1 becomes 0, and 9 in a list of six becomes 5, so
    // a number kept from a longer palette still gives a colour. It needs a list with at least one
    // entry, since size() - 1 would wrap around on an empty one.
    demarage.CurrentFonts = at(demarage.MyFonts, demarage.CurrentFontNumber);
    demarage.CurrentFontReponceColor = at(demarage.MyFontsColors, demarage.CurrentFontColorNumber);
    demarage.CurrentQuestionColor = at(demarage.MyChabakaColors, demarage.CurrentQuestionColorNumber);
    demarage.CurrentBackgroundColor = at(demarage.MyChabakaColors, demarage.CurrentBackgroundColorNumber);
    demarage.CurrentFlechesColor = at(demarage.MyFlecheColors, demarage.CurrentFlecheColorNumber);
}

FlowPanels buildFlowPanels(GameObject& root, Demarage& demarage, const BoardPart& board) {
    FlowPanels out;
    // Asking for "StageOn" is enough, as both badges are registered together. The check keeps a
    // second build of the scene in the same engine from registering them again.
    if (!root.engine().resources.has("StageOn")) flowpictures::registerStagePictures(root.engine());
    // The board part came first; the menus are drawn over it, the main menu on show.
    board.panel->SetActive(false);
    // Panels added later to the root lie over earlier ones, so the main menu comes after the stage
    // list and the level blocks, and the rating panel comes last of the panels built here. Moving
    // a call changes what covers what as well as which fields are ready.
    buildStageList(root, demarage, out);
    buildLevelBlocks(root, demarage, out);
    buildMainMenu(root, demarage, out);
    // This link joins two builders' results, so it waits until both have run; out.stages and
    // out.week are null before that.
    out.week->stagePanel = *out.stages;
    buildBoardControls(root, demarage, board, out);
    buildRatingPanel(root, demarage, out);
    return out;
}

Demarage& buildGameScene(Engine& engine) {
    // The ad manager is made only if this engine has none yet, so building the scene again does
    // not add a second one.
    if (!AdManager::instance(engine)) engine.create("AdManager").AddComponent<AdManager>();
    Demarage& demarage = buildBoardScene(engine);
    // Placed between the board scene, which supplies the Demarage to change, and the panels, which
    // copy its palettes into their buttons.
    applyAppearanceSettings(demarage);
    GameObject& root = demarage.gameObject();
    BoardPart board;
    // The board's parts are collected from Demarage's references. Just the winner is allowed to be
    // missing here; the panel and the board are used without a check by buildFlowPanels and what
    // it calls.
    board.panel = demarage.GrandChabakaPanel.get();
    board.board = demarage.instintiateCareaux.get();
    board.winner = board.board ? board.board->tween_Winer.get() : nullptr;
    // The returned FlowPanels is dropped: the components reach each other through the references
    // already wired, so this caller has no need of the pointers.
    buildFlowPanels(root, demarage, board);
    buildRoomPanels(root, demarage);
    return demarage;
}

void registerGameScene(Engine& engine) {
    // Registration stores the builder under the name "Game"; nothing is built at this point, and
    // the returned Demarage is ignored when the callback runs.
    engine.scenes.registerScene("Game", [](Engine& e) { buildGameScene(e); });
}

}  // namespace sahm
