// Screen layout: rectangles through their parents, canvas scale, the UI list
// in drawing order, and the hit test presses go through.
#include "platform/ui/layout.h"

#include "tests/support/engine_fixture.h"
#include "tests/support/sample_components.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;

class LayoutTest : public EngineTest {
protected:
    LayoutTest() { RenderSystem::of(engine).screen_size = {1280, 720}; }

    // A canvas at a 1280x720 reference, fitted to the width.
    GameObject* canvas_object(int sort_order = 0, std::string name = "Canvas") {
        GameObject* o = make(std::move(name));
        auto* scaler = o->add_component<CanvasScaler>();
        scaler->reference_resolution = {1280, 720};
        o->add_component<Canvas>()->sort_order = sort_order;
        return o;
    }
    RectTransform* rect(std::string name, GameObject* parent, Vec2 size, Vec2 position = {},
                        Vec2 anchor = {0.5f, 0.5f}) {
        auto* r = make_with<RectTransform>(std::move(name), parent);
        r->size_delta = size;
        r->anchored_position = position;
        r->anchor_min = r->anchor_max = anchor;
        return r;
    }
    ScreenRect on_screen(const Component& c) {
        auto r = UiSystem::of(engine).screen_rect(c.game_object());
        EXPECT_TRUE(r.has_value()) << c.game_object().path();
        return r.value_or(ScreenRect{});
    }
    UiList list() {
        UiList out;
        UiSystem::of(engine).build(out);
        return out;
    }
};

TEST_F(LayoutTest, RectanglesFollowAnchorsPivotAndParents) {
    GameObject* canvas = canvas_object();
    // Top-left corner, pivot at its own top left, 10 units in and down.
    RectTransform* corner = rect("Corner", canvas, {200, 100}, {10, -20}, {0, 1});
    corner->pivot = {0, 1};
    // Stretched across the bottom with a 20-unit margin each side, 60 high.
    RectTransform* bar = rect("Bar", canvas, {-40, 60}, {0, 30});
    bar->anchor_min = {0, 0};
    bar->anchor_max = {1, 0};
    // Centred in its parent, moved by its transform as well as its anchored position.
    RectTransform* inner = rect("Inner", &corner->game_object(), {50, 50}, {10, 0});
    inner->game_object().set_local_position({0, 5, 0});
    // An object with no RectTransform fills its parent; scale grows about the pivot.
    GameObject* group = make("Group", &bar->game_object());
    RectTransform* scaled = rect("Scaled", group, {100, 20});
    scaled->game_object().set_local_scale({2, 2, 1});

    struct Case {
        const Component* what;
        ScreenRect want;
    };
    for (const Case& c :
         {Case{corner, {10, 20, 200, 100}}, Case{bar, {20, 660, 1240, 60}},
          Case{inner, {10 + 75 + 10, 20 + 25 - 5, 50, 50}}, Case{scaled, {540, 670, 200, 40}}})
        EXPECT_EQ(on_screen(*c.what), c.want) << c.what->game_object().path();

    // Half the reference size: every unit is half a pixel.
    RenderSystem::of(engine).screen_size = {640, 360};
    EXPECT_EQ(on_screen(*corner), (ScreenRect{5, 10, 100, 50}));
    EXPECT_EQ(on_screen(*bar), (ScreenRect{10, 330, 620, 30}));

    // Outside any canvas there is no place on the screen.
    EXPECT_FALSE(UiSystem::of(engine).screen_rect(*make("Loose")).has_value());
}

