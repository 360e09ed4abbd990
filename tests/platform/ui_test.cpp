// UI components: image fill, button bindings and their scene data.
#include "platform/ui/screen_fade.h"
#include "platform/ui/ui.h"

#include "tests/support/engine_fixture.h"
#include "tests/support/sample_components.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;

// Tests UI components both through their C++ interface and through the declared fields and values
// that scene data uses. Button bindings name a target object, a component and an operation, and
// the Sampler on the fixture's menu records what reaches it: spoken words in heard, added numbers
// in total. Failed bindings show up in the engine log, so tests check the log as well as the
// effects. Later tests cover copying a button, canvas scaling and a timed screen fade.
class UiTest : public EngineTest {
protected:
    GameObject* menu = make("Menu");
    Sampler* sampler = menu->add_component<Sampler>();
    Button* button = make_with<Button>("Play");

    // With no target given, the binding points at the fixture's menu. The names are not checked
    // here, so a test can build a binding that cannot be resolved and see what press() does with
    // it.
    ButtonBinding bind(std::string operation, FieldValue argument = {},
                       std::string component = "Sampler", GameObject* target = nullptr) {
        return {Ref<GameObject>(target ? target : menu), std::move(component), std::move(operation),
                std::move(argument)};
    }
};

// A resolver over the engine's objects, for reading bindings as scene data does.
struct EngineResolver : Resolver {
    // Held by reference, so a resolver must not outlive its engine.
    Engine& engine;
    explicit EngineResolver(Engine& e) : engine(e) {}
    GameObject* find_object(std::string_view path) const override { return engine.find(path); }
    AssetRegistry* assets() const override { return &engine.assets(); }
};

TEST_F(UiTest, FillAmountIsClampedHoweverItIsSet) {
    struct Case {
        float given, kept;
    };
    Image* image = make_with<Image>("Bar");
    Declaration d(*image);
    // Fills the declaration with fields tied to this image, so assigning to a field below changes
    // the image itself.
    image->declare(d);
    EngineResolver resolver(engine);
    for (const Case c : {Case{-0.5f, 0}, {0, 0}, {0.4f, 0.4f}, {1, 1}, {1.7f, 1}}) {
        image->set_fill_amount(c.given);
        EXPECT_FLOAT_EQ(image->fill_amount(), c.kept) << "setter, " << c.given;
        // An empty string means the value was accepted. Out-of-range amounts are not errors: 1.7
        // is taken and kept as 1, just as through the setter.
        ASSERT_EQ(d.find_field("fillAmount")->assign(FieldValue(c.given), resolver), "");
        EXPECT_FLOAT_EQ(image->fill_amount(), c.kept) << "field, " << c.given;
    }
    // A progress bar filled step by step stops at full.
    image->set_fill_amount(0.99f);
    // The sum is 1.005, just past full, so the clamp has to act.
    image->set_fill_amount(image->fill_amount() + 0.015f);
    EXPECT_FLOAT_EQ(image->fill_amount(), 1);
}

TEST_F(UiTest, ImageTypeIsReadByNameOrNumberAndOthersAreRefused) {
    Image* image = make_with<Image>("Panel");
    Declaration d(*image);
    image->declare(d);
    EngineResolver resolver(engine);
    FieldAccess* type = d.find_field("type");
    ASSERT_NE(type, nullptr);
    struct Case {
        FieldValue given;
        const char* error; // "" when taken
        ImageType kept;
    };
    // The cases run in order on one image. The two refused values come after the number 1 has set
    // Sliced, and expecting Sliced again shows that a refusal leaves the old type in place.
    for (const Case& c :
         {Case{FieldValue(std::string("Sliced")), "", ImageType::sliced},
          Case{FieldValue(0), "", ImageType::simple}, Case{FieldValue(1), "", ImageType::sliced},
          Case{FieldValue(std::string("Tiled")), "no image type \"Tiled\"", ImageType::sliced},
          Case{FieldValue(2), "an image type is 0", ImageType::sliced}}) {
        EXPECT_THAT(type->assign(c.given, resolver), ::testing::StartsWith(c.error));
        EXPECT_EQ(image->type, c.kept);
    }
    EXPECT_EQ(to_text(image->type), "Sliced");
}

