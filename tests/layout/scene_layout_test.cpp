// Every scene's UI at the screen shapes players have: each panel as it is shown
// stays on the screen, the buttons of one panel do not cover each other, every
// text fits its rectangle in the game's font, and every picture shown is one
// our generator makes.
#include "level/field_work.h"
#include "level/level_rules.h"
#include "level/tractor_field_work.h"
#include "menu/chosen_item_mark.h"
#include "menu/customisation_shop_row.h"
#include "platform/store/store.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_snap.h"
#include "platform/window/font.h"
#include "tests/support/engine_fixture.h"
#include "tools/art/pictures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace furrow {
namespace {

struct ScreenShape {
    const char* name;
    float width, height;
};

// 16:9, 4:3, a tall phone held sideways and upright.
constexpr ScreenShape shapes[] = {
    {"16:9", 1280, 720}, {"4:3", 1024, 768}, {"19.5:9", 1560, 720}, {"9:19.5", 720, 1560}};

// The scenes a player meets, and the profiling harness.
std::vector<std::string> scene_names() {
    std::ifstream in(testing::game_scene_dir() / "build.json");
    std::vector<std::string> names = nlohmann::json::parse(in).get<std::vector<std::string>>();
    names.push_back("Profiling");
    return names;
}

GlyphFont& game_font() {
    static std::unique_ptr<GlyphFont> font = [] {
        std::string error;
        auto f = GlyphFont::load(GlyphFont::default_path(), error);
        if (!f) ADD_FAILURE() << error;
        return f;
    }();
    return *font;
}

// Why the text does not fit the rectangle at that pixel size, or "" when it does:
// lines wrap at spaces, a word may not break, and every line must stand inside.
std::string misfit(const std::string& text, float size, const ScreenRect& rect) {
    const FontAtlas& atlas = game_font().atlas(size);
    const float k = size / static_cast<float>(atlas.pixel_size);
    std::vector<std::uint32_t> cps;
    decode_utf8(text, cps);
    auto advance = [&](std::uint32_t cp) {
        auto it = atlas.glyphs.find(cp);
        return (it == atlas.glyphs.end() ? atlas.glyphs.at('?') : it->second).advance * k;
    };
    constexpr float slack = 0.5f;
    int lines = 1;
    float line = 0;
    std::size_t i = 0;
    while (i < cps.size()) {
        if (cps[i] == '\n') {
            ++lines, line = 0, ++i;
            continue;
        }
        if (cps[i] == ' ') {
            line += advance(' '), ++i;
            continue;
        }
        float word = 0;
        std::size_t j = i;
        for (; j < cps.size() && cps[j] != ' ' && cps[j] != '\n'; ++j)
            word += advance(cps[j]);
        if (word > rect.width + slack) return "a word is wider than the rectangle";
        if (line > 0 && line + word > rect.width + slack) ++lines, line = 0;
        line += word;
        i = j;
    }
    if (static_cast<float>(lines) * atlas.line_height() * k > rect.height + slack)
        return std::to_string(lines) + " line(s) are taller than the rectangle";
    return "";
}

// The characters of the text the game's font draws as '?', or "" when it has them all.
std::string unknown_glyphs(const std::string& text, float size) {
    const FontAtlas& atlas = game_font().atlas(size);
    std::vector<std::uint32_t> cps;
    decode_utf8(text, cps);
    std::string out;
    for (std::uint32_t cp : cps)
        if (cp != '\n' && !atlas.glyphs.count(cp)) out += "U+" + std::to_string(cp) + " ";
    return out;
}

std::string describe(const ScreenRect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return s.str();
}

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

// The box the glyphs of a drawn text cover, or nothing when it draws no ink.
std::optional<ScreenRect> ink(const UiItem& item) {
    std::vector<GlyphQuad> quads;
    game_font().layout(*item.text, item.rect, item.font_size, item.align, quads);
    if (quads.empty()) return std::nullopt;
    float x0 = quads[0].rect.x, y0 = quads[0].rect.y, x1 = x0, y1 = y0;
    for (const GlyphQuad& q : quads) {
        x0 = std::min(x0, q.rect.x), y0 = std::min(y0, q.rect.y);
        x1 = std::max(x1, q.rect.x + q.rect.z), y1 = std::max(y1, q.rect.y + q.rect.w);
    }
    return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}

bool covers_all(const ScreenRect& outer, const ScreenRect& inner) {
    return outer.x <= inner.x + 0.5f && outer.y <= inner.y + 0.5f &&
           outer.x + outer.width >= inner.x + inner.width - 0.5f &&
           outer.y + outer.height >= inner.y + inner.height - 0.5f;
}

// Whether the painted picture of that name is opaque in its four corners.
bool solid_corners(const std::string& name) {
    static std::map<std::string, bool> known;
    if (auto it = known.find(name); it != known.end()) return it->second;
    bool solid = false;
    for (const art::Picture& p : art::pictures()) {
        if (p.name != name) continue;
        art::Canvas c(p.width, p.height);
        p.paint(c);
        solid = true;
        for (const auto& [x, y] :
             {std::pair{0, 0}, {p.width - 1, 0}, {0, p.height - 1}, {p.width - 1, p.height - 1}})
            solid = solid && c.at(x, y).a >= 0.99f;
    }
    return known[name] = solid;
}

bool under_canvas(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->get_component<Canvas>()) return true;
    return false;
}

