#include "scenes/PersistentScene.h"

#include "account/Account_Manager.h"
#include "account/GoogleSignInDemo.h"
#include "account/HideIf.h"
#include "account/HideIfNoConnected.h"
#include "account/LocalProfileForm.h"
#include "account/UIManager.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/shaper/Shaper.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Media.h"
#include "storage/DataFiles.h"
#include "storage/DataSaved_Loader.h"
#include "storage/Firebase_Manager.h"
#include "storage/GameServices.h"
#include "storage/Recuperation.h"
#include "storage/loadManager.h"
#include "ads/Tween_Ads.h"
#include "extras/Spinners.h"
#include "scenes/Pictures.h"
#include "scenes/SceneKit.h"

#include <memory>
#include <string>

namespace sahm {

namespace {

// The start scene's palette: a night-blue ground, sand-coloured titles, buttons
// in the board's question blue with a green one for the main way on.
const Color ground = Color::rgba8(0x14, 0x21, 0x33);
const Color card = Color::rgba8(0x1E, 0x2D, 0x3D);
const Color sand = Color::rgba8(0xE9, 0xD8, 0xA6);
const Color primary = Color::rgba8(0x2E, 0x7D, 0x5B);
const Color secondary = Color::rgba8(0x2F, 0x6F, 0x9F);
const Color quiet = Color::rgba8(0x44, 0x55, 0x66);
const Color veil = Color{0, 0, 0, 0.72f};

// Object placement on the canvas: a point anchor (fractions of the parent) with
// an offset and a size, or a stretch over the whole parent.
void place(GameObject& object, Vec2 anchor, Vec2 position, Vec2 size) {
    object.transform.anchorMin = anchor;
    object.transform.anchorMax = anchor;
    object.transform.pivot = {0.5f, 0.5f};
    object.transform.anchoredPosition = position;
    object.transform.sizeDelta = size;
}

void stretch(GameObject& object) {
    object.transform.anchorMin = {0, 0};
    object.transform.anchorMax = {1, 1};
    object.transform.pivot = {0.5f, 0.5f};
    object.transform.anchoredPosition = {0, 0};
    object.transform.sizeDelta = {0, 0};
}

constexpr Vec2 centre{0.5f, 0.5f};

GameObject& child(GameObject& parent, const std::string& name, Vec2 position, Vec2 size) {
    GameObject& object = parent.addChild(name);
    place(object, centre, position, size);
    return object;
}

Image& image(GameObject& object, const std::string& sprite, Color color) {
    Image& picture = object.AddComponent<Image>();
    picture.setSprite(sprite);
    picture.color = color;
    return picture;
}

// A full-screen layer; with a veil it also keeps taps from what lies under it.
GameObject& layer(GameObject& parent, const std::string& name, const Color* veilColor = nullptr) {
    GameObject& object = parent.addChild(name);
    stretch(object);
    if (veilColor) image(object, "ui/panel", *veilColor);
    return object;
}

Text& text(GameObject& parent, const std::string& name, const std::string& content, Vec2 position, Vec2 size,
           int fontSize, Color color = Color::white(), TextAnchor alignment = TextAnchor::MiddleCenter) {
    GameObject& object = child(parent, name, position, size);
    Text& t = object.AddComponent<Text>();
    t.text = content;
    t.fontSize = fontSize;
    t.color = color;
    t.alignment = alignment;
    t.raycastTarget = false;
    return t;
}

// A button is a picture that catches the tap, the control, and its label.
Button& button(GameObject& parent, const std::string& name, const std::string& label, Vec2 position, Vec2 size,
               Color color, int fontSize = 52) {
    GameObject& object = child(parent, name, position, size);
    image(object, "ui/button", color);
    Button& control = object.AddComponent<Button>();
    Text& caption = text(object, "Label", label, {0, 0}, size, fontSize, Color::white());
    caption.bestFit = true;
    return control;
}

InputField& inputField(GameObject& parent, const std::string& name, const std::string& hint, Vec2 position,
                       Vec2 size, TextAnchor alignment) {
    GameObject& object = child(parent, name, position, size);
    image(object, "ui/field", Color::white());
    InputField& field = object.AddComponent<InputField>();
    const Vec2 inner{size.x - 60, size.y};
    field.textComponent = &text(object, "Text", "", {0, 0}, inner, 46, Color::black(), alignment);
    field.placeholder = &text(object, "Placeholder", hint, {0, 0}, inner, 46, Color::grey(), alignment);
    return field;
}

GameObject& spinner(GameObject& parent, Vec2 position) {
    GameObject& object = child(parent, "Spinner", position, {120, 120});
    // A ring with a gap, so the turn shows (a plain square would only wobble).
    Image& turning = object.AddComponent<Image>();
    turning.sprite = pictures::spinner();
    turning.color = sand;
    turning.raycastTarget = false;
    object.AddComponent<rota>();
    return object;
}

// Reads a shipped file into a text; empty (with a log line) when it is missing.
std::string shippedText(const std::string& path) {
    auto content = files::readFile(path);
    if (!content) Log::error("the shipped file " + path + " is missing");
    return content.value_or(std::string());
}

struct Scene {
    GameServices& services;
    GameObject* canvas = nullptr;
    GameObject* fbcp = nullptr;
    GameObject* dsp = nullptr;
    GameObject* restorePanel = nullptr;
};

// The remote-configuration loader: a thin strip at the top while it reads, and
// the update prompt, which covers everything when the game is too old.
void buildConfigurationLoader(Scene& scene) {
    // Hidden until the global state starts and shows it.
    GameObject& fbcp = layer(*scene.canvas, "FBCP");
    fbcp.SetActive(false);
    scene.fbcp = &fbcp;
    Firebase_Manager& manager = fbcp.AddComponent<Firebase_Manager>();

    GameObject& strip = fbcp.addChild("Strip");
    strip.transform.anchorMin = {0, 1};
    strip.transform.anchorMax = {1, 1};
    strip.transform.pivot = {0.5f, 1};
    strip.transform.sizeDelta = {0, 100};
    image(strip, "ui/panel", card).raycastTarget = false;
    text(strip, "Text", shape("جاري التحقق من وجود تحديث..."), {60, 0}, {800, 90}, 38, sand);
    GameObject& indicator = spinner(strip, {-440, 0});
    indicator.transform.sizeDelta = {70, 70};

    GameObject& updater = layer(fbcp, "Updater", &veil);
    updater.SetActive(false);
    manager.Updater = updater;
    GameObject& box = child(updater, "Card", {0, 0}, {920, 760});
    image(box, "ui/panel", card);
    text(box, "Title", shape("تحديث جديد"), {0, 270}, {820, 120}, 72, sand);
    text(box, "Message", shape("صدرت نسخة جديدة من اللعبة، حدّثها لتتابع اللعب"), {0, 90}, {820, 200}, 46);
    Ref<Firebase_Manager> loader(manager);
    button(box, "UpdateButton", shape("تحديث"), {0, -120}, {700, 140}, primary).onClick.AddListener([loader] {
        if (loader) loader->Update_App();
    });
    button(box, "QuitButton", shape("خروج"), {0, -280}, {700, 120}, quiet).onClick.AddListener([loader] {
        if (loader) loader->Quitt();
    });
}

// The start-up loader: a covering loading panel with the status line and, when
// the loader cannot go on by itself, a retry button.
void buildDataLoader(Scene& scene) {
    const Settings& s = settings();
    GameObject& dsp = layer(*scene.canvas, "DSP");
    dsp.SetActive(false);
    scene.dsp = &dsp;
    DataSaved_Loader& loader = dsp.AddComponent<DataSaved_Loader>();
    loader.DataSavedFile = shippedText(catalogueFolder(s) + dataFiles::kBlankProgress);
    loader.connectionCheckAddress = s.getString("connectionCheck");
    loader.databaseOnThisMachine = scene.services.localDatabase();

    GameObject& panel = layer(dsp, "Loading_Panel", &ground);
    panel.SetActive(false);
    loader.Loading_Panel = panel;
    text(panel, "Title", shape("سهم"), {0, 420}, {700, 220}, 170, sand);
    GameObject& indicator = spinner(panel, {0, 120});
    text(panel, "LoadingText", shape("جاري تحميل الشبكات..."), {0, -40}, {900, 100}, 48);
    loader.Info = &text(panel, "Info", "", {0, -180}, {960, 100}, 44, sand);
    Ref<DataSaved_Loader> self(loader);
    Button& retry = button(panel, "RetryButton", shape("إعادة المحاولة"), {0, -360}, {700, 140}, primary);
    retry.onClick.AddListener([self] {
        if (self) self->Retry();
    });
    retry.gameObject().SetActive(false);
    loader.Retry_Button = retry.gameObject();

    // An unreadable progress file: the player chooses how to go on.
    GameObject& choice = layer(panel, "ProgressChoice", &veil);
    choice.SetActive(false);
    loader.Progress_Choice = choice;
    GameObject& box = child(choice, "Card", {0, 0}, {940, 900});
    image(box, "ui/panel", card);
    text(box, "Title", shape("تعذّرت قراءة ملف التقدم"), {0, 330}, {860, 120}, 60, sand);
    loader.Choice_Info = &text(box, "Message", "", {0, 140}, {860, 240}, 42);
    Button& keep = button(box, "KeepReadButton", shape("المتابعة بما أمكن قراءته"), {0, -90}, {760, 140}, primary);
    keep.onClick.AddListener([self] {
        if (self) self->GoOnWithReadProgress();
    });
    loader.Keep_Read_Button = keep.gameObject();
    button(box, "BlankButton", shape("البدء بتقدم جديد"), {0, -270}, {760, 130}, quiet).onClick.AddListener([self] {
        if (self) self->GoOnWithBlankProgress();
    });

    dsp.AddComponent<loadManager>().loader = {indicator};
}

// The restore panel: reads the cloud backup back on demand.
void buildRestorePanel(Scene& scene) {
    GameObject& panel = layer(*scene.canvas, "RestorePanel", &veil);
    panel.SetActive(false);
    scene.restorePanel = &panel;
    Recuperation& restore = panel.AddComponent<Recuperation>();
    GameObject& box = child(panel, "Card", {0, 0}, {900, 620});
    image(box, "ui/panel", card);
    text(box, "Title", shape("استرجاع المراحل"), {0, 200}, {800, 120}, 64, sand);
    GameObject& indicator = spinner(box, {0, 40});
    indicator.SetActive(false);
    restore.SliderObject = indicator;
    restore.text = &text(box, "Status", "", {0, -90}, {820, 100}, 46);
    ObjectRef panelRef(panel);
    Button& closeButton = button(box, "CloseButton", shape("إغلاق"), {0, -220}, {600, 120}, quiet);
    closeButton.onClick.AddListener([panelRef] {
        if (panelRef) panelRef->SetActive(false);
    });
    scenekit::shortcut(closeButton.gameObject(), KeyShortcut::Kind::Back);
}

void buildAccountScreen(Scene& scene) {
    const Settings& s = settings();
    GameObject& screen = layer(*scene.canvas, "AccountScreen");
    Account_Manager& manager = screen.AddComponent<Account_Manager>();
    GoogleSignInDemo& demo = screen.AddComponent<GoogleSignInDemo>();
    UIManager& ui = screen.AddComponent<UIManager>();
    Ref<Account_Manager> account(manager);
    Ref<GoogleSignInDemo> signIn(demo);
    Ref<UIManager> panels(ui);

    manager.imageUrl = s.getString("links.defaultPlayerPicture");
    manager.DisConnected_Sprite = pictures::playerPlaceholder("account/disconnected");
    manager.FBCP = *scene.fbcp;
    manager.DSP = *scene.dsp;
    demo.webClientId = s.getString("signin.webClientId");
    demo.account_Manager = manager;

    // The login panel: who is playing, then the ways on.
    GameObject& login = layer(screen, "LoginPanel");
    ui.loginPanel = login;
    manager.Signin_Panel = login;
    text(login, "Title", shape("سهم"), {0, 700}, {700, 220}, 170, sand);
    text(login, "Subtitle", shape("الكلمات المسهمة"), {0, 560}, {800, 80}, 50, sand);
    // A slate disc under the picture: the disconnected view tints the drawn
    // player black, which would vanish into the dark background without it.
    GameObject& backing = child(login, "User_Logo_Backing", {0, 330}, {296, 296});
    Image& backingImage = backing.AddComponent<Image>();
    backingImage.sprite = pictures::disc();
    backingImage.color = Color{0.42f, 0.48f, 0.56f, 1};
    backingImage.raycastTarget = false;
    GameObject& logo = child(login, "User_Logo", {0, 330}, {300, 300});
    Image& logoImage = logo.AddComponent<Image>();
    logoImage.sprite = manager.DisConnected_Sprite;
    logoImage.preserveAspect = true;
    logoImage.raycastTarget = false;
    manager.User_Logo_image = logoImage;
    // The downloaded picture lies over the drawn one; a spinner turns over both until it arrives.
    GameObject& photo = child(logo, "Photo", {0, 0}, {300, 300});
    RawImage& photoImage = photo.AddComponent<RawImage>();
    photoImage.color = Color{1, 1, 1, 0};
    photoImage.raycastTarget = false;
    manager.Photo = photoImage;
    // In the buttons' blue: sand would vanish into the drawn player under it.
    GameObject& photoSpinner = child(logo, "Spinner", {0, 0}, {140, 140});
    Image& turning = photoSpinner.AddComponent<Image>();
    turning.sprite = pictures::spinner();
    turning.color = secondary;
    turning.raycastTarget = false;
    photoSpinner.AddComponent<rotateetwo>().parentt = photoImage;
    photoSpinner.SetActive(false);
    manager.Photo_Spinner = photoSpinner;
    Text& hello = text(login, "Hello", "", {0, 120}, {1000, 100}, 52, Color::white());
    manager.Hello = hello;
    Animator& helloAnimation = hello.gameObject().AddComponent<Animator>();
    helloAnimation.Play("pulse");
    helloAnimation.setEnabled(false);
    manager.Hello_anim = helloAnimation;

    // A build whose players sign in with a Google account opens the browser;
    // one on local profiles (offline, or a sahm-db on the LAN) asks for a name and an e-mail.
    const bool google = s.getString("auth.provider", "local") == "hosted";
    Button& signinButton = button(login, "SigninButton", shape("تسجيل الدخول"), {0, -60}, {780, 150}, secondary);
    signinButton.onClick.AddListener([google, signIn, panels] {
        if (google) {
            if (signIn) signIn->SignInWithGoogle();
        } else if (panels) {
            panels->OpenRegistrationPanel();
        }
    });
    manager.Signin_Button = signinButton.gameObject();
    Button& play = button(login, "PlayButton", shape("العب مع الإنترنت"), {0, -240}, {780, 150}, primary);
    play.onClick.AddListener([account] {
        if (account) account->Play();
    });
    manager.Play_Button = play.gameObject();
    Button& direct = button(login, "PlayDirectButton", shape("العب بدون إنترنت"), {0, -420}, {780, 150}, secondary);
    direct.onClick.AddListener([account] {
        if (account) account->Passe();
    });
    manager.Play_Direct_Button = direct.gameObject();

    ObjectRef restorePanel(scene.restorePanel);
    Ref<Recuperation> restore(scene.restorePanel->GetComponent<Recuperation>());
    Button& restoreButton = button(login, "RestoreButton", shape("استرجاع المراحل"), {-200, -590}, {370, 110}, quiet, 40);
    restoreButton.onClick.AddListener([restorePanel, restore] {
        if (restorePanel) restorePanel->SetActive(true);
        if (restore) restore->Load_Data_lost();
    });
    restoreButton.gameObject().AddComponent<HideIfNoConnected>();
    button(login, "SignOutButton", shape("تسجيل الخروج"), {200, -590}, {370, 110}, quiet, 40)
        .onClick.AddListener([signIn] {
            if (signIn) signIn->SignOutFromGoogle();
        });

    // The sibling apps, offered from midsummer on; the Samsung and iOS builds never show them.
    GameObject& store = child(login, "Store", {0, -750}, {1040, 130});
    store.SetActive(false);
    manager.Store = store;
    const char* siblings[] = {"SiblingApp1", "SiblingApp2", "SiblingApp3"};
    // They pop in one after the other each time the row shows.
    auto& promotion = store.AddComponent<Tween_Ads>();
    promotion.delais = 0.3f;
    ObjectRef* pops[] = {&promotion.store, &promotion.app1, &promotion.app2};
    for (int i = 0; i < 3; ++i) {
        Button& app = button(store, siblings[i], shape("تطبيق " + std::to_string(i + 1)),
                             {-340.0f + 340.0f * i, 0}, {320, 120}, quiet, 40);
        *pops[i] = app.gameObject();
        app.gameObject().transform.localScale = {0, 0};
        app.onClick.AddListener([account, i] {
            if (!account) return;
            if (i == 0) account->OpenSiblingApp1();
            if (i == 1) account->OpenSiblingApp2();
            if (i == 2) account->OpenSiblingApp3();
        });
        app.gameObject().AddComponent<HideIf>();
    }

    // The registration panel: a local profile from a name and an e-mail.
    GameObject& registration = layer(screen, "RegistrationPanel", &ground);
    registration.SetActive(false);
    ui.registrationPanel = registration;
    LocalProfileForm& form = registration.AddComponent<LocalProfileForm>();
    form.signIn = demo;
    text(registration, "Title", shape("ملف اللاعب"), {0, 620}, {900, 140}, 80, sand);
    text(registration, "Explanation", shape("اكتب اسمك وبريدك الإلكتروني ليحفظ تقدمك في اللعبة"), {0, 470},
         {960, 140}, 42);
    text(registration, "NameLabel", shape("الاسم"), {0, 320}, {860, 70}, 44, sand, TextAnchor::MiddleRight);
    InputField& name = inputField(registration, "NameField", shape("اسمك"), {0, 220}, {860, 120},
                                  TextAnchor::MiddleRight);
    name.characterLimit = 40;
    // Typed Arabic arrives in logical order; the field shows it joined and right to left.
    Ref<InputField> nameRef(name);
    name.onValueChanged.AddListener([nameRef](const std::string& typed) {
        if (nameRef && nameRef->textComponent) nameRef->textComponent->text = shape(typed);
    });
    form.nameField = name;
    text(registration, "EmailLabel", shape("البريد الإلكتروني"), {0, 60}, {860, 70}, 44, sand,
         TextAnchor::MiddleRight);
    InputField& email = inputField(registration, "EmailField", "name@example.com", {0, -40}, {860, 120},
                                   TextAnchor::MiddleLeft);
    email.characterLimit = 254;
    form.emailField = email;
    Ref<LocalProfileForm> formRef(form);
    Button& submitButton = button(registration, "SubmitButton", shape("دخول"), {0, -240}, {780, 150}, primary);
    submitButton.onClick.AddListener([formRef] {
        if (formRef) formRef->Submit();
    });
    scenekit::shortcut(submitButton.gameObject(), KeyShortcut::Kind::Submit);
    Button& backButton = button(registration, "BackButton", shape("رجوع"), {0, -420}, {780, 130}, quiet);
    backButton.onClick.AddListener([panels] {
        if (panels) panels->OpenLoginPanel();
    });
    scenekit::shortcut(backButton.gameObject(), KeyShortcut::Kind::Back);

    // The sign-in status lines sit under both panels; the newest stay in view.
    GameObject& infoBox = screen.addChild("InfoBox");
    infoBox.transform.anchorMin = {0, 0};
    infoBox.transform.anchorMax = {0, 0};
    infoBox.transform.pivot = {0, 0};
    infoBox.transform.anchoredPosition = {20, 20};
    infoBox.transform.sizeDelta = {800, 130};
    infoBox.AddComponent<RectMask>();
    Text& info = text(infoBox, "InfoText", "", {0, 0}, {800, 130}, 24, Color{1, 1, 1, 0.7f}, TextAnchor::LowerLeft);
    stretch(info.gameObject());
    demo.infoText = info;

    GameObject& quitRow = screen.addChild("QuitButtonRow");
    quitRow.transform.anchorMin = {1, 0};
    quitRow.transform.anchorMax = {1, 0};
    quitRow.transform.pivot = {1, 0};
    quitRow.transform.anchoredPosition = {-20, 30};
    quitRow.transform.sizeDelta = {200, 110};
    Button& quit = button(quitRow, "QuitButton", shape("خروج"), {0, 0}, {200, 110}, quiet, 40);
    stretch(quit.gameObject());
    quit.onClick.AddListener([account] {
        if (account) account->Quit();
    });
}

}  // namespace

void buildPersistentScene(Engine& engine) {
    GameServices& services = gameServices(engine);
    Scene scene{services};

    GameObject& root = engine.create("Persistent");
    Persistent& state = root.AddComponent<Persistent>();
    state.database = services.database;

    GameObject& canvas = engine.create("Canvas");
    scenekit::sceneRoot(canvas);
    GameObject& background = layer(canvas, "Background");
    image(background, "ui/background", ground).raycastTarget = false;
    scene.canvas = &canvas;

    // Built first so the account screen can hand them to the global state; drawn
    // last so the loaders and the prompt cover the screen.
    buildRestorePanel(scene);
    buildConfigurationLoader(scene);
    buildDataLoader(scene);
    buildAccountScreen(scene);
    scene.restorePanel->SetAsLastSibling();
    scene.dsp->SetAsLastSibling();
    scene.fbcp->SetAsLastSibling();
}

void registerPersistentScene(Engine& engine) { engine.scenes.registerScene("Persistent", buildPersistentScene); }

}  // namespace sahm
