/*
 * Builds the interface of online play under one root object: the room list, score table, chat, bar
 * over the board, loser's result panel and waiting panel, then joins them to their controllers.
 * buildRoomPanels is the entry and its order matters: the steps store what they create in the
 * shared Demarage or in RoomParts, and later steps read it from there. The controllers refer to
 * one another, so links to an object that does not exist yet are filled in near the end. Panels,
 * manager objects and row templates are all left inactive when building ends.
 */
#include "scenes/RoomPanels.h"

#include "board/InstintiateCareaux.h"
#include "chat/Chat_Controller.h"
#include "chat/Chat_Manager.h"
#include "chat/Creat_Chat.h"
#include "chat/Scroll_Mouver.h"
#include "extras/RoomLeader.h"
#include "extras/Spinners.h"
#include "extras/Tween_Meilleur.h"
#include "extras/Tween_Losser.h"
#include "extras/Tween_Winer.h"
#include "flow/Demarage.h"
#include "flow/RdmPref.h"
#include "platform/engine/Engine.h"
#include "platform/shaper/Shaper.h"
#include "platform/ui/Controls.h"
#include "platform/ui/LayoutGroups.h"
#include "rooms/CurrentRoom.h"
#include "rooms/Distributeur_Controller.h"
#include "rooms/LoobyManager.h"
#include "rooms/Looby.h"
#include "rooms/RoomController.h"
#include "rooms/RoomText.h"
#include "rooms/Rooms_Inactive_Deleter.h"
#include "rooms/Scors_Controller.h"
#include "rooms/Scors_spawner.h"
#include "rooms/Winer_Controller.h"
#include "scenes/CellTemplates.h"
#include "scenes/FlowPictures.h"
#include "scenes/Pictures.h"
#include "scenes/SceneKit.h"

#include <memory>
#include <string>