TEST_F(UiTest, PressRunsBindingsInOrderWithTheirArguments) {
    button->on_click.bindings = {bind("Say", "first"), bind("Add", 3), bind("Ping"),
                                 bind("Say", "last")};
    EXPECT_TRUE(button->press());
    // Add leaves no word here, so three words from four bindings is right; its 3 shows up in the
    // total.
    EXPECT_THAT(sampler->heard, ElementsAre("first", "Ping", "last"));
    EXPECT_EQ(Sampler::total.get(), 3);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(UiTest, PressDoesNothingUnlessInteractableActiveAndEnabled) {
    button->on_click.bindings = {bind("Ping")};
    struct Case {
        const char* what;
        // Each case undoes its own change, so the next one starts from a button that differs from
        // a pressable one in a single way.
        std::function<void()> make_unpressable, undo;
    };
    const Case cases[] = {
        {"not interactable", [&] { button->interactable = false; },
         [&] { button->interactable = true; }},
        {"disabled", [&] { button->set_enabled(false); }, [&] { button->set_enabled(true); }},
        {"object inactive", [&] { button->game_object().set_active(false); },
         [&] { button->game_object().set_active(true); }},
    };
    for (const Case& c : cases) {
        c.make_unpressable();
        EXPECT_FALSE(button->press()) << c.what;
        c.undo();
    }
    EXPECT_TRUE(sampler->heard.empty());
    // Shows that the silence above came from the blocked states and not from a binding that does
    // not work.
    EXPECT_TRUE(button->press());
    EXPECT_THAT(sampler->heard, ElementsAre("Ping"));
}

TEST_F(UiTest, UnresolvableBindingsAreLoggedAndSkipped) {
    GameObject* gone = make("Gone");
    gone->add_component<Sampler>();
    button->on_click.bindings = {
        bind("Ping", {}, "Sampler", gone), // target removed below
        bind("Ping", {}, "Recorder"),      // no such component on the target
        bind("Jump"),                      // no such operation
        bind("Add", "two"),                // argument of the wrong kind
        bind("Say", "still runs"),
    };
    // The binding was made while the target still existed, so it now refers to a destroyed object
    // and must be found out when the button is pressed.
    engine.destroy(gone);
    frames(1);
    // True although four of the five bindings fail: the result tells whether the button took the
    // press, not whether its bindings ran.
    EXPECT_TRUE(button->press());
    EXPECT_THAT(sampler->heard, ElementsAre("still runs"));
    // The word "two" must not be turned into a number or a zero; the Add is skipped altogether.
    EXPECT_EQ(Sampler::total.get(), 0);
    // One error for each binding that failed: the destroyed target, the absent component, the
    // unknown operation and the wrong argument.
    ASSERT_EQ(log.lines().size(), 4u);
    for (const LogLine& line : log.lines())
        EXPECT_EQ(line.level, LogLevel::error) << line.message;
    // Errors come in binding order, so index 2 belongs to the third binding.
    EXPECT_THAT(log.lines()[2].message, ::testing::HasSubstr("Jump"));
}

TEST_F(UiTest, MissingArgumentGivesTheZeroOfItsKind) {
    button->on_click.bindings = {bind("Say"), bind("Add")};
    button->press();
    EXPECT_THAT(sampler->heard, ElementsAre(""));
    EXPECT_EQ(Sampler::total.get(), 0);
    // Adding 0 leaves the total unchanged, so the empty log is what shows that Add ran and was not
    // refused.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(UiTest, EventHookRunsBindingsThenCodeListeners) {
    EventHook hook;
    std::vector<std::string> order;
    hook.bindings = {bind("Say", "bound")};
    // Reads the last word heard, so the binding must already have run; with listeners first, the
    // list would still be empty here.
    hook.add_listener([&] { order.push_back("listener saw " + sampler->heard.back()); });
    hook.invoke();
    EXPECT_THAT(order, ElementsAre("listener saw bound"));
    // Bindings and listeners are counted together, one of each.
    EXPECT_EQ(hook.size(), 2u);
}

TEST_F(UiTest, BindingValuesAreCheckedWhenRead) {
    EngineResolver resolver(engine);
    auto member = [](std::string name, FieldValue v) {
        return FieldValue::Member{std::move(name), std::move(v)};
    };
    struct Case {
        const char* what;
        FieldValue value;
        // A part of the message that names what is wrong, so whoever edits the scene data can find
        // it; the full wording is left open.
        const char* error_part;
    };
    // Each map spoils or leaves out one thing, so the message can be tied to it. Names like /Menu
    // resolve because the fixture's menu is a live object in the engine.
    const Case cases[] = {
        {"not an object", FieldValue(3), "expected a binding"},
        {"no target", FieldValue::Map{member("component", "Sampler"), member("operation", "Ping")},
         "target"},
        {"target missing",
         FieldValue::Map{member("target", "/Nowhere"), member("component", "Sampler"),
                         member("operation", "Ping")},
         "/Nowhere"},
        {"unknown class",
         FieldValue::Map{member("target", "/Menu"), member("component", "Nope"),
                         member("operation", "Ping")},
         "Nope"},
        {"no operation", FieldValue::Map{member("target", "/Menu"), member("component", "Sampler")},
         "operation"},
        {"list argument",
         FieldValue::Map{member("target", "/Menu"), member("component", "Sampler"),
                         member("operation", "Add"), member("argument", FieldValue::List{1})},
         "argument"},
    };
    for (const Case& c : cases) {
        // A fresh binding for every case, so nothing read earlier can carry over.
        ButtonBinding b;
        EXPECT_THAT(from_value(c.value, resolver, b), ::testing::HasSubstr(c.error_part)) << c.what;
    }
    ButtonBinding good;
    ASSERT_EQ(from_value(FieldValue::Map{member("target", "/Menu"), member("component", "Sampler"),
                                         member("operation", "Add"), member("argument", 2)},
                         resolver, good),
              "");
    EXPECT_EQ(good.target.get(), menu);
    // The text form gives the target's path, the component, the operation and its argument.
    EXPECT_EQ(to_text(good), "/Menu Sampler.Add(2)");
}

TEST_F(UiTest, SceneDataSetsEveryUiComponent) {
    // From here on objects are looked up by path in the loaded scene; the fixture's own menu,
    // sampler and button pointers are not used again.
    ASSERT_TRUE(engine.load_scene_now("services_ui")) << engine.last_load_error();
    GameObject* bar = engine.find("/Canvas/Bar");
    ASSERT_NE(bar, nullptr);
    auto* rect = bar->get_component<RectTransform>();
    EXPECT_EQ(rect->anchored_position, Vec2(10, -20));
    EXPECT_EQ(rect->size_delta, Vec2(300, 40));
    EXPECT_EQ(rect->anchor_min, Vec2(0, 1));
    auto* image = bar->get_component<Image>();
    // Loading goes through the same clamp as the setter.
    EXPECT_FLOAT_EQ(image->fill_amount(), 1); // 1.5 in the data
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->name(), "bar_fill");
    auto* title = engine.find("/Canvas/Title")->get_component<Text>();
    EXPECT_EQ(title->text, "Furrow");
    EXPECT_EQ(title->font_size, 32);
    auto* scaler = engine.find("/Canvas")->get_component<CanvasScaler>();
    EXPECT_EQ(scaler->screen_match_mode, ScreenMatchMode::expand);
    EXPECT_FLOAT_EQ(scaler->match_width_or_height, 0.5f);

    auto* play = engine.find("/Canvas/Play")->get_component<Button>();
    // The bindings came from the scene, so this press checks that the target, operations and
    // arguments it describes can really be called.
    ASSERT_TRUE(play->press());
    auto* menu_sampler = engine.find("/Menu")->get_component<Sampler>();
    EXPECT_THAT(menu_sampler->heard, ElementsAre("play", "Ping"));
    EXPECT_EQ(Sampler::total.get(), 2);
}