// A scrolled list's pages slide in and out of view by design.
bool on_a_scrolled_page(const GameObject& o) {
    for (const GameObject* p = o.parent(); p; p = p->parent())
        if (const auto* list = p->parent() ? p->parent()->get_component<ScrollSnap>() : nullptr;
            list && list->content.get() && &list->content->game_object() == p)
            return true;
    return false;
}

bool inside(const GameObject& o, const GameObject& root) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

// The name without its trailing number: "Info12" and "Info0" are one family.
std::string stem(const std::string& name) {
    std::size_t end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    return name.substr(0, end);
}

// Laid out on the same rectangle of their parent.
bool same_place(const GameObject& a, const GameObject& b) {
    const auto* ra = a.get_component<RectTransform>();
    const auto* rb = b.get_component<RectTransform>();
    return ra && rb && ra->anchor_min == rb->anchor_min && ra->anchor_max == rb->anchor_max &&
           ra->pivot == rb->pivot && ra->anchored_position == rb->anchored_position &&
           ra->size_delta == rb->size_delta;
}

// What the game hides when it shows `part` (shown): the others of its family (one level's
// info, one vehicle's specs, one numbered panel), the other pages of the menu, a button
// whose place it takes (Buy where Select stood), and a sibling on exactly its rectangle
// (the two faces of one switch: MUTED where SOUND stood).
std::vector<GameObject*> shown_in_place_of(GameObject& part) {
    std::vector<GameObject*> out;
    GameObject* parent = part.parent();
    if (!parent) return out;
    UiSystem& ui = UiSystem::of(part.engine());
    const auto rect = ui.screen_rect(part);
    for (const auto& child : parent->children()) {
        GameObject* o = child.get();
        if (o == &part || !o->active_self()) continue;
        bool swap = parent->name() == "Panels" ||
                    (!stem(o->name()).empty() && stem(o->name()) == stem(part.name()) &&
                     o->name() != part.name());
        if (!swap && o->get_component<Button>() && part.get_component<Button>() && rect)
            if (const auto r = ui.screen_rect(*o)) swap = overlap(*r, *rect);
        if (!swap) swap = same_place(*o, part);
        if (swap) out.push_back(o);
    }
    return out;
}

