/*
 * Builds the title screen as a tree of objects and connects it to the menu and options components
 * that run it. The root carries the picture, the sound source and the titles; one panel holds both
 * the play page and the options page. Taps and value changes reach those components through
 * listeners that hold a Ref and test it first. The menu object stays inactive while its fields are
 * filled and is switched on as the last step.
 */
#include "scenes/MainMenuScene.h"

#include "extras/OptionsPage.h"
#include "extras/TweenMainMenu.h"
#include "platform/engine/Engine.h"
#include "platform/shaper/Shaper.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Media.h"
#include "scenes/Pictures.h"
#include "scenes/SceneKit.h"
#include "scenes/Sounds.h"

#include <string>

namespace sahm {

namespace {

using scenekit::addPicture;
using scenekit::addText;
using scenekit::place;
using scenekit::stretch;
using namespace scenekit::menuColours;

// The Arabic text faces lack the Latin percent sign of the volume.
const char* const kDigitsFont = "DejaVu Sans";
// The dark groove behind both the volume fill and the switch's knobs.
const Color kTrack = Color::rgba8(0x0E, 0x17, 0x20);


// The anchor is a fraction of the parent and the position an offset from it: {0.5, 1} with y =
// -300 puts the title 300 below the middle of the top edge.
GameObject& addBox(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
    GameObject& object = parent.addChild(name);
    place(object, anchor, position, size);
    return object;
}

// A rounded button with its label; the tap runs `action` on the menu while it lives.
template <class T>
GameObject& addButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 position,
                      Vec2 size, Color color, T& target, void (T::*action)()) {
    // T is deduced from both `target` and `action`, so the two must name the same class, and the
    // method takes no arguments.
    GameObject& object = addBox(parent, name, {0.5f, 0.5f}, position, size);
    addPicture(object, pictures::roundedSquare(), color);
    object.AddComponent<Button>().onClick.AddListener([ref = Ref<T>(target), action] {
        if (T* t = ref.get()) (t->*action)();
    });
    GameObject& caption = object.addChild("Text");
    stretch(caption);
    // The label is shaped here, so callers pass plain Arabic; bestFit lets a caption that is too
    // long at size 64 shrink into its button.
    addText(caption, shape(label), 64, Color::white()).bestFit = true;
    return object;
}

// The volume: its name and level above a bar the player taps or drags.
GameObject& buildVolume(GameObject& page, OptionsPage& options) {
    GameObject& volume = addBox(page, "volumeSlider", {0.5f, 0.5f}, {0, 250}, {700, 220});
    // The offset is half the size (250 of 500, 50 of 100), so with a centred pivot the label lies
    // flush in the top right corner, where Arabic reading starts.
    GameObject& label = addBox(volume, "Label", {1, 1}, {-250, -50}, {500, 100});
    addText(label, shape("مستوى الصوت"), 56, kSand, TextAnchor::MiddleRight);
    GameObject& level = addBox(volume, "Value", {0, 1}, {100, -50}, {200, 100});
    // Left empty: the options page gets a reference to write the level, in a font that has the
    // percent sign.
    Text& levelText = addText(level, "", 48, Color::white(), TextAnchor::MiddleLeft);
    levelText.font = kDigitsFont;
    options.volumeValue = Ref<Text>(levelText);

    GameObject& bar = addBox(volume, "Bar", {0.5f, 0}, {0, 60}, {660, 56});
    addPicture(bar, pictures::roundedSquare(), kTrack);
    auto& slider = bar.AddComponent<Slider>();
    GameObject& fill = bar.addChild("Fill");
    stretch(fill);
    addPicture(fill, pictures::roundedSquare(), kButton, false);
    slider.fillRect = fill;
    // The knob sits at the value; it is part of the bar for taps and drags.
    GameObject& knob = bar.addChild("Handle");
    knob.transform.anchorMin = {0, 0.5f};
    knob.transform.anchorMax = {0, 0.5f};
    // Larger than the bar's 56 height, so the knob stands out 16 above and below it.
    knob.transform.sizeDelta = {88, 88};
    addPicture(knob, pictures::roundedSquare(), kSand, false);
    slider.handleRect = knob;
    options.volumeSlider = Ref<Slider>(slider);
    slider.onValueChanged.AddListener([ref = Ref<OptionsPage>(options)](float value) {
        if (OptionsPage* page = ref.get()) page->VolumeChanged(value);
    });
    return volume;
}

// Vibration: its name, its state in words, and a switch whose knob shows it.
GameObject& buildVibration(GameObject& page, OptionsPage& options) {
    GameObject& row = addBox(page, "vibrToggle", {0.5f, 0.5f}, {0, 20}, {700, 140});
    GameObject& label = addBox(row, "Label", {1, 0.5f}, {-200, 0}, {400, 100});
    addText(label, shape("الاهتزاز"), 56, kSand, TextAnchor::MiddleRight);
    GameObject& state = addBox(row, "State", {0.5f, 0.5f}, {-60, 0}, {160, 90});
    options.vibrState = Ref<Text>(addText(state, "", 50, Color::white()));

    GameObject& track = addBox(row, "Switch", {0, 0.5f}, {110, 0}, {200, 96});
    addPicture(track, pictures::roundedSquare(), kTrack);
    auto& toggle = track.AddComponent<Toggle>();
    // Two knobs share the track, one for each state. In the 200 x 96 track each 80 square keeps 8
    // from its end and from the top and bottom: 48 - 40 = 8.
    GameObject& on = addBox(track, "On", {1, 0.5f}, {-48, 0}, {80, 80});
    toggle.graphic = Ref<Graphic>(addPicture(on, pictures::roundedSquare(), kGold, false));
    GameObject& off = addBox(track, "Off", {0, 0.5f}, {48, 0}, {80, 80});
    toggle.offGraphic = Ref<Graphic>(addPicture(off, pictures::roundedSquare(), kLocked, false));
    options.vibrToggle = Ref<Toggle>(toggle);
    toggle.onValueChanged.AddListener([ref = Ref<OptionsPage>(options)](bool value) {
        if (OptionsPage* page = ref.get()) page->VibrationChanged(value);
    });
    return row;
}

}  // namespace

