/*
 * Tests templates, the copies made from them, and delayed destruction. A template is built by its
 * registered function on first Load and stays dormant outside the scenes; Instantiate then copies
 * its objects, components and fields, and redirects handles that point inside the template to the
 * matching parts of the copy. Destroy only marks an object, and its handles turn to none once the
 * frame has ended. Fixture supplies a template with every sort of handle, while a Recorder journal
 * shows which callbacks ran and in what order.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace sahm {
namespace {

using testing::Journal;
using testing::Recorder;

struct Label : ComponentOf<Label> {
    std::string text;
};

// Holds every kind of handle a widget or game component keeps.
struct Wiring : ComponentOf<Wiring> {
    int number = 0;
    ObjectRef child;
    Ref<Label> label;
    ObjectRef outside;
    Ref<Label> outsideLabel;
    std::vector<ObjectRef> list;
    std::vector<std::function<void()>> onClick;
};

// The template builder captures this object's address and reads scene and sceneLabel when Load
// runs it, so a Fixture must stay where it was created.
struct Fixture {
    Engine engine;
    // Counts runs of the builder, which shows whether a second Load builds again.
    int builds = 0;
    GameObject* scene = nullptr;
    Label* sceneLabel = nullptr;

    Fixture() {
        scene = &engine.create("Canvas");
        sceneLabel = &scene->AddComponent<Label>();
        engine.resources.registerTemplate("CareauxHorLine/A", [this](GameObject& root) {
            ++builds;
            auto& wiring = root.AddComponent<Wiring>();
            GameObject& text = root.addChild("Text");
            auto& label = text.AddComponent<Label>();
            wiring.child = text;
            wiring.label = &label;
            wiring.outside = scene;
            wiring.outsideLabel = sceneLabel;
            wiring.list = {ObjectRef(root), ObjectRef(text), ObjectRef(scene)};
            // The listener keeps a Ref by value and not a plain pointer, because a Ref can be
            // redirected when the listener is copied. A raw pointer would go on writing to the
            // template's label.
            Ref<Label> handle = &label;
            wiring.onClick.push_back([handle] { handle->text = "clicked"; });
        });
    }
};

TEST(Templates, load_builds_a_template_once_and_gives_none_for_an_unknown_path) {
    Fixture f;
    ObjectRef first = f.engine.resources.Load("CareauxHorLine/A");
    ObjectRef again = f.engine.resources.Load("CareauxHorLine/A");
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    EXPECT_EQ(f.builds, 1);
    // The name is the last part of the path.
    EXPECT_EQ(first->name, "A");
    EXPECT_TRUE(first->isTemplate());
    EXPECT_EQ(f.engine.Find("A"), nullptr);  // outside every scene

    LogCapture log;
    EXPECT_FALSE(f.engine.resources.Load("CareauxHorLine/Nope"));
    EXPECT_TRUE(log.contains("no template at \"CareauxHorLine/Nope\""));
}

TEST(Templates, a_template_never_wakes_but_its_copy_does_at_once) {
    Journal journal;
    Engine engine;
    engine.resources.registerTemplate("T", [&](GameObject& root) { root.AddComponent<Recorder>(journal, "t"); });
    ObjectRef tmpl = engine.resources.Load("T");
    // A whole frame passes to show that the template is not merely late: it gets no callback at
    // all.
    engine.step(0.02);
    EXPECT_TRUE(journal.empty());
    // Queries on the template still find what a copy would have.
    EXPECT_NE(tmpl->GetComponentInChildren<Recorder>(), nullptr);

    Instantiate(tmpl);
    // No step has run since Instantiate, so Awake and OnEnable come from the call itself, and
    // Start is not there yet.
    EXPECT_EQ(journal, (Journal{"t.Awake", "t.OnEnable"}));
}

TEST(Templates, a_copy_takes_the_field_values_the_template_has_at_that_moment) {
    Fixture f;
    ObjectRef tmpl = f.engine.resources.Load("CareauxHorLine/A");
    auto* wiring = tmpl->GetComponent<Wiring>();
    wiring->number = 1;
    wiring->label->text = "first";
    ObjectRef one = Instantiate(tmpl, f.scene);
    // The template is changed after the first copy exists. The checks below show that the first
    // keeps 1 and first, while the second gets 2 and the emptied text.
    wiring->number = 2;
    wiring->label->text = "";
    ObjectRef two = Instantiate(tmpl, f.scene);

    EXPECT_EQ(one->GetComponent<Wiring>()->number, 1);
    EXPECT_EQ(one->Find("Text")->GetComponent<Label>()->text, "first");
    EXPECT_EQ(two->GetComponent<Wiring>()->number, 2);
    EXPECT_EQ(two->Find("Text")->GetComponent<Label>()->text, "");
    EXPECT_EQ(one->parent(), f.scene);
    // The copy takes the plain name, with nothing added to mark it as a copy.
    EXPECT_EQ(one->name, "A");
}

TEST(Templates, handles_inside_the_template_point_into_the_copy_and_outside_ones_stay) {
    Fixture f;
    ObjectRef tmpl = f.engine.resources.Load("CareauxHorLine/A");
    ObjectRef copy = Instantiate(tmpl, f.scene);
    auto& wiring = *copy->GetComponent<Wiring>();
    GameObject* copyText = copy->Find("Text");

    // The first two handles pointed at the template's own Text child and must now name the copy's.
    // The next two point at the scene and stay. The list mixes both sorts, so each element is
    // decided by itself.
    EXPECT_EQ(wiring.child, copyText);
    EXPECT_EQ(wiring.label.get(), copyText->GetComponent<Label>());
    EXPECT_EQ(wiring.outside, f.scene);
    EXPECT_EQ(wiring.outsideLabel.get(), f.sceneLabel);
    EXPECT_EQ(wiring.list, (std::vector<ObjectRef>{copy, copyText, f.scene}));

    // The click changes the copy's label and leaves the template's empty, so handles captured
    // inside listeners are redirected as well.
    wiring.onClick[0]();
    EXPECT_EQ(copyText->GetComponent<Label>()->text, "clicked");
    EXPECT_EQ(tmpl->Find("Text")->GetComponent<Label>()->text, "");
}

TEST(Templates, a_copy_keeps_children_order_active_flags_and_rectangles) {
    Engine engine;
    engine.resources.registerTemplate("Row", [](GameObject& root) {
        root.transform.sizeDelta = {40, 20};
        for (const char* name : {"a", "b", "c"}) root.addChild(name).addChild("inner");
        // Index 1 is b, the middle child; the copy must have it inactive and in the same place.
        root.child(1)->SetActive(false);
    });
    ObjectRef copy = Instantiate(engine.resources.Load("Row"));
    ASSERT_EQ(copy->childCount(), 3u);
    EXPECT_EQ(copy->child(0)->name, "a");
    EXPECT_EQ(copy->child(2)->name, "c");
    EXPECT_FALSE(copy->child(1)->activeSelf());
    EXPECT_NE(copy->Find("c/inner"), nullptr);
    EXPECT_EQ(copy->transform.sizeDelta, (Vec2{40, 20}));
    EXPECT_FALSE(copy->isTemplate());
}

// A widget family: the shared base holds the listeners, each member its own fields.
struct Selectable : Component {
    std::vector<std::function<void()>> onClick;
};
// The second argument names the base class, so Toggle is also found as a Selectable.
struct Toggle : ComponentOf<Toggle, Selectable> {
    bool isOn = false;
};

TEST(Templates, a_member_of_a_widget_family_is_copied_whole) {
    Engine engine;
    GameObject& original = engine.create("switch");
    auto& toggle = original.AddComponent<Toggle>();
    toggle.isOn = true;
    int clicks = 0;
    // The counter is captured by reference, so the copied listener raises the same one and a
    // single click on the copy gives 1.
    toggle.onClick.push_back([&clicks] { ++clicks; });
    ObjectRef copy = Instantiate(original);
    auto* copied = copy->GetComponent<Toggle>();
    ASSERT_NE(copied, nullptr);
    // isOn belongs to the derived type and onClick to the base; both arriving shows that the copy
    // is not cut down to its base.
    EXPECT_TRUE(copied->isOn);
    ASSERT_EQ(copied->onClick.size(), 1u);
    copied->onClick[0]();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(copy->GetComponent<Selectable>(), copied);
}

TEST(Templates, instantiating_none_is_refused_with_an_error) {
    Engine engine;
    LogCapture log;
    EXPECT_FALSE(Instantiate(ObjectRef{}));
    EXPECT_TRUE(log.contains("Instantiate: the original is none"));
}

TEST(Destruction, takes_effect_at_the_end_of_the_frame_and_then_handles_read_none) {
    Journal journal;
    Engine engine;
    GameObject& parent = engine.create("parent");
    // Update lines are switched off so that the journal holds only the callbacks whose order is
    // checked.
    parent.AddComponent<Recorder>(journal, "parent").recordUpdates = false;
    GameObject& child = parent.addChild("child");
    child.AddComponent<Recorder>(journal, "child").recordUpdates = false;
    ObjectRef parentRef = parent, childRef = child;
    Ref<Recorder> recorder = child.GetComponent<Recorder>();
    // Drops what was recorded during creation.
    journal.clear();

    Destroy(parentRef);
    EXPECT_TRUE(parentRef);
    EXPECT_TRUE(recorder);
    // The hook runs inside the step, before the destruction, and its line dates the removal within
    // the frame.
    engine.layoutHook = [&] { journal.push_back(parentRef ? "still there at layout" : "gone at layout"); };
    engine.step(0.01);
    // The whole tree is disabled first, parent before child, and only then destroyed in the same
    // order.
    EXPECT_EQ(journal, (Journal{"still there at layout", "parent.OnDisable", "child.OnDisable", "parent.OnDestroy",
                                "child.OnDestroy"}));
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(recorder);
    EXPECT_EQ(recorder.get(), nullptr);
    EXPECT_TRUE(engine.roots().empty());
}

TEST(Destruction, a_destroyed_component_leaves_its_neighbours_and_their_handles_alone) {
    Engine engine;
    GameObject& object = engine.create("cell");
    auto& first = object.AddComponent<Label>();
    auto& second = object.AddComponent<Label>();
    second.text = "kept";
    // Both handles refer to components of one type on one object, so they can be told apart only
    // by their place.
    Ref<Label> firstRef = &first, secondRef = &second;
    Destroy(&first);
    engine.step(0.01);
    EXPECT_FALSE(firstRef);
    ASSERT_TRUE(secondRef);
    EXPECT_EQ(secondRef->text, "kept");
    // The lookup passes over the emptied place and finds the second label.
    EXPECT_EQ(object.GetComponent<Label>(), &second);

    // The empty slot is copied too, so handles by slot still line up in a copy.
    ObjectRef copy = Instantiate(object);
    EXPECT_EQ(copy->GetComponent<Label>()->text, "kept");
}

TEST(Destruction, a_template_cannot_be_destroyed) {
    Engine engine;
    engine.resources.registerTemplate("T", [](GameObject&) {});
    ObjectRef tmpl = engine.resources.Load("T");
    LogCapture log;
    Destroy(tmpl);
    // Destruction would only take effect at the end of a frame, so the template has to outlast a
    // step for the refusal to be proven.
    engine.step(0.01);
    EXPECT_TRUE(tmpl);
    EXPECT_TRUE(log.contains("Destroy refused"));
}

}  // namespace
}  // namespace sahm