class SceneLayout : public testing::EngineTest,
                    public ::testing::WithParamInterface<std::tuple<std::string, int>> {
protected:
    SceneLayout() : EngineTest(testing::game_scene_dir()) {}

    const ScreenShape& shape() const { return shapes[std::get<1>(GetParam())]; }

    // Everything the UI draws now, checked against the rules; `view` names what is shown.
    // `shown` is a part shown over the start state: it may take a sibling's place (a Buy
    // button where Select stood), since the game shows one or the other.
    void check(const std::string& view, const GameObject* shown = nullptr) {
        UiSystem& ui = UiSystem::of(engine);
        const Vec2 screen = ui.screen_size();
        std::set<std::string> pictures;
        for (const auto& p : art::pictures())
            pictures.insert(p.name);
        engine.for_each_object([&](GameObject& o) {
            if (!o.active_in_hierarchy() || !under_canvas(o)) return;
            const auto rect = ui.screen_rect(o);
            if (!rect) return;
            const auto* image = o.get_component<Image>();
            const auto* text = o.get_component<Text>();
            const bool drawn = (image && image->is_active_and_enabled() && image->color.a > 0) ||
                               (text && text->is_active_and_enabled() && !text->text.empty());
            if (drawn && !on_a_scrolled_page(o)) {
                EXPECT_TRUE(rect->x >= -0.5f && rect->y >= -0.5f &&
                            rect->x + rect->width <= screen.x + 0.5f &&
                            rect->y + rect->height <= screen.y + 0.5f)
                    << view << ": " << o.path() << " at " << describe(*rect)
                    << " leaves the screen";
            }
            // A camera's render texture (the minimap) is drawn by the game, not painted.
            if (image && image->is_active_and_enabled() && image->sprite.get() &&
                !dynamic_cast<const RenderTexture*>(image->sprite->texture.get())) {
                EXPECT_TRUE(pictures.count(image->sprite->name()))
                    << view << ": " << o.path() << " shows \"" << image->sprite->name()
                    << "\", which no generator paints";
            }
            // A picture over the whole screen (a background, a fade) shows nothing of what is
            // behind in its corners, even while it is see-through (a fade at rest).
            if (image && image->is_active_and_enabled() && image->sprite.get() &&
                covers_all(*rect, {0, 0, screen.x, screen.y})) {
                EXPECT_TRUE(solid_corners(image->sprite->name()))
                    << view << ": " << o.path() << " fills the screen with \""
                    << image->sprite->name() << "\", whose corners let the world show through";
            }
            // A picture kept to its shape needs a shape to keep: its texture's size.
            if (image && image->preserve_aspect) {
                const Texture* t = image->sprite ? image->sprite->texture.get() : nullptr;
                EXPECT_TRUE(t && t->width > 0 && t->height > 0)
                    << view << ": " << o.path() << " keeps the shape of a sprite of no known size";
            }
            // Buttons side by side on one panel must each take their own presses.
            std::vector<std::pair<const GameObject*, ScreenRect>> buttons;
            for (const auto& child : o.children()) {
                const auto* b = child->get_component<Button>();
                if (!b || !b->is_active_and_enabled()) continue;
                if (auto r = ui.screen_rect(*child)) buttons.emplace_back(child.get(), *r);
            }
            for (std::size_t a = 0; a < buttons.size(); ++a)
                for (std::size_t b = a + 1; b < buttons.size(); ++b)
                    if (buttons[a].first != shown && buttons[b].first != shown) {
                        EXPECT_FALSE(overlap(buttons[a].second, buttons[b].second))
                            << view << ": " << buttons[a].first->path() << " "
                            << describe(buttons[a].second) << " overlaps "
                            << buttons[b].first->path() << " " << describe(buttons[b].second);
                    }
        });
        // Texts as they are drawn: at the canvas's scale, in their rectangles.
        UiList list;
        ui.build(list);
        for (const UiItem& item : list.items) {
            if (item.kind != UiItem::Kind::text || !item.text || item.text->empty()) continue;
            const ScreenRect rect{item.rect.x, item.rect.y, item.rect.z, item.rect.w};
            EXPECT_EQ(misfit(*item.text, item.font_size, rect), "")
                << view << ": \"" << *item.text << "\" at " << item.font_size << " px in "
                << describe(rect);
            EXPECT_EQ(unknown_glyphs(*item.text, item.font_size), "")
                << view << ": \"" << *item.text << "\" is drawn with question marks";
        }
        check_presses(view, shown);
        check_marks_apart(view);
        check_texts_apart(view, list);
        check_button_margins(view, list);
        if (shown) check_nothing_over_a_screen(view, *shown, list);
    }

    // A part that fills the screen with a solid picture (a loading screen) replaces what was
    // there: nothing outside it is drawn over it, not even a text still empty that fills in
    // later (a title typing itself out).
    void check_nothing_over_a_screen(const std::string& view, const GameObject& shown,
                                     const UiList& list) {
        const auto* image = shown.get_component<Image>();
        if (!image) return;
        const Vec2 screen = UiSystem::of(engine).screen_size();
        std::map<std::uint64_t, const GameObject*> owner;
        engine.for_each_object([&](GameObject& o) {
            for (const auto& c : o.components())
                owner[static_cast<std::uint64_t>(c->instance_id())] = &o;
        });
        std::size_t cover = list.items.size();
        for (std::size_t i = 0; i < list.items.size() && cover == list.items.size(); ++i) {
            const UiItem& item = list.items[i];
            if (item.source == static_cast<std::uint64_t>(image->instance_id()) &&
                item.kind == UiItem::Kind::image && item.color.a >= 0.99f &&
                covers_all({item.rect.x, item.rect.y, item.rect.z, item.rect.w},
                           {0, 0, screen.x, screen.y}))
                cover = i;
        }
        for (std::size_t i = cover + 1; i < list.items.size(); ++i) {
            const GameObject* o = owner[list.items[i].source];
            EXPECT_TRUE(o && inside(*o, shown))
                << view << ": " << (o ? o->path() : std::string("something")) << " is drawn over "
                << shown.path() << ", which fills the screen";
        }
    }

    // The centre of every button a player sees takes the press: nothing drawn over it, seen
    // or not, catches it first. With a part shown, its own buttons.
    void check_presses(const std::string& view, const GameObject* shown) {
        UiSystem& ui = UiSystem::of(engine);
        const Vec2 screen = ui.screen_size();
        engine.for_each_object([&](GameObject& o) {
            const auto* button = o.get_component<Button>();
            if (!button || !button->is_active_and_enabled() || !button->interactable) return;
            if (!under_canvas(o) || on_a_scrolled_page(o)) return;
            if (shown && !inside(o, *shown)) return;
            const auto rect = ui.screen_rect(o);
            if (!rect || rect->width < 1 || rect->height < 1) return;
            const Vec2 c = rect->center();
            if (c.x < 0 || c.y < 0 || c.x >= screen.x || c.y >= screen.y) return;
            const UiHit hit = ui.hit_test(c);
            // A button inside it (a lock over a locked mode) may take it instead.
            const bool own =
                hit.button.get() == button || (hit.button && hit.target && inside(*hit.target, o));
            EXPECT_TRUE(own) << view << ": a press on " << o.path() << " at " << describe(*rect)
                             << " lands on "
                             << (hit.target ? hit.target->path() : std::string("nothing"));
        });
    }

    // A chosen item's frame stands clear of its neighbours: a gap of at least `gap` canvas
    // units to every other frame and to every button beside it but the one it frames.
    void check_marks_apart(const std::string& view) {
        constexpr float gap = 4;
        UiSystem& ui = UiSystem::of(engine);
        struct Placed {
            const ChosenItemMark* mark;
            ScreenRect rect;
            float units; // screen pixels per canvas unit there
        };
        std::vector<Placed> marks;
        for (ChosenItemMark* mark : engine.find_components<ChosenItemMark>()) {
            if (!mark->game_object().active_in_hierarchy()) continue;
            mark->Update(); // where this frame puts it, though the panel was shown just now
            const auto* picture = mark->get_component<Image>();
            const auto rect = ui.screen_rect(mark->game_object());
            const auto* place = mark->get_component<RectTransform>();
            if (!picture || !picture->is_active_and_enabled() || !rect || !place ||
                place->size_delta.x <= 0)
                continue;
            marks.push_back({mark, *rect, rect->width / place->size_delta.x});
        }
        auto grown = [](const Placed& p) {
            const float g = gap * p.units;
            return ScreenRect{p.rect.x - g, p.rect.y - g, p.rect.width + 2 * g,
                              p.rect.height + 2 * g};
        };
        for (std::size_t a = 0; a < marks.size(); ++a) {
            const Placed& m = marks[a];
            for (std::size_t b = a + 1; b < marks.size(); ++b)
                EXPECT_FALSE(overlap(grown(m), marks[b].rect))
                    << view << ": " << m.mark->game_object().path() << " " << describe(m.rect)
                    << " runs into " << marks[b].mark->game_object().path() << " "
                    << describe(marks[b].rect);
            const int chosen = engine.store().get(m.mark->key);
            const GameObject* framed =
                chosen >= 0 && static_cast<std::size_t>(chosen) < m.mark->items.size()
                    ? m.mark->items[static_cast<std::size_t>(chosen)].get()
                    : nullptr;
            engine.for_each_object([&](GameObject& o) {
                const auto* button = o.get_component<Button>();
                if (&o == framed || !button || !button->is_active_and_enabled()) return;
                if (!inside(o, *m.mark->game_object().parent())) return;
                const auto r = ui.screen_rect(o);
                EXPECT_FALSE(r && overlap(grown(m), *r))
                    << view << ": " << m.mark->game_object().path() << " " << describe(m.rect)
                    << " runs into " << o.path();
            });
        }
    }

    // A button's label keeps clear of the button's sides: its ink stands at least `margin`
    // canvas units inside the picture it is written on (the frame the button's picture paints
    // takes about half of that).
    void check_button_margins(const std::string& view, const UiList& list) {
        constexpr float margin = 12;
        UiSystem& ui = UiSystem::of(engine);
        std::map<std::uint64_t, const Text*> texts;
        engine.for_each_object([&](GameObject& o) {
            if (const auto* t = o.get_component<Text>())
                texts[static_cast<std::uint64_t>(t->instance_id())] = t;
        });
        for (const UiItem& item : list.items) {
            if (item.kind != UiItem::Kind::text || !item.text || item.text->empty()) continue;
            const Text* text = texts[item.source];
            if (!text || text->font_size <= 0) continue;
            const GameObject& label = text->game_object();
            const GameObject* face = label.get_component<Button>() ? &label : label.parent();
            const auto* picture = face ? face->get_component<Image>() : nullptr;
            if (!face || !face->get_component<Button>() || !picture ||
                !picture->is_active_and_enabled() || picture->color.a <= 0)
                continue;
            const auto box = ink(item);
            const auto edge = ui.screen_rect(*face);
            // A caption under a tile is not written on it.
            if (!box || !edge ||
                !covers_all(*edge, {item.rect.x, item.rect.y, item.rect.z, item.rect.w}))
                continue;
            const float m = margin * item.font_size / static_cast<float>(text->font_size);
            EXPECT_TRUE(box->x >= edge->x + m - 0.5f &&
                        box->x + box->width <= edge->x + edge->width - m + 0.5f)
                << view << ": \"" << *item.text << "\" " << describe(*box) << " runs within "
                << margin << " units of the edge of " << face->path() << " " << describe(*edge);
        }
    }

    // No two texts that are not one inside the other share pixels, unless a solid picture
    // drawn between them hides the lower one there.
    void check_texts_apart(const std::string& view, const UiList& list) {
        std::map<std::uint64_t, const GameObject*> owner;
        engine.for_each_object([&](GameObject& o) {
            for (const auto& c : o.components())
                owner[static_cast<std::uint64_t>(c->instance_id())] = &o;
        });
        std::vector<std::pair<std::size_t, ScreenRect>> inked;
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const UiItem& item = list.items[i];
            if (item.kind != UiItem::Kind::text || !item.text || item.color.a <= 0) continue;
            if (const GameObject* o = owner[item.source]; !o || on_a_scrolled_page(*o)) continue;
            if (auto box = ink(item)) inked.emplace_back(i, *box);
        }
        for (std::size_t a = 0; a < inked.size(); ++a)
            for (std::size_t b = a + 1; b < inked.size(); ++b) {
                const auto& [ia, ra] = inked[a];
                const auto& [ib, rb] = inked[b];
                if (!overlap(ra, rb)) continue;
                const GameObject* oa = owner[list.items[ia].source];
                const GameObject* ob = owner[list.items[ib].source];
                if (inside(*oa, *ob) || inside(*ob, *oa)) continue;
                bool hidden = false;
                for (std::size_t k = ia + 1; k < ib && !hidden; ++k) {
                    const UiItem& cover = list.items[k];
                    hidden =
                        cover.kind == UiItem::Kind::image && cover.color.a >= 0.99f &&
                        covers_all({cover.rect.x, cover.rect.y, cover.rect.z, cover.rect.w}, ra);
                }
                EXPECT_TRUE(hidden) << view << ": \"" << *list.items[ia].text << "\" ("
                                    << oa->path() << ") and \"" << *list.items[ib].text << "\" ("
                                    << ob->path() << ") are drawn over each other";
            }
    }
};