namespace sahm {

namespace {

using scenekit::addPicture;
using scenekit::inColumn;
using scenekit::place;
using scenekit::stretch;
using scenekit::whenWide;

using namespace scenekit::menuColours;
// Black at three quarters opacity: the score, chat and waiting panels use it, so what lies behind
// them stays faintly visible.
const Color kVeil{0, 0, 0, 0.75f};
// Room and player names come in any script: this face holds Latin and the
// Arabic presentation forms both.
const char* const kNamesFont = "DejaVu Sans";

// Fixes the font for the whole file by standing in for scenekit::addText. The text goes through as
// given: Arabic must already have passed through shape(), which callers do themselves, except that
// addButton shapes its own label.
Text& addText(GameObject& object, const std::string& text, int size, Color color,
              TextAnchor alignment = TextAnchor::MiddleCenter) {
    return scenekit::addText(object, text, size, color, alignment, kNamesFont);
}

// The anchors are fractions of the parent, from {0, 0} at the bottom left to {1, 1} at the top
// right. The text therefore follows its parent's size: {0.88, 0} to {0.99, 1} is a full-height
// strip near the right edge.
Text& addTextAt(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, const std::string& text,
                int size, Color color, TextAnchor alignment = TextAnchor::MiddleCenter) {
    GameObject& object = parent.addChild(name);
    stretch(object, anchorMin, anchorMax);
    return addText(object, text, size, color, alignment);
}

// The same on a screen-wide panel: placed in the phone's column.
Text& addColumnTextAt(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                      const std::string& text, int size, Color color, TextAnchor alignment = TextAnchor::MiddleCenter) {
    Text& t = addTextAt(parent, name, anchorMin, anchorMax, text, size, color, alignment);
    // Has to come after addTextAt, whose stretch over the full parent width it replaces with the
    // column's placement.
    inColumn(t.gameObject(), anchorMin, anchorMax);
    return t;
}

// Binds a tap to a member function that takes no arguments. A Button already on the object is
// reused, so calling this on the result of addButton does not add a second one, and listeners
// bound earlier stay in place. The lambda holds a Ref, not the reference it was given, and looks
// the target up at each tap: if the target is gone, the tap does nothing.
template <class T>
void onTap(GameObject& object, T& target, void (T::*action)()) {
    auto* button = object.GetComponent<Button>();
    if (!button) button = &object.AddComponent<Button>();
    button->onClick.AddListener([ref = Ref<T>(target), action] {
        if (T* t = ref.get()) (t->*action)();
    });
}

// Pass the label unshaped, since it is shaped here; text that has already been through shape()
// would be shaped twice. The label's child must keep the name "Text", because callers find it by
// that name to recolour it or to hand it to a component. Callers that stretch the button
// afterwards pass a size of {0, 0}, as its extent then comes from the anchors.
GameObject& addButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 size,
                      Color color = kButton, int fontSize = 44) {
    GameObject& object = parent.addChild(name);
    object.transform.sizeDelta = size;
    addPicture(object, pictures::roundedSquare(), color);
    object.AddComponent<Button>();
    GameObject& text = object.addChild("Text");
    stretch(text);
    addText(text, shape(label), fontSize, Color::white());
    return object;
}

GameObject& addPanel(GameObject& parent, const std::string& name, Color color) {
    GameObject& panel = parent.addChild(name);
    stretch(panel);
    addPicture(panel, pictures::roundedSquare(), color);
    return panel;
}

// The card picture in another colour: a won room's background.
std::shared_ptr<const Picture> tinted(const std::shared_ptr<const Picture>& picture, Color colour, const char* name) {
    // Works on a copy, because the source picture is shared by every image that shows it. The
    // suffix gives the copy a name different from its source's.
    auto out = std::make_shared<Picture>(*picture);
    out->name = picture->name + name;
    // Four bytes a pixel: the first three are scaled and the fourth, the opacity, is left alone,
    // so the rounded corners survive. The product is cut down to a whole number: 255 at a channel
    // of 0.5 gives 127. Channels must lie between 0 and 1, or the result would not fit in a byte.
    // The loop's bound skips an incomplete last pixel.
    for (size_t i = 0; i + 3 < out->pixels.size(); i += 4) {
        out->pixels[i] = uint8_t(out->pixels[i] * colour.r);
        out->pixels[i + 1] = uint8_t(out->pixels[i + 1] * colour.g);
        out->pixels[i + 2] = uint8_t(out->pixels[i + 2] * colour.b);
    }
    return out;
}

// A vertical scroll list under `parent`; returns its content, whose children
// stack unless `stack` is false (the caller then lays them out).
GameObject& addScrollList(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, float spacing,
                          ScrollRect** scrollOut = nullptr, bool stack = true) {
    // The view is both the scrolling object and the mask that clips its rows. Callers that need
    // the view itself, not the content, reach it through content.parent() or the ScrollRect handed
    // out in `scrollOut`.
    GameObject& view = parent.addChild(name);
    stretch(view, anchorMin, anchorMax);
    auto& scroll = view.AddComponent<ScrollRect>();
    scroll.horizontal = false;
    view.AddComponent<RectMask>();
    GameObject& content = view.addChild("Content");
    // Pinned to the view's top edge and as wide as the view, with the pivot on that edge too, so
    // the content grows downward as rows are added and the first row stays at the top.
    content.transform.anchorMin = {0, 1};
    content.transform.anchorMax = {1, 1};
    content.transform.pivot = {0.5f, 1};
    content.transform.sizeDelta = {0, 0};
    if (stack) {
        auto& list = content.AddComponent<VerticalLayoutGroup>();
        list.spacing = spacing;
        list.padding = {10, 10, 10, 10};
        list.childAlignment = TextAnchor::UpperCenter;
    }
    // Added whether or not the rows stack. It takes its size from a layout group on the same
    // object, so a caller that passes `stack` as false has to add a group of its own, as
    // buildLobby does with its grid.
    content.AddComponent<ContentSizeFitter>();
    scroll.content = content;
    if (scrollOut) *scrollOut = &scroll;
    return content;
}

// The field has no size of its own, so the caller must stretch or place it. The hint and the typed
// text share one rectangle, inset by 4% on each side, so typing starts exactly where the hint
// stood.
InputField& addInput(GameObject& parent, const std::string& name, const std::string& placeholder, int limit) {
    GameObject& object = parent.addChild(name);
    addPicture(object, pictures::roundedSquare(), Color::white());
    auto& field = object.AddComponent<InputField>();
    field.characterLimit = limit;
    GameObject& hint = object.addChild("Placeholder");
    stretch(hint, {0.04f, 0}, {0.96f, 1});
    field.placeholder = Ref<Text>(addText(hint, placeholder, 40, kLocked, TextAnchor::MiddleLeft));
    GameObject& typed = object.addChild("Text");
    stretch(typed, {0.04f, 0}, {0.96f, 1});
    field.textComponent = Ref<Text>(addText(typed, "", 40, kGround, TextAnchor::MiddleLeft));
    return field;
}

// ---- lobby

constexpr float kRoomHeight = 330;
// A room's width in a landscape window, where the lobby shows two a row.
constexpr float kWideRoomWidth = 900;

// Builds the pattern of one room entry, which buildLobby hands to LoobyManager as RoomTemplate.
// The texts without fixed wording start empty and are reached through the CurrentRoom fields set
// here. Their anchors are fractions of the entry, so the same layout serves the phone's cell and
// the wider landscape one.
CurrentRoom& buildRoomTemplate(GameObject& lobby) {
    GameObject& view = lobby.addChild("RoomTemplate");
    view.transform.sizeDelta = {1000, kRoomHeight};
    view.AddComponent<LayoutElement>().preferredHeight = kRoomHeight;
    auto& picture = addPicture(view, pictures::roundedSquare(), Color::white(), false);
    auto& room = view.AddComponent<CurrentRoom>();
    // The two backgrounds carry their colour in their pixels while the Image stays white.
    // Exchanging the sprite is then enough to change the colour; tinting the Image as well would
    // multiply the two.
    room.N = tinted(pictures::roundedSquare(), kCard, "/room-open");
    room.W = tinted(pictures::roundedSquare(), Color::rgba8(0x5A, 0x45, 0x12), "/room-won");
    picture.sprite = room.N;
    room.background = Ref<Image>(picture);

    room.RoomNameText = Ref<Text>(addTextAt(view, "RoomName", {0.4f, 0.72f}, {0.97f, 0.97f}, "", 60, kSand,
                                            TextAnchor::MiddleRight));
    room.Text0 = Ref<Text>(addTextAt(view, "Creator", {0.3f, 0.55f}, {0.97f, 0.72f}, "", 34, Color::white(),
                                     TextAnchor::MiddleRight));
    room.Text1 = Ref<Text>(addTextAt(view, "Level", {0.03f, 0.4f}, {0.33f, 0.55f}, "", 32, kSand, TextAnchor::MiddleLeft));
    room.Text2 = Ref<Text>(addTextAt(view, "Grid", {0.33f, 0.4f}, {0.63f, 0.55f}, "", 32, kSand, TextAnchor::MiddleLeft));
    room.Text3 = Ref<Text>(addTextAt(view, "Total", {0.63f, 0.4f}, {0.97f, 0.55f}, "", 32, kSand, TextAnchor::MiddleLeft));
    room.HightScoreText = Ref<Text>(addTextAt(view, "HighScore", {0.5f, 0.05f}, {0.97f, 0.22f}, "Hignt Score :", 34,
                                              Color::white(), TextAnchor::MiddleRight));
    room.first_Player = Ref<Text>(addTextAt(view, "BestPlayer", {0.5f, 0.21f}, {0.97f, 0.38f}, "", 38, kGold,
                                            TextAnchor::MiddleRight));
    room.First_score = Ref<Text>(addTextAt(view, "BestScore", {0.32f, 0.05f}, {0.52f, 0.22f}, "", 34, kGold));
    room.CountText = Ref<Text>(addTextAt(view, "Count", {0.03f, 0.78f}, {0.25f, 0.97f}, "", 40, Color::white(),
                                         TextAnchor::MiddleLeft));

    // Below the "Level:" line, with room between them.
    GameObject& join = addButton(view, "Join", "", {280, 100}, kButton, 44);
    // The offset is taken from the lower left corner. With a centred pivot the button reaches from
    // 16 to 116 in height, and the line above it starts at 0.4 * 330 = 132, which leaves a gap of
    // 16.
    place(join, {0, 0}, {170, 66}, {280, 100});
    join.transform.anchorMin = join.transform.anchorMax = {0, 0};
    room.Join = Ref<Button>(join.GetComponent<Button>());
    room.ButtonText = Ref<Text>(join.Find("Text")->GetComponent<Text>());
    onTap(join, room, &CurrentRoom::JoinToRoom);

    GameObject& locker = view.addChild("Locker");
    // Over the join button, which shows no label while the room cannot be joined.
    place(locker, {0, 0}, {170, 66}, {80, 80});
    addPicture(locker, flowpictures::lock(), kLocked, false);
    room.Locker = locker;
    GameObject& crown = view.addChild("Taj");
    place(crown, {0.3f, 0.5f}, {0, 90}, {90, 90});
    addPicture(crown, pictures::star(), kGold, false);
    room.Taj = crown;
    GameObject& flash = view.addChild("Clignotant");
    place(flash, {1, 1}, {-24, -24}, {28, 28});
    addPicture(flash, flowpictures::stageOn(), kGold, false);
    room.Clignotant = flash;
    view.SetActive(false);
    return room;
}

// Carries components from the build steps to the final wiring in buildRoomPanels. buildLobby fills
// `lobby` and `distributor`, buildScores fills `scores` and buildChat fills `chat`, so those steps
// must run before the pointers are followed. The pointers own nothing and rely on a component
// keeping its address while more objects are added.
struct RoomParts {
    LoobyManager* lobby = nullptr;
    RoomController* game = nullptr;
    Winer_Controller* result = nullptr;
    Chat_Manager* chat = nullptr;
    Scors_spawner* scores = nullptr;
    Distributeur_Controller* distributor = nullptr;
};

// Creates the room list, the form that makes a room, and the objects behind them. Looby is added
// with the form, before the manager and the distributor exist, so its references to those two are
// set further down. LoobyManager and the distributor still lack their links to the game, result
// and chat controllers on return; buildRoomPanels supplies them.
void buildLobby(GameObject& root, Demarage& demarage, RoomParts& parts) {
    GameObject& panel = addPanel(root, "LobbyManager_Panel", kGround);
    panel.SetActive(false);
    demarage.LobbyManager_Panel = panel;
    demarage.loobyManager_panel = panel;

    // A landscape window shows the rooms two by two, under a title and a
    // form as wide as the two columns.
    constexpr float kWideLobbyWidth = 2 * kWideRoomWidth + 20 + 2 * 10;
    // Scales from the phone column to the landscape width of 2 * 900 + 20 + 20 = 1840. Position
    // and width are both multiplied, so the rectangle must hold its phone values first. The
    // title's right edge, 0.47 of the phone width from the centre, lands at 0.47 * 1840 / 0.94 =
    // 920, the right edge of the room list.
    const auto wider = [](RectTransform& t) {
        t.anchoredPosition.x *= kWideLobbyWidth / (0.94f * scenekit::kPhoneWidth);
        t.sizeDelta.x *= kWideLobbyWidth / (0.94f * scenekit::kPhoneWidth);
    };
    Text& title = addColumnTextAt(panel, "Title", {0.3f, 0.92f}, {0.97f, 0.99f}, shape("الغرف"), 72, kSand,
                                  TextAnchor::MiddleRight);
    whenWide(title.gameObject(), wider);

    GameObject& form = panel.addChild("Form");
    inColumn(form, {0.03f, 0.835f}, {0.97f, 0.905f});
    whenWide(form, wider);
    InputField& name = addInput(form, "RoomName", "Room Name...", int(kRoomNameLimit));
    // The field takes the right 67% of the form and the button the left 30%, which leaves a gap of
    // 3% between them.
    stretch(name.gameObject(), {0.33f, 0}, {1, 1});
    GameObject& create = addButton(form, "Create", "أنشئ غرفة", {0, 0}, kGold, 44);
    stretch(create, {0, 0}, {0.3f, 1});
    create.Find("Text")->GetComponent<Text>()->color = kGround;
    auto& looby = form.AddComponent<Looby>();
    looby.RoomName = Ref<InputField>(name);
    looby.button = Ref<Button>(create.GetComponent<Button>());
    looby.demarage = Ref<Demarage>(demarage);
    onTap(create, looby, &Looby::CreatRoom);

    // Stacking is turned off because the grid below arranges the rooms; two layout groups on one
    // object would both try to place the same children.
    GameObject& content = addScrollList(panel, "Rooms", {0.03f, 0.1f}, {0.97f, 0.82f}, 20, nullptr, false);
    GameObject& rooms = *content.parent();
    inColumn(rooms, {0.03f, 0.1f}, {0.97f, 0.82f});
    // Setting the width is enough here, where the title needs `wider`: the list runs from 0.03 to
    // 0.97 and is already centred, so its position does not change.
    whenWide(rooms, [](RectTransform& t) { t.sizeDelta.x = kWideLobbyWidth; });
    // A grid of one column on a phone, as the list's own stacking would lay
    // the rooms out, and two in a landscape window.
    auto& grid = content.AddComponent<GridLayoutGroup>();
    grid.padding = {10, 10, 10, 10};
    // One cell fills the phone's list: the column's 0.94 share less the padding of 10 on either
    // side. The landscape cells of 900 with a gap of 20 and the same padding add up to
    // kWideLobbyWidth, so a change to the gap or the padding has to be made there as well.
    grid.cellSize = {0.94f * scenekit::kPhoneWidth - 2 * 10, kRoomHeight};
    grid.spacing = {20, 20};
    // Rooms fill each row from the right, which shows once there are two columns: the first room
    // is on the right and the second on its left.
    grid.startCorner = GridLayoutGroup::Corner::UpperRight;
    grid.childAlignment = TextAnchor::UpperCenter;
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 1;
    scenekit::wideColumns(grid, 2, Vec2{kWideRoomWidth, kRoomHeight});
    // Placed under the panel and not in the list's content, so the pattern does not take a cell of
    // the grid.
    CurrentRoom& templ = buildRoomTemplate(panel);

    // The manager sits on an object of its own beside the panel, so either can be active without
    // the other. It is switched off before the component is added, so the manager is not active
    // while its references are still being filled in.
    GameObject& holder = root.addChild("loobyManager_scripte");
    holder.SetActive(false);
    auto& lobby = holder.AddComponent<LoobyManager>();
    lobby.RoomTemplate = templ.gameObject();
    lobby.parent = content;
    looby.loobyManager = Ref<LoobyManager>(lobby);
    demarage.loobyManager_scripte = holder;
    demarage.loobyManager = Ref<Component>(Ref<LoobyManager>(lobby));
    parts.lobby = &lobby;

    // As with the manager's object, switched off first and wired later: its links to the
    // controllers and the chat come at the end of buildRoomPanels.
    GameObject& distributorObject = root.addChild("Distributeur_Controller");
    distributorObject.SetActive(false);
    auto& distributor = distributorObject.AddComponent<Distributeur_Controller>();
    looby.distributeur_Controller = Ref<Distributeur_Controller>(distributor);
    parts.distributor = &distributor;

    // The way back to the menu passes through the cleanup, under its waiting panel.
    GameObject& cleanupObject = root.addChild("Rooms_Inactive_Deleter");
    cleanupObject.SetActive(false);
    auto& cleanup = cleanupObject.AddComponent<Rooms_Inactive_Deleter>();
    cleanup.loobyManager = Ref<LoobyManager>(lobby);
    cleanup.demarage = Ref<Demarage>(demarage);
    GameObject& back = addButton(panel, "Back", "القائمة", {260, 110}, kCard, 40);
    place(back, {0, 1}, {170, -90}, {260, 110});
    // Written out because onTap binds a component's method without arguments, and this tap has to
    // switch an object on. The ObjectRef is looked up at the tap, which does nothing if the object
    // no longer exists.
    back.GetComponent<Button>()->onClick.AddListener([cleanupRef = ObjectRef(cleanupObject)] {
        if (GameObject* c = cleanupRef.get()) c->SetActive(true);
    });
}

// ---- score table

// The room's leader at the head of the score table: the emblem turns and the
// stars and the name pop each time the table opens.
void buildBestResult(GameObject& card, Scors_spawner& scores) {
    GameObject& band = card.addChild("Meilleur");
    stretch(band, {0.03f, 0.72f}, {0.97f, 0.89f});
    addPicture(band, pictures::roundedSquare(), kGround, false);
    auto& best = band.AddComponent<Tween_Meilleur>();
    best.time = 0.8f;
    auto& leader = band.AddComponent<RoomLeader>();
    leader.scores = Ref<Scors_spawner>(scores);
    leader.earned = kGold;
    leader.unearned = kLocked;

    GameObject& emblem = band.addChild("BJ");
    place(emblem, {1, 0.5f}, {-120, 0}, {190, 190});
    addPicture(emblem, pictures::star(), kGold, false);
    best.BJ = emblem;
    addTextAt(band, "Title", {0.3f, 0.66f}, {0.74f, 0.97f}, shape("المتصدر"), 40, kSand, TextAnchor::MiddleRight);
    GameObject& name = band.addChild("Name");
    stretch(name, {0.3f, 0.3f}, {0.74f, 0.7f});
    // Starts at zero scale, and so unseen, until the animation that holds it as `Name` enlarges
    // it; the stars below start the same way.
    name.transform.localScale = {0, 0};
    leader.Name = Ref<Text>(addText(name, "", 52, kGold, TextAnchor::MiddleRight));
    best.Name = name;
    // Tween_Meilleur has three separately named star fields; an array of their addresses lets one
    // loop fill them.
    ObjectRef* stars[] = {&best.Star1, &best.Star2, &best.Star3};
    for (int i = 0; i < 3; ++i) {
        GameObject& star = band.addChild("Star" + std::to_string(i + 1));
        // Star1 stands furthest right: the offsets are 230, 155 and 80 from the band's left edge.
        // The score rows run the other way, with 40, 95 and 150.
        place(star, {0, 0.5f}, {float(230 - 75 * i), 0}, {70, 70});
        star.transform.localScale = {0, 0};
        // Each star is held twice: RoomLeader keeps the Image, together with the earned and
        // unearned colours, and the animation keeps the object. It starts in the same colour as
        // `unearned`.
        leader.Stars[size_t(i)] = Ref<Image>(addPicture(star, pictures::star(), kLocked, false));
        *stars[i] = star;
    }
}

// Creates the score table and its row pattern. The heading, the leader's band and the list take
// separate heights of the card: 0.9 to 0.99, 0.72 to 0.89 and 0.03 to 0.7. Making one taller means
// moving its neighbours.
void buildScores(GameObject& root, Demarage& demarage, RoomParts& parts) {
    GameObject& panel = addPanel(root, "score_Panel", kVeil);
    panel.SetActive(false);
    demarage.score_Panel = panel;
    GameObject& card = panel.addChild("Card");
    inColumn(card, {0.05f, 0.12f}, {0.95f, 0.9f});
    addPicture(card, pictures::roundedSquare(), kCard);
    addTextAt(card, "Title", {0.3f, 0.9f}, {0.95f, 0.99f}, shape("النتائج"), 64, kSand, TextAnchor::MiddleRight);
    GameObject& close = addButton(card, "Close", "إغلاق", {240, 100}, kGround, 40);
    place(close, {0, 1}, {150, -70}, {240, 100});
    // Closing uses the same Demarage method that buildOnlineMenu binds to the bar's Scores button.
    onTap(close, demarage, &Demarage::View_Hide_Score);
    GameObject& content = addScrollList(card, "Rows", {0.03f, 0.03f}, {0.97f, 0.7f}, 10);

    // The row pattern lies in the card, outside the list's content. It is switched off, and so are
    // its three stars, so showing a row does not by itself show any star.
    GameObject& row = card.addChild("Row");
    row.transform.sizeDelta = {900, 120};
    row.AddComponent<LayoutElement>().preferredHeight = 120;
    addPicture(row, pictures::roundedSquare(), kGround, false);
    auto& controller = row.AddComponent<Scors_Controller>();
    controller.NumberText = Ref<Text>(addTextAt(row, "Number", {0.88f, 0}, {0.99f, 1}, "", 48, kGold));
    controller.NameText = Ref<Text>(addTextAt(row, "Name", {0.38f, 0}, {0.87f, 1}, "", 44, Color::white(),
                                              TextAnchor::MiddleRight));
    controller.ScoreText = Ref<Text>(addTextAt(row, "Score", {0.2f, 0}, {0.38f, 1}, "", 40, kSand));
    for (int i = 0; i < 3; ++i) {
        GameObject& star = row.addChild("Star" + std::to_string(i + 1));
        place(star, {0, 0.5f}, {float(40 + 55 * i), 0}, {50, 50});
        addPicture(star, pictures::star(), kGold, false);
        star.SetActive(false);
        controller.Stars[size_t(i)] = star;
    }
    row.SetActive(false);

    // The spawner is on the panel itself, unlike LoobyManager with its separate object, so it is
    // active only while the score panel is.
    auto& spawner = panel.AddComponent<Scors_spawner>();
    spawner.demarage = Ref<Demarage>(demarage);
    spawner.score_Pref = row;
    spawner.parent = content;
    parts.scores = &spawner;
    // Comes after the spawner is created, because RoomLeader keeps a reference to it.
    buildBestResult(card, spawner);
}

// ---- chat

void buildBubble(GameObject& panel, const std::string& name, Color colour, ObjectRef& out) {
    GameObject& bubble = panel.addChild(name);
    bubble.transform.sizeDelta = {900, 170};
    bubble.AddComponent<LayoutElement>().preferredHeight = 170;
    addPicture(bubble, pictures::roundedSquare(), colour, false);
    auto& controller = bubble.AddComponent<Chat_Controller>();
    Text& sender = addTextAt(bubble, "Sender", {0.03f, 0.68f}, {0.97f, 0.97f}, "", 30, kGold, TextAnchor::MiddleLeft);
    Text& message = addTextAt(bubble, "Message", {0.03f, 0.05f}, {0.97f, 0.7f}, "", 38, Color::white(),
                              TextAnchor::UpperLeft);
    // The bubble keeps a height of 170, which leaves the message about 110 (65% of it). Best fit
    // shrinks a long text into that space where a fixed size would overflow.
    message.bestFit = true;
    controller.Sender_Text = Ref<Text>(sender);
    controller.Message_Text = Ref<Text>(message);
    bubble.SetActive(false);
    out = bubble;
}

// Creates the chat panel, its manager and the line for writing. The manager's Last_Message and
// Signe are not set here: the objects they point to are made by buildOnlineMenu, which runs later.
void buildChat(GameObject& root, Demarage& demarage, RoomParts& parts) {
    GameObject& panel = addPanel(root, "Chat_Panel", kVeil);
    panel.SetActive(false);
    demarage.Chat_Panel = panel;
    GameObject& card = panel.addChild("Card");
    inColumn(card, {0.04f, 0.1f}, {0.96f, 0.92f});
    addPicture(card, pictures::roundedSquare(), kGround);
    addTextAt(card, "Title", {0.3f, 0.92f}, {0.95f, 0.99f}, shape("الدردشة"), 60, kSand, TextAnchor::MiddleRight);
    GameObject& close = addButton(card, "Close", "إغلاق", {240, 90}, kCard, 40);
    place(close, {0, 1}, {150, -60}, {240, 90});
    onTap(close, demarage, &Demarage::View_Hide_Chat);

    ScrollRect* scroll = nullptr;
    GameObject& content = addScrollList(card, "Messages", {0.03f, 0.14f}, {0.97f, 0.9f}, 12, &scroll);

    // Kept outside the chat panel, so the manager can be active while the panel is closed.
    GameObject& managerObject = root.addChild("Chat_Manager");
    managerObject.SetActive(false);
    auto& manager = managerObject.AddComponent<Chat_Manager>();
    manager.parent = content;
    manager.Chat_Panel = panel;
    buildBubble(card, "My_Container", kButton, manager.My_Container);
    buildBubble(card, "Other_Container", kCard, manager.Other_Container);
    parts.chat = &manager;

    // addScrollList has filled `scroll` by now, so it can be followed without a check. The
    // scroller and the manager refer to each other, which is why the manager's link back is set
    // last.
    auto& scroller = scroll->gameObject().AddComponent<Scroll_Mouver>();
    scroller.scrollRect = Ref<ScrollRect>(*scroll);
    scroller.contentPanel = content;
    scroller.chat_Manager = Ref<Chat_Manager>(manager);
    manager.scroll_Mouver = Ref<Scroll_Mouver>(scroller);

    GameObject& composer = card.addChild("Composer");
    stretch(composer, {0.03f, 0.02f}, {0.97f, 0.12f});
    InputField& field = addInput(composer, "Message", "Message...", int(kChatMessageLimit));
    stretch(field.gameObject(), {0.3f, 0}, {1, 1});
    // The shaped form of Arabic typing, over the field's own raw text.
    GameObject& shaped = field.gameObject().addChild("Arabe_Text");
    // The same 4% inset as the typed text in addInput, so both lie over the same area of the
    // field.
    stretch(shaped, {0.04f, 0}, {0.96f, 1});
    Text& arabic = addText(shaped, "", 40, kGround, TextAnchor::MiddleRight);
    // Disables the text component and leaves its object active, so the field starts out showing
    // its own text. Creat_Chat receives both texts, the raw one as Franch_Text and this one as
    // Arabe_Text.
    arabic.setEnabled(false);
    GameObject& send = addButton(composer, "Send", "أرسل", {0, 0}, kGold, 44);
    stretch(send, {0, 0}, {0.27f, 1});
    send.Find("Text")->GetComponent<Text>()->color = kGround;
    auto& creator = composer.AddComponent<Creat_Chat>();
    creator.inputField = Ref<InputField>(field);
    creator.Franch_Text = field.textComponent;
    creator.Arabe_Text = Ref<Text>(arabic);
    creator.button = Ref<Button>(send.GetComponent<Button>());
    creator.chat_Manager = Ref<Chat_Manager>(manager);
    onTap(send, creator, &Creat_Chat::Send);
}

// ---- the board's online menu

void buildOnlineMenu(Demarage& demarage) {
    GameObject* board = demarage.GrandChabakaPanel.get();
    if (!board) return;
    GameObject& bar = board->addChild("SettingMenu_Online");
    stretch(bar, {0, 0.95f}, {1, 1});
    addPicture(bar, pictures::roundedSquare(), kCard);
    auto& grid = bar.AddComponent<GridLayoutGroup>();
    // Four buttons and the last chat message make five cells, one full row: 5 * 200 + 4 * 12 =
    // 1048 wide. A sixth child would start a second row. The row fills from the right, so Home is
    // the rightmost.
    grid.cellSize = {200, 80};
    grid.spacing = {12, 12};
    grid.startCorner = GridLayoutGroup::Corner::UpperRight;
    grid.childAlignment = TextAnchor::MiddleCenter;
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 5;
    bar.SetActive(false);
    demarage.SettingMenu_Online = bar;
    if (RdmPref* opener = demarage.rdmPref.get()) opener->Setting_Online = bar;

    // No tap is bound here: buildRoomPanels looks this button up by the name "Home" and passes it
    // to the RoomController.
    addButton(bar, "Home", "رجوع", {200, 80}, kButton, 36);
    onTap(addButton(bar, "Scores", "النتائج", {200, 80}, kButton, 36), demarage, &Demarage::View_Hide_Score);
    GameObject& chat = addButton(bar, "Chat", "الدردشة", {200, 80}, kButton, 36);
    onTap(chat, demarage, &Demarage::View_Hide_Chat);
    // A child of the chat button and not of the bar, where the grid would treat it as another
    // cell. Its centre sits just inside the button's upper right corner.
    GameObject& sign = chat.addChild("Signe");
    place(sign, {1, 1}, {-14, -14}, {30, 30});
    addPicture(sign, flowpictures::stageOn(), kGold, false);
    sign.SetActive(false);
    demarage.Signe = sign;
    onTap(addButton(bar, "Settings", "المظهر", {200, 80}, kButton, 36), demarage, &Demarage::View_Hide_SettingPanel);
    GameObject& last = bar.addChild("Last_Chat");
    last.transform.sizeDelta = {200, 80};
    // Read at a glance beside the buttons: their size and their white, on up
    // to two lines, never below the smallest size of the board's clues.
    Text& lastText = addText(last, "", 36, Color::white());
    lastText.bestFit = true;
    lastText.bestFitMinSize = kSmallestClueSize;
    lastText.bestFitMinPixels = kSmallestCluePixels;
    lastText.maxLines = 2;
    lastText.lineSpacing = 0.8f;
    demarage.Last_Chat = Ref<Text>(lastText);
}

// ---- result panels

void buildLoser(GameObject& root, Winer_Controller& result) {
    GameObject& panel = root.addChild("Tween_Losser");
    stretch(panel);
    addPicture(panel, pictures::roundedSquare(), Color{0, 0, 0, 0.6f});
    auto& loser = panel.AddComponent<Tween_Losser>();
    GameObject& back = panel.addChild("backPanel");
    // Tall enough to hold the title where its pop leaves it (448 above the
    // centre, the card sitting 38 below), with the ring, the stars, the
    // winner's name, the message and the replay control one under the other.
    back.transform.sizeDelta = {900, 1240};
    addPicture(back, pictures::roundedSquare(), kCard);
    loser.backPanel = back;
    GameObject& wheel = back.addChild("colorWheel");
    wheel.transform.sizeDelta = {480, 480};
    wheel.transform.anchoredPosition = {0, 150};
    addPicture(wheel, pictures::ring(), Color::rgba8(0x6B, 0x75, 0x80, 0x90), false);
    loser.colorWheel = wheel;
    // The same arrangement as in buildBestResult: one loop fills three named fields. The stars
    // stand at -170, 0 and 170 across, with the middle one 20 lower than the others.
    ObjectRef* stars[] = {&loser.star1, &loser.star2, &loser.star3};
    for (int i = 0; i < 3; ++i) {
        GameObject& star = back.addChild("star" + std::to_string(i + 1));
        star.transform.sizeDelta = {130, 130};
        star.transform.anchoredPosition = {float(170 * (i - 1)), i == 1 ? -185.0f : -165.0f};
        addPicture(star, pictures::star(), kLocked, false);
        *stars[i] = star;
    }
    GameObject& title = panel.addChild("levelSucess");
    title.transform.sizeDelta = {800, 160};
    addText(title, shape("انتهت الجولة"), 90, Color::white());
    loser.levelSucess = title;
    GameObject& texta = back.addChild("Texta");
    texta.transform.sizeDelta = {800, 80};
    texta.transform.anchoredPosition = {0, -290};
    addText(texta, shape("الفائز"), 48, kSand);
    loser.Texta = texta;
    GameObject& name = back.addChild("Name_Winer");
    name.transform.sizeDelta = {800, 100};
    name.transform.anchoredPosition = {0, -365};
    result.Text_Losser_Panel = Ref<Text>(addText(name, "", 56, kGold));
    loser.Name_Winer = name;
    GameObject& message1 = back.addChild("Message1");
    message1.transform.sizeDelta = {820, 90};
    message1.transform.anchoredPosition = {0, -450};
    addText(message1, shape("انتظر حتى يبدأ الفائز جولة جديدة"), 40, Color::white());
    // Turns while the room waits for its winner's new grid, and with the
    // message it belongs to goes once the grid is there.
    GameObject& waiting = message1.addChild("Waiting");
    place(waiting, {0.5f, 0.5f}, {-370, 0}, {64, 64});
    addPicture(waiting, pictures::spinner(), kSand, false);
    waiting.AddComponent<rotatee>().parentt = message1;
    loser.Message1 = message1;
    result.Message1_Text = message1;
    GameObject& message2 = back.addChild("Message2");
    message2.transform.sizeDelta = {820, 90};
    // The same spot as Message1, so the two are alternatives: showing both at once would print one
    // over the other.
    message2.transform.anchoredPosition = {0, -450};
    addText(message2, shape("شبكة جديدة جاهزة"), 40, kGold);
    loser.Message2 = message2;
    result.Message2_Text = message2;
    GameObject& replay = addButton(back, "Replay_Button", "العب", {340, 110}, kButton, 48);
    // With centred pivots the button spans -495 to -605. Its top meets the bottom of the messages
    // and its lower edge clears the card's, at -620, by 15.
    replay.transform.anchoredPosition = {0, -550};
    loser.Replay_Button = replay;
    result.Losser_Replay_Button = replay;
    // Hidden one by one as well as with the panel, so that activating the panel does not bring
    // them up; each has to be shown on its own.
    for (GameObject* hidden : {&name, &message1, &message2, &replay}) hidden->SetActive(false);
    panel.SetActive(false);
    result.Losser_Panel = panel;
}

}  // namespace