TweenMainMenu& buildMainMenuScene(Engine& engine) {
    GameObject& root = engine.create("Main Menu");
    scenekit::sceneRoot(root);
    addPicture(root, pictures::roundedSquare(), kGround, false);
    auto& source = root.AddComponent<AudioSource>();

    GameObject& title = addBox(root, "Title", {0.5f, 1}, {0, -300}, {900, 260});
    addText(title, shape("سهم"), 200, kSand);
    GameObject& subtitle = addBox(root, "Subtitle", {0.5f, 1}, {0, -480}, {900, 90});
    addText(subtitle, shape("الكلمات المسهّمة"), 60, Color::white());

    // Woken only once every field is wired: its creation scales them all to 0.
    GameObject& menuObject = root.addChild("TweenMainMenu");
    menuObject.SetActive(false);
    auto& menu = menuObject.AddComponent<TweenMainMenu>();

    // On the 1920-high canvas the panel's top is 710 below the upper edge (960 + 200 - 450), clear
    // of the subtitle, which ends at 525.
    GameObject& panel = addBox(root, "BackPanel", {0.5f, 0.5f}, {0, -200}, {860, 900});
    addPicture(panel, pictures::roundedSquare(), kCard);
    menu.BackPanel = panel;

    GameObject& play = panel.addChild("playObjects");
    stretch(play);
    menu.playObjects = play;
    menu.PlayButton = addButton(play, "PlayButton", "العب", {0, 230}, {680, 170}, kButton, menu, &TweenMainMenu::Play);
    menu.OptionsButton =
        addButton(play, "OptionsButton", "الإعدادات", {0, 0}, {680, 170}, kButton, menu, &TweenMainMenu::Options);
    menu.QuitButton = addButton(play, "QuitButton", "خروج", {0, -230}, {680, 170}, kLocked, menu, &TweenMainMenu::Quit);

    // Both pages fill the same panel and neither is deactivated here; showing one at a time is
    // left to the menu.
    GameObject& page = panel.addChild("optionsObjects");
    stretch(page);
    menu.optionsObjects = page;
    // Must exist before the volume and vibration rows, whose builders store their controls in it.
    auto& options = page.AddComponent<OptionsPage>();
    options.source = Ref<AudioSource>(source);
    options.sample = sounds::buttonClick();
    menu.volumeSlider = buildVolume(page, options);
    menu.vibrToggle = buildVibration(page, options);
    GameObject& back = addButton(page, "backButton", "رجوع", {0, -270}, {520, 160}, kButton, menu, &TweenMainMenu::Back);
    scenekit::shortcut(back, KeyShortcut::Kind::Back);
    menu.backButton = back;

    // Keep this last: a menu field assigned afterwards would miss the scaling to 0.
    menuObject.SetActive(true);
    return menu;
}

void registerMainMenuScene(Engine& engine) {
    // Nothing is built at registration; the lambda builds into the engine it is handed and drops
    // the returned menu.
    engine.scenes.registerScene("Main Menu", [](Engine& e) { buildMainMenuScene(e); });
}

}  // namespace sahm