TEST_P(SceneLayout, EveryPanelFitsTheScreen) {
    const std::string scene = std::get<0>(GetParam());
    RenderSystem::of(engine).screen_size = {shape().width, shape().height};
    ASSERT_TRUE(engine.load_scene_now(scene)) << scene;
    frames(2);
    check(scene + " at " + shape().name);
    // Each hidden part of a canvas as the game shows it: alone, over what is shown at start.
    std::vector<GameObject*> hidden;
    engine.for_each_object([&](GameObject& o) {
        if (!o.active_self() && under_canvas(o) && o.parent() && o.parent()->active_in_hierarchy())
            hidden.push_back(&o);
    });
    for (GameObject* panel : hidden) {
        panel->set_active(true);
        const std::vector<GameObject*> swapped = shown_in_place_of(*panel);
        for (GameObject* o : swapped)
            o->set_active(false);
        check(scene + " at " + shape().name + " with " + panel->path() + " shown", panel);
        panel->set_active(false);
        for (GameObject* o : swapped)
            o->set_active(true);
    }
}

// A shop row holding more items than it shows, at every place along it: the arrows and the
// items in view fit, take their presses and stay clear of the row's other buttons. The rows
// are made short of slots here, so this holds before a row outgrows its room.
TEST_P(SceneLayout, EveryShopRowFitsAtEveryPlaceAsItScrolls) {
    const std::string scene = std::get<0>(GetParam());
    RenderSystem::of(engine).screen_size = {shape().width, shape().height};
    ASSERT_TRUE(engine.load_scene_now(scene)) << scene;
    frames(2);
    for (ShopItemRow* row : engine.find_components<ShopItemRow>()) {
        const int count = static_cast<int>(row->items().size());
        if (count < 2) continue;
        row->slots = count - 1;
        for (int first = 0; first < 2; ++first) {
            row->Scroll(first - row->first_shown());
            ASSERT_EQ(row->first_shown(), first);
            frames(1);
            check(scene + " at " + shape().name + " with " + row->game_object().path() +
                  " scrolled to item " + std::to_string(first));
        }
    }
}