// Call it once Demarage holds the board, its InstintiateCareaux and the rating panel: those
// references are copied during this call, so one set later would not reach the controllers. A
// missing board or rating panel is tolerated, and the wiring that depends on it is left out.
void buildRoomPanels(GameObject& root, Demarage& demarage) {
    RoomParts parts;
    buildLobby(root, demarage, parts);
    buildScores(root, demarage, parts);
    buildChat(root, demarage, parts);
    buildOnlineMenu(demarage);
    // Has to follow buildOnlineMenu, which creates the last message's text and the sign.
    parts.chat->Last_Message = demarage.Last_Chat;
    parts.chat->Signe = demarage.Signe;

    // Both controllers are created, on inactive objects, before either is wired, because each
    // holds a reference to the other.
    GameObject& gameObject = root.addChild("RoomController");
    gameObject.SetActive(false);
    auto& game = gameObject.AddComponent<RoomController>();
    GameObject& resultObject = root.addChild("Winer_Controller");
    resultObject.SetActive(false);
    auto& result = resultObject.AddComponent<Winer_Controller>();
    demarage.roomController = Ref<Component>(Ref<RoomController>(game));
    demarage.winer_Controller = Ref<Component>(Ref<Winer_Controller>(result));

    game.demarage = Ref<Demarage>(demarage);
    game.LoobyPanel = demarage.LobbyManager_Panel;
    game.scors_Spawner = Ref<Scors_spawner>(*parts.scores);
    game.winer_Controller = Ref<Winer_Controller>(result);
    game.instintiateCareaux = demarage.instintiateCareaux;
    game.loobyManager = Ref<LoobyManager>(*parts.lobby);
    game.chat_Manager = Ref<Chat_Manager>(*parts.chat);
    if (GameObject* bar = demarage.SettingMenu_Online.get())
        game.Home_MenuSetting_Online = Ref<Button>(bar->Find("Home")->GetComponent<Button>());
    game.Rating_panel = demarage.Rating_Panel;
    game.Score_Panel = demarage.score_Panel;
    game.Chat_Panel = demarage.Chat_Panel;
    parts.scores->roomController = Ref<RoomController>(game);
    // Either answer to the rating prompt lets the online home control leave the room.
    if (GameObject* rating = demarage.Rating_Panel.get())
        for (const char* answer : {"Card/RateButton", "Card/LaterButton"})
            if (GameObject* button = rating->Find(answer)) onTap(*button, game, &RoomController::homeLeavesRoom);

    // The board's celebration is the winner's panel in a room.
    InstintiateCareaux* board = demarage.instintiateCareaux.get();
    // `winner` is null when there is no board or the board has no celebration. The winner's fields
    // of the result controller then stay empty and the two taps are not bound.
    if (Tween_Winer* winner = board ? board->tween_Winer.get() : nullptr) {
        result.Winer_Panel = winner->gameObject();
        result.tween_Winer = Ref<Tween_Winer>(*winner);
        if (GameObject* name = winner->Name_Winer.get()) result.Text_Winer_Panel = Ref<Text>(name->GetComponent<Text>());
        result.Winer_Reset_Button = winner->Reset_Button;
        result.Winer_Replay_Button = winner->Replay_Button;
        if (GameObject* reset = winner->Reset_Button.get()) onTap(*reset, result, &Winer_Controller::Resetation);
        if (GameObject* replay = winner->Replay_Button.get()) onTap(*replay, game, &RoomController::Request_Ads);
    }
    buildLoser(root, result);
    // Bound after buildLoser, which creates this button. It calls the same method as the winner's
    // replay button, so both ways of playing again go through RoomController.
    if (GameObject* replay = result.Losser_Replay_Button.get()) onTap(*replay, game, &RoomController::Request_Ads);
    result.ChabakaPanel = board ? ObjectRef(board->gameObject()) : ObjectRef();
    result.GrandChabakaPanel = demarage.GrandChabakaPanel;
    result.instintiateCareaux = demarage.instintiateCareaux;
    result.LoobyPanel_Object = demarage.LobbyManager_Panel;
    result.roomController = Ref<RoomController>(game);
    result.chat_panel = demarage.Chat_Panel;
    result.scors_Spawner = Ref<Scors_spawner>(*parts.scores);

    // Completes the objects made by buildLobby, which ran before the chat and the two controllers
    // existed.
    parts.lobby->roomController = Ref<RoomController>(game);
    parts.lobby->winer_Controller = Ref<Winer_Controller>(result);
    parts.lobby->chat_Manager = Ref<Chat_Manager>(*parts.chat);
    parts.distributor->roomController = Ref<RoomController>(game);
    parts.distributor->winer_Controller = Ref<Winer_Controller>(result);
    parts.distributor->chat_Manager = Ref<Chat_Manager>(*parts.chat);

    GameObject& wait = addPanel(root, "Wait_Panel", kVeil);
    addColumnTextAt(wait, "Text", {0.1f, 0.45f}, {0.9f, 0.55f}, shape("انتظر قليلاً..."), 64, kSand);
    wait.SetActive(false);
    // The cleanup object is not part of RoomParts, so it is found by name among the root's
    // children. Its component is used without a check because buildLobby adds it along with the
    // object.
    if (GameObject* cleanup = root.Find("Rooms_Inactive_Deleter"))
        cleanup->GetComponent<Rooms_Inactive_Deleter>()->Wait_Panel = wait;
}

}  // namespace sahm