TEST_F(LayoutTest, UiListDrawsWhatIsShownInOrder) {
    GameObject* front = canvas_object(5, "Front");
    GameObject* back = canvas_object(0, "Back");
    auto* top = make_with<Image>("Top", front);
    front->find_child("Top")->add_component<RectTransform>();
    auto* panel = rect("Panel", back, {400, 200})->game_object().add_component<Image>();
    panel->color = Color(1, 0, 0, 1);
    auto* bar = rect("Bar", &panel->game_object(), {100, 10})->game_object().add_component<Image>();
    bar->fill = true;
    bar->set_fill_amount(0.25f);
    auto* label =
        rect("Label", &panel->game_object(), {100, 30})->game_object().add_component<Text>();
    label->text = "Coins";
    label->font_size = 20;
    label->alignment = TextAlign::middle_center;
    rect("Hidden", back, {10, 10})->game_object().add_component<Image>();
    back->find_child("Hidden")->set_active(false);
    auto* off = rect("Off", back, {10, 10})->game_object().add_component<Image>();
    off->set_enabled(false);
    // A canvas inside another that is switched off hides everything under it.
    GameObject* group = &rect("Group", back, {50, 50})->game_object();
    group->add_component<Canvas>()->set_enabled(false);
    rect("Inside", group, {10, 10})->game_object().add_component<Image>();

    RenderSystem::of(engine).screen_size = {2560, 1440}; // canvas scale 2
    const UiList ui = list();
    std::vector<std::uint64_t> sources;
    for (const UiItem& item : ui.items)
        sources.push_back(item.source);
    auto id = [](const Component* c) { return static_cast<std::uint64_t>(c->instance_id()); };
    EXPECT_THAT(sources, ElementsAre(id(panel), id(bar), id(label), id(top)));
    EXPECT_EQ(ui.screen, Vec2(2560, 1440));
    EXPECT_EQ(ui.items[0].rect, (Vec4{880, 520, 800, 400}));
    EXPECT_EQ(ui.items[0].color, Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(ui.items[1].fill, 0.25f);
    EXPECT_FLOAT_EQ(ui.items[0].fill, 1); // not a filled image
    const UiItem& text = ui.items[2];
    EXPECT_EQ(text.kind, UiItem::Kind::text);
    EXPECT_EQ(*text.text, "Coins");
    EXPECT_FLOAT_EQ(text.font_size, 40);
    EXPECT_EQ(text.align, TextAlign::middle_center);
    EXPECT_EQ(ui.items[3].canvas, 5);
}

TEST_F(LayoutTest, AHeadlessRunThatReadsNoListsListsNoUiButStillTakesPresses) {
    GameObject* canvas = canvas_object();
    GameObject* menu = make("Menu");
    auto* sampler = menu->add_component<Sampler>();
    GameObject* start = &rect("Start", canvas, {100, 100})->game_object();
    start->add_component<Image>();
    start->add_component<Button>()->on_click.bindings = {
        {Ref<GameObject>(menu), "Sampler", "Say", FieldValue(std::string("start"))}};
    auto& null_backend = RenderSystem::of(engine).null_backend();
    const UiList& frame_list = RenderSystem::of(engine).ui_list();
    frames(1);
    EXPECT_EQ(frame_list.items.size(), 1u);
    null_backend.set_recording(false);
    frames(1);
    EXPECT_TRUE(frame_list.items.empty());
    EXPECT_TRUE(UiSystem::press_at(engine, {640, 360}).pressed);
    EXPECT_THAT(sampler->heard, ElementsAre("start"));
    null_backend.set_recording(true);
    frames(1);
    EXPECT_EQ(frame_list.items.size(), 1u);
}

TEST_F(LayoutTest, PictureKeepingItsShapeFitsCentredInItsRectangle) {
    GameObject* canvas = canvas_object();
    auto sprite = [&](std::string name, int w, int h) {
        auto* s = engine.assets().get_or_create<Sprite>(name);
        if (w > 0) {
            auto* t = engine.assets().get_or_create<Texture>(name);
            t->width = w;
            t->height = h;
            s->texture = t;
        }
        return s;
    };
    struct Case {
        const char* name;
        Sprite* sprite;
        Vec2 size; // canvas units, centred on the 1280x720 screen
        bool keep;
        Vec4 want; // x, y, width, height on the screen
    };
    const Case cases[] = {
        // A square wheel on a wide button: full height, centred across.
        {"Wide", sprite("Wheel", 256, 256), {200, 50}, true, {615, 335, 50, 50}},
        // A wide flag in a tall box: full width, centred up and down.
        {"Tall", sprite("Flag", 256, 128), {100, 300}, true, {590, 335, 100, 50}},
        // Already the sprite's shape: unchanged.
        {"Same", sprite("Bar", 400, 100), {200, 50}, true, {540, 335, 200, 50}},
        // Stretched as before when not asked, or when the sprite's shape is not known.
        {"Stretched", sprite("Wheel", 256, 256), {200, 50}, false, {540, 335, 200, 50}},
        {"Unsized", sprite("Painted", 0, 0), {200, 50}, true, {540, 335, 200, 50}},
        {"NoSprite", nullptr, {200, 50}, true, {540, 335, 200, 50}},
    };
    for (const Case& c : cases) {
        auto* image = rect(c.name, canvas, c.size)->game_object().add_component<Image>();
        image->sprite = c.sprite;
        image->preserve_aspect = c.keep;
    }
    const UiList ui = list();
    ASSERT_EQ(ui.items.size(), std::size(cases));
    for (std::size_t i = 0; i < ui.items.size(); ++i)
        EXPECT_EQ(ui.items[i].rect, cases[i].want) << cases[i].name;

    // A press beside the drawn wheel still lands on its rectangle.
    for (const auto& child : canvas->children())
        child->set_active(child->name() == "Wide");
    EXPECT_EQ(UiSystem::of(engine).hit_test({545, 340}).target.get(), canvas->find_child("Wide"));
}

TEST_F(LayoutTest, TurnsAboutThePivotCarryChildrenAlong) {
    GameObject* canvas = canvas_object();
    // A dial turned a quarter counter-clockwise about its centre, with a needle right of its
    // centre that turns back by itself.
    RectTransform* dial = rect("Dial", canvas, {200, 100});
    dial->game_object().set_local_euler_angles({0, 0, 90});
    RectTransform* needle = rect("Needle", &dial->game_object(), {20, 10}, {50, 0});
    needle->game_object().set_local_euler_angles({0, 0, -90});
    RectTransform* tip = rect("Tip", &needle->game_object(), {4, 4}, {10, 0});
    // A bar turned about its left end, which stands at the screen's centre.
    RectTransform* bar = rect("Bar", canvas, {100, 20});
    bar->pivot = {0, 0.5f};
    bar->game_object().set_local_euler_angles({0, 0, 90});
    for (RectTransform* r : {dial, needle, tip, bar})
        r->game_object().add_component<Image>();

    struct Case {
        const RectTransform* what;
        Vec4 rect; // unturned, about where its centre stands
        float rotation;
    };
    const UiList ui = list();
    ASSERT_EQ(ui.items.size(), 4u);
    const Case cases[] = {{dial, {540, 310, 200, 100}, 90},
                          // 50 right of the dial's centre, turned with the dial: 50 up.
                          {needle, {630, 305, 20, 10}, 0},
                          // Unturned within the needle, which stands straight: 10 right of it.
                          {tip, {648, 308, 4, 4}, 0},
                          // Its middle, 50 right of the pivot, turns to 50 above it.
                          {bar, {590, 300, 100, 20}, 90}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what->game_object().name());
        const Vec4 r = ui.items[i].rect;
        EXPECT_NEAR(r.x, cases[i].rect.x, 1e-3);
        EXPECT_NEAR(r.y, cases[i].rect.y, 1e-3);
        EXPECT_NEAR(r.z, cases[i].rect.z, 1e-3);
        EXPECT_NEAR(r.w, cases[i].rect.w, 1e-3);
        EXPECT_NEAR(ui.items[i].rotation, cases[i].rotation, 1e-3);
    }

    // Presses land on the bar where it is drawn, standing up from the centre, not where it
    // would lie unturned.
    for (RectTransform* r : {dial, needle, tip})
        r->game_object().get_component<Image>()->raycast_target = false;
    const UiSystem& system = UiSystem::of(engine);
    EXPECT_EQ(system.hit_test({640, 270}).target, &bar->game_object());
    EXPECT_FALSE(system.hit_test({680, 310}).target);
}