class GameScenes : public testing::EngineTest {
protected:
    GameScenes() : EngineTest(testing::game_scene_dir()) {}
};

// A picture or text outside every canvas is never drawn.
TEST_F(GameScenes, EveryPictureAndTextStandsUnderACanvas) {
    for (const std::string& scene : scene_names()) {
        ASSERT_TRUE(engine.load_scene_now(scene)) << scene;
        engine.for_each_object([&](GameObject& o) {
            const bool ui = o.get_component<Image>() || o.get_component<Text>();
            EXPECT_TRUE(!ui || under_canvas(o))
                << scene << ": " << o.path() << " is under no canvas";
        });
    }
}

// A level's panels stop time, and the on-screen controls (the walking stick, the wheel and
// pedals) could not be used beside them: none of them is drawn or takes a press while a
// panel is up, and all come back when it goes.
TEST_F(GameScenes, NoControlIsShownBesideALevelPanel) {
    for (const char* scene : {"StoryMode", "TractorMode", "CargoMode"}) {
        ASSERT_TRUE(engine.load_scene_now(scene)) << scene;
        frames(2);
        std::vector<Ref<GameObject>> panels;
        for (int i = 0; i <= 4; ++i)
            panels.emplace_back(engine.find("/Canvas/Panel" + std::to_string(i)));
        // Both sets shown, as on foot and after boarding.
        std::set<std::uint64_t> controls;
        std::vector<const GameObject*> roots;
        std::vector<Vec2> centres;
        for (const char* path : {"/Canvas/WalkControls", "/Canvas/DrivingControls"}) {
            GameObject* root = engine.find(path);
            ASSERT_TRUE(root) << scene << ": " << path;
            root->set_active(true);
            roots.push_back(root);
            engine.for_each_object([&](GameObject& o) {
                if (!inside(o, *root)) return;
                for (const auto& c : o.components())
                    controls.insert(static_cast<std::uint64_t>(c->instance_id()));
                if (const auto* image = o.get_component<Image>();
                    image && image->raycast_target && o.active_in_hierarchy())
                    if (const auto r = UiSystem::of(engine).screen_rect(o))
                        centres.push_back(r->center());
            });
        }
        frames(1);
        auto drawn = [&] {
            UiList list;
            UiSystem::of(engine).build(list);
            return std::count_if(list.items.begin(), list.items.end(),
                                 [&](const UiItem& item) { return controls.count(item.source); });
        };
        auto caught = [&] {
            int n = 0;
            for (const Vec2 c : centres)
                if (const UiHit hit = UiSystem::of(engine).hit_test(c); hit.target)
                    for (const GameObject* root : roots)
                        n += inside(*hit.target, *root);
            return n;
        };
        const auto playing = drawn();
        EXPECT_GT(playing, 0) << scene;
        EXPECT_GT(caught(), 0) << scene;
        for (int i = 0; i <= 4; ++i) {
            if (!panels[static_cast<std::size_t>(i)]) continue;
            level_rules::show_panel(engine, panels, i);
            frames(1);
            EXPECT_EQ(drawn(), 0) << scene << " with panel " << i;
            EXPECT_EQ(caught(), 0) << scene << " with panel " << i;
            level_rules::hide_all(panels);
            engine.time().set_time_scale(1);
            frames(1);
            EXPECT_EQ(drawn(), playing) << scene << " after panel " << i;
        }
    }
}