TEST_F(UiTest, BadBindingInSceneDataRefusesTheScene) {
    // A binding naming an unknown class fails the whole load, instead of waiting to be logged at
    // the first press. The error has to give both the field and the class.
    EXPECT_FALSE(engine.load_scene_now("services_bad_binding"));
    EXPECT_THAT(engine.last_load_error(), ::testing::HasSubstr("onClick"));
    EXPECT_THAT(engine.last_load_error(), ::testing::HasSubstr("NoSuchClass"));
}

TEST_F(UiTest, CopiedButtonCallsIntoItsOwnCopy) {
    // A panel whose button targets a component inside the panel: the copy's
    // button must call the copy, not the original.
    GameObject* panel = make("Panel");
    auto* inner = make_with<Sampler>("Inner", panel);
    auto* own = make_with<Button>("Button", panel);
    // The target lies inside the panel being copied, so instantiate has to redirect the reference
    // to the matching object in the copy.
    own->on_click.bindings = {bind("Say", "hi", "Sampler", &inner->game_object())};
    GameObject* copy = engine.instantiate(*panel);
    copy->find_child("Button")->get_component<Button>()->press();
    // Had the reference been copied as it stands, the word would have landed here.
    EXPECT_TRUE(inner->heard.empty());
    EXPECT_THAT(copy->find_child("Inner")->get_component<Sampler>()->heard, ElementsAre("hi"));
}