TEST_F(LayoutTest, SlicedImagesCarryTheirSpritesBorderInScreenPixels) {
    GameObject* canvas = canvas_object();
    Sprite panel;
    panel.border = {10, 20, 30, 40};
    auto* sliced = rect("Sliced", canvas, {400, 200})->game_object().add_component<Image>();
    sliced->sprite = &panel;
    sliced->type = ImageType::sliced;
    auto* plain = rect("Plain", canvas, {400, 200})->game_object().add_component<Image>();
    plain->sprite = &panel;
    RenderSystem::of(engine).screen_size = {2560, 1440}; // canvas scale 2
    const UiList ui = list();
    ASSERT_EQ(ui.items.size(), 2u);
    EXPECT_EQ(ui.items[0].slice, (Vec4{20, 40, 60, 80}));
    EXPECT_EQ(ui.items[1].slice, (Vec4{0, 0, 0, 0}));
}

TEST_F(LayoutTest, PressGoesToTheTopmostTargetOnly) {
    GameObject* canvas = canvas_object();
    GameObject* menu = make("Menu");
    auto* sampler = menu->add_component<Sampler>();
    auto button_at = [&](std::string name, GameObject* parent, Vec2 position, std::string word) {
        GameObject* o = &rect(name, parent, {100, 100}, position)->game_object();
        o->add_component<Image>();
        auto* b = o->add_component<Button>();
        b->on_click.bindings = {{Ref<GameObject>(menu), "Sampler", "Say", FieldValue(word)}};
        return b;
    };
    Button* open = button_at("Open", canvas, {-300, 0}, "open");
    Button* locked = button_at("Locked", canvas, {0, 0}, "locked");
    Button* lock = button_at("Lock", &locked->game_object(), {}, "lock"); // child: drawn above
    Button* shut = button_at("Shut", canvas, {300, 0}, "shut");
    shut->interactable = false;
    // A label on the open button lets presses through to it.
    rect("Label", &open->game_object(), {100, 100})->game_object().add_component<Text>();
    // A picture drawn over the right half of the open button catches presses.
    rect("Cover", canvas, {50, 100}, {-275, 0})->game_object().add_component<Image>();

    const Vec2 centre{640, 360};
    struct Case {
        Vec2 point;
        const char* target; // path of what caught the point, "" for nothing
        bool pressed;
    };
    for (const Case& c : {Case{centre + Vec2{-330, 0}, "/Canvas/Open", true},
                          {centre + Vec2{-280, 0}, "/Canvas/Cover", false},
                          {centre, "/Canvas/Locked/Lock", true},
                          {centre + Vec2{300, 0}, "/Canvas/Shut", false},
                          {centre + Vec2{0, 200}, "", false}}) {
        const UiHit hit = UiSystem::press_at(engine, c.point);
        EXPECT_EQ(hit.target ? hit.target->path() : "", c.target) << c.point.x;
        EXPECT_EQ(hit.pressed, c.pressed) << c.point.x;
    }
    EXPECT_THAT(sampler->heard, ElementsAre("open", "lock"));

    // With the lock gone the button beneath takes the press.
    lock->game_object().set_active(false);
    EXPECT_TRUE(UiSystem::press_at(engine, centre).pressed);
    EXPECT_THAT(sampler->heard, ElementsAre("open", "lock", "locked"));
    // A picture that does not catch presses lets them through.
    canvas->find_child("Cover")->get_component<Image>()->raycast_target = false;
    EXPECT_EQ(UiSystem::of(engine).hit_test(centre + Vec2{-280, 0}).button, open);
    // Under a switched-off canvas a button takes no press; switched on, it takes them again.
    GameObject* group = &rect("Group", canvas, {100, 100}, {0, -250})->game_object();
    auto* controls = group->add_component<Canvas>();
    button_at("Horn", group, {}, "horn");
    controls->set_enabled(false);
    const Vec2 horn = centre + Vec2{0, 250};
    EXPECT_FALSE(UiSystem::press_at(engine, horn).target);
    controls->set_enabled(true);
    EXPECT_TRUE(UiSystem::press_at(engine, horn).pressed);
    EXPECT_THAT(sampler->heard, ElementsAre("open", "lock", "locked", "horn"));
    // A canvas drawn later covers one drawn earlier.
    GameObject* overlay = canvas_object(1, "Overlay");
    rect("Blocker", overlay, {2000, 2000})->game_object().add_component<Image>();
    EXPECT_FALSE(UiSystem::press_at(engine, centre).pressed);
}

} // namespace
} // namespace furrow::testing