// A bar's fill is drawn over its track: no picture of the bar's own (under the filled
// image, or beside it under the same parent and drawn after it) covers the fill. And the
// field-work counters fill the image that is drawn filled.
TEST_F(GameScenes, EveryFillIsDrawnOverItsTrack) {
    for (const std::string& scene : scene_names()) {
        ASSERT_TRUE(engine.load_scene_now(scene)) << scene;
        frames(1);
        std::vector<Image*> fills;
        engine.for_each_object([&](GameObject& o) {
            if (auto* image = o.get_component<Image>(); image && image->fill && under_canvas(o))
                fills.push_back(image);
        });
        for (Image* fill : fills)
            for (GameObject* o = &fill->game_object(); o; o = o->parent())
                o->set_active(true);
        std::map<std::uint64_t, const GameObject*> owner;
        engine.for_each_object([&](GameObject& o) {
            for (const auto& c : o.components())
                owner[static_cast<std::uint64_t>(c->instance_id())] = &o;
        });
        UiList list;
        UiSystem::of(engine).build(list);
        for (const Image* fill : fills) {
            const GameObject& bar = fill->game_object();
            const auto id = static_cast<std::uint64_t>(fill->instance_id());
            auto at = std::find_if(list.items.begin(), list.items.end(),
                                   [&](const UiItem& item) { return item.source == id; });
            ASSERT_NE(at, list.items.end()) << scene << ": " << bar.path() << " is not drawn";
            const ScreenRect drawn{at->rect.x, at->rect.y, at->rect.z, at->rect.w};
            for (auto later = at + 1; later != list.items.end(); ++later) {
                const GameObject* o = owner[later->source];
                if (later->kind != UiItem::Kind::image || !o) continue;
                const bool own = inside(*o, bar) || (bar.parent() && o->parent() == bar.parent());
                const ScreenRect r{later->rect.x, later->rect.y, later->rect.z, later->rect.w};
                EXPECT_FALSE(own && overlap(drawn, r))
                    << scene << ": " << o->path() << " is drawn over the fill of " << bar.path();
            }
        }
        for (const auto* counter : engine.find_components<MaterialChanger>())
            EXPECT_TRUE(counter->progressBar && counter->progressBar->fill)
                << scene << ": " << counter->game_object().path() << " fills no filled bar";
        for (const auto* counter : engine.find_components<MaterialChangertractor>())
            EXPECT_TRUE(counter->progressBar && counter->progressBar->fill)
                << scene << ": " << counter->game_object().path() << " fills no filled bar";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLayout,
                         ::testing::Combine(::testing::ValuesIn(scene_names()),
                                            ::testing::Range(0,
                                                             static_cast<int>(std::size(shapes)))),
                         [](const auto& info) {
                             std::string shape = shapes[std::get<1>(info.param)].name;
                             std::replace(shape.begin(), shape.end(), ':', '_');
                             std::replace(shape.begin(), shape.end(), '.', '_');
                             return std::get<0>(info.param) + "_" + shape;
                         });

} // namespace
} // namespace furrow