TEST_F(UiTest, CanvasScalerMatchModes) {
    auto* scaler = make_with<CanvasScaler>("Canvas");
    scaler->reference_resolution = {800, 600};
    const Vec2 screen{1600, 300}; // twice as wide, half as high
    struct Case {
        ScreenMatchMode mode;
        float match, factor;
    };
    // The width ratio is 1600 / 800 = 2 and the height ratio 300 / 600 = 0.5. A match of 0 takes
    // the width and 1 the height; 0.5 gives 1, the geometric mean, where a plain average would
    // give 1.25. Expand takes the smaller ratio and shrink the larger.
    for (const Case c : {Case{ScreenMatchMode::match_width_or_height, 0, 2},
                         {ScreenMatchMode::match_width_or_height, 1, 0.5f},
                         {ScreenMatchMode::match_width_or_height, 0.5f, 1},
                         {ScreenMatchMode::expand, 0, 0.5f},
                         {ScreenMatchMode::shrink, 0, 2}}) {
        scaler->screen_match_mode = c.mode;
        scaler->match_width_or_height = c.match;
        EXPECT_NEAR(scaler->scale_factor(screen), c.factor, 1e-5f)
            << static_cast<int>(c.mode) << " " << c.match;
    }
    // A 4:3 reference on a 16:9 screen: expand keeps all of the reference on the
    // screen (fits the height), shrink fills the screen with it (fits the width).
    scaler->screen_match_mode = ScreenMatchMode::expand;
    // The ratios are 1280 / 800 = 1.6 and 720 / 600 = 1.2, so expand picks 1.2 and shrink 1.6.
    EXPECT_FLOAT_EQ(scaler->scale_factor({1280, 720}), 1.2f);
    scaler->screen_match_mode = ScreenMatchMode::shrink;
    EXPECT_FLOAT_EQ(scaler->scale_factor({1280, 720}), 1.6f);
    // A factor of 0 would collapse the layout, so an empty screen gives 1.
    EXPECT_FLOAT_EQ(scaler->scale_factor({0, 0}), 1); // no screen yet
    // Constant pixel size ignores the screen.
    scaler->ui_scale_mode = ScaleMode::constant_pixel_size;
    scaler->constant_scale_factor = 1.5f;
    EXPECT_FLOAT_EQ(scaler->scale_factor({1600, 300}), 1.5f);
}

} // namespace
} // namespace furrow::testing

namespace furrow::testing {
namespace {

// The boarding fade: dark while the view switches, clear again after, and shown again
// on the next boarding. Frames are 1/60 s on the virtual clock.
TEST_F(UiTest, ScreenFadeDipsToDarkAndClearsEachTimeItIsShown) {
    GameObject* overlay = make("Fade");
    // Inactive before the components are added, so the fade first starts when the loop shows the
    // overlay.
    overlay->set_active(false);
    Image* image = overlay->add_component<Image>();
    ScreenFade* fade = overlay->add_component<ScreenFade>();
    fade->fade_in = 0.5f;
    fade->hold = 0.5f;
    fade->fade_out = 0.5f;
    // The second round fails if the fade remembers that it has finished, since it must start over
    // from clear on each activation.
    for (int round = 0; round < 2; ++round) {
        overlay->set_active(true);
        // Checked before a frame has run: the overlay must be clear as soon as it is shown, or it
        // would flash its old colour.
        EXPECT_FLOAT_EQ(image->color.a, 0);
        // Half of the 0.5 s fade-in gives an alpha of 0.5. One frame changes it by about 0.033,
        // which the tolerance of 0.05 covers.
        seconds(0.25);
        EXPECT_NEAR(image->color.a, 0.5f, 0.05f);
        // Now 0.75 s in, the middle of the hold, which lasts from 0.5 s to 1 s.
        seconds(0.5);
        EXPECT_FLOAT_EQ(image->color.a, 1);
        EXPECT_TRUE(image->raycast_target);
        // Now 1.75 s in; the fade-out ended at 1.5 s.
        seconds(1);
        EXPECT_FLOAT_EQ(image->color.a, 0);
        EXPECT_FALSE(image->raycast_target) << "a clear overlay lets presses through";
        // The fade does not switch its object off when done. Whoever shows it must hide it, as the
        // next line does, so that showing it again counts as a new activation.
        EXPECT_TRUE(overlay->active_self());
        overlay->set_active(false);
    }
}

} // namespace
} // namespace furrow::testing
