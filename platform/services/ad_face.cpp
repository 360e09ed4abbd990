/*
 * Shows the ad network's test ads and the consent form as UI objects on a canvas of its own.
 * sync() reads the ad and consent systems, builds the object tree the first time something has to
 * be shown, then passes the visible banners and the topmost full-screen ad to the two show methods
 * and switches the form itself. State flows one way: the buttons only call back into those
 * systems, and a later sync() hides whatever they no longer report.
 */
#include "platform/services/ad_face.h"

#include "platform/services/consent.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui.h"

#include <cmath>
#include <string>

namespace furrow {

namespace {

const Color card_colour{0.08f, 0.09f, 0.12f, 1};
const Color creative_colour{0.93f, 0.93f, 0.93f, 1};
const Color ink{0.15f, 0.15f, 0.18f, 1};
const Color paper{0.97f, 0.96f, 0.92f, 1};
const Color white{1, 1, 1, 1};
const Color gold{1, 0.85f, 0.3f, 1};
const Color green{0.4f, 0.7f, 0.32f, 1};

// Reuses a RectTransform already there, so the same object can be laid out again and again, as
// show_banners() does with its slots.
RectTransform& rect(GameObject& o, Vec2 anchor_min, Vec2 anchor_max, Vec2 pivot, Vec2 position,
                    Vec2 size) {
    auto* r = o.get_component<RectTransform>();
    if (!r) r = o.add_component<RectTransform>();
    r->anchor_min = anchor_min;
    r->anchor_max = anchor_max;
    r->pivot = pivot;
    r->anchored_position = position;
    r->size_delta = size;
    return *r;
}

// Anchors in opposite corners with no extra size make the object take up its parent's whole
// rectangle.
RectTransform& fill(GameObject& o) {
    return rect(o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
}

// Unlike rect(), this adds a component on every call, so call it once per object.
Image& image(GameObject& o, Color colour, bool catches = true) {
    auto* i = o.add_component<Image>();
    i->color = colour;
    i->raycast_target = catches;
    return *i;
}

Text& text(GameObject& o, std::string value, int size, Color colour) {
    auto* t = o.add_component<Text>();
    t->text = std::move(value);
    t->font_size = size;
    t->color = colour;
    t->alignment = TextAlign::middle_center;
    return *t;
}

// Banner, and a value outside the enumerators, falls through to the last return. Without a default
// case a compiler can warn when a new kind is left out.
const char* kind_label(AdKind kind) {
    switch (kind) {
    case AdKind::interstitial:
        return "Interstitial";
    case AdKind::app_open:
        return "App open";
    case AdKind::rewarded:
        return "Rewarded";
    case AdKind::rewarded_interstitial:
        return "Rewarded interstitial";
    case AdKind::banner:
        break;
    }
    return "Banner";
}

// Where a banner of that position stands: its anchor, which is also its pivot.
Vec2 anchor_of(AdPosition position) {
    // Using one point as both anchor and pivot sets a banner flush with its edge or corner without
    // an offset: TopRight puts the banner's own top right corner on its parent's.
    switch (position) {
    case AdPosition::Top:
        return {0.5f, 1};
    case AdPosition::Bottom:
        return {0.5f, 0};
    case AdPosition::TopLeft:
        return {0, 1};
    case AdPosition::TopRight:
        return {1, 1};
    case AdPosition::BottomLeft:
        return {0, 0};
    case AdPosition::BottomRight:
        return {1, 0};
    case AdPosition::Center:
        break;
    }
    return {0.5f, 0.5f};
}

// The order of this list is the priority: with several ads showing at once, only the first kind
// found gets the card.
FullScreenAd* topmost(const AdNetwork& network) {
    for (AdKind kind :
         {AdKind::rewarded, AdKind::rewarded_interstitial, AdKind::interstitial, AdKind::app_open})
        if (FullScreenAd* ad = network.showing(kind)) return ad;
    return nullptr;
}

} // namespace

void AdFace::build() {
    GameObject* root = engine_.create_object_in(engine_.surviving_scene(), "AdFace");
    root_.reset(root);
    root->add_component<Canvas>()->sort_order = sort_order;
    auto* scaler = root->add_component<CanvasScaler>();
    // The sizes and offsets below are in units of this 1280 by 720 layout.
    scaler->reference_resolution = {1280, 720};
    scaler->screen_match_mode = ScreenMatchMode::expand;

    banners_.reset(engine_.create_object("Banners", root));

    // The full-screen test ad.
    GameObject* card = engine_.create_object("FullScreen", root);
    card_.reset(card);
    fill(*card);
    image(*card, card_colour);
    GameObject* title = engine_.create_object("Title", card);
    rect(*title, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {900, 110});
    text(*title, "Test Ad", 80, white);
    GameObject* kind = engine_.create_object("Kind", card);
    rect(*kind, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 60});
    card_kind_.reset(&text(*kind, "", 36, creative_colour));
    GameObject* countdown = engine_.create_object("Countdown", card);
    rect(*countdown, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -90}, {900, 60});
    card_countdown_.reset(&text(*countdown, "", 40, gold));
    GameObject* close = engine_.create_object("Close", card);
    // Anchor and pivot are the top right corner, so negative offsets move the button inwards, 24
    // units from both edges.
    rect(*close, {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {96, 96});
    image(*close, creative_colour);
    // The press only tells the network. The card stays up until a sync() finds no ad showing. The
    // listener holds `this`, so the button must not outlive this object.
    close->add_component<Button>()->on_click.add_listener(
        [this] { AdNetwork::of(engine_).close_showing(); });
    GameObject* mark = engine_.create_object("Label", close);
    fill(*mark);
    text(*mark, "X", 48, ink);
    card->set_active(false);

    // The consent form.
    GameObject* consent = engine_.create_object("ConsentForm", root);
    consent_.reset(consent);
    fill(*consent);
    // Covers the whole canvas, dimming what is behind the form and catching presses that miss it.
    image(*consent, {0, 0, 0, 0.7f});
    GameObject* form = engine_.create_object("Form", consent);
    rect(*form, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {820, 420});
    image(*form, paper);
    GameObject* heading = engine_.create_object("Title", form);
    rect(*heading, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -30}, {740, 70});
    text(*heading, "Your privacy", 48, ink);
    GameObject* body = engine_.create_object("Body", form);
    rect(*body, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {740, 150});
    text(*body,
         "We and our partners use data from this device to show you ads. Tap Consent to allow it.",
         30, ink);
    GameObject* agree = engine_.create_object("Consent", form);
    rect(*agree, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 30}, {260, 80});
    image(*agree, green);
    agree->add_component<Button>()->on_click.add_listener(
        [this] { ConsentInformation::of(engine_).dismiss_form(); });
    GameObject* agree_label = engine_.create_object("Label", agree);
    fill(*agree_label);
    text(*agree_label, "CONSENT", 32, ink);
    consent->set_active(false);
}

// Either system may be absent, which counts as having nothing to show.
void AdFace::sync() {
    const AdNetwork* network = engine_.find_system<AdNetwork>();
    const ConsentInformation* consent = engine_.find_system<ConsentInformation>();
    // Holds shared pointers, so the banners stay alive until this call is done with them.
    std::vector<std::shared_ptr<BannerView>> visible;
    if (network)
        for (auto& banner : network->banners())
            if (banner->visible()) visible.push_back(banner);
    FullScreenAd* ad = network ? topmost(*network) : nullptr;
    const bool form = consent && consent->form_showing();
    // Once the tree exists this no longer returns early, since the calls below also do the hiding.
    if (!root_ && visible.empty() && !ad && !form) return;
    if (!root_) build();
    show_banners(visible);
    show_full_screen(ad);
    if (GameObject* c = consent_.get()) c->set_active(form);
}

void AdFace::show_banners(const std::vector<std::shared_ptr<BannerView>>& visible) {
    GameObject* holder = banners_.get();
    if (!holder) return;
    // Slots are added up to the largest number of banners seen at once and then reused: with three
    // slots and one visible banner, slots 1 and 2 are switched off.
    while (slots_.size() < visible.size()) {
        GameObject* slot = engine_.create_object("Banner" + std::to_string(slots_.size()), holder);
        // A test creative is a picture: it takes no presses from the game's buttons.
        image(*slot, creative_colour, false);
        GameObject* label = engine_.create_object("Label", slot);
        fill(*label);
        text(*label, "", 20, ink);
        slots_.emplace_back(slot);
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        GameObject* slot = slots_[i].get();
        if (!slot) continue;
        if (i >= visible.size()) {
            slot->set_active(false);
            continue;
        }
        const BannerView& banner = *visible[i];
        const AdSize& size = banner.size();
        const Vec2 anchor = anchor_of(banner.position());
        const auto h = static_cast<float>(size.height);
        // A full-width banner is anchored from 0 to 1 across, so its width of 0 means no more and
        // no less than the parent's. Bottom gives anchors (0, 0) and (1, 0), with only the height
        // taken from the ad. Layout and label are set on every call because a slot may hold a
        // different banner than last time.
        if (size.adaptive || size.width == AdSize::full_width)
            rect(*slot, {0, anchor.y}, {1, anchor.y}, anchor, {}, {0, h});
        else
            rect(*slot, anchor, anchor, anchor, {}, {static_cast<float>(size.width), h});
        // The label must stay the slot's first child, as it was created above.
        if (Text* label = slot->child(0)->get_component<Text>())
            label->text = "Test Ad " + size.text();
        slot->set_active(true);
    }
}

void AdFace::show_full_screen(FullScreenAd* ad) {
    GameObject* card = card_.get();
    if (!card) return;
    if (!ad) {
        card->set_active(false);
        // Forgetting the ad makes the countdown start afresh if the same one is shown again.
        on_card_.reset();
        return;
    }
    const double now = engine_.time().real_time_precise();
    // The weak pointer locks to null once its ad is gone, so a new ad at the same address still
    // counts as new and gets its own label and start time.
    if (on_card_.lock().get() != ad) {
        on_card_ = ad->weak_from_this();
        card_since_ = now;
        if (Text* kind = card_kind_.get()) kind->text = kind_label(ad->kind());
    }
    const bool pays = ad->kind() == AdKind::rewarded || ad->kind() == AdKind::rewarded_interstitial;
    if (Text* countdown = card_countdown_.get()) {
        if (!pays) {
            countdown->text.clear();
        } else {
            AdNetwork& network = AdNetwork::of(engine_);
            // A display time of zero or less falls back to reward_seconds.
            const double span =
                network.display_seconds() > 0 ? network.display_seconds() : reward_seconds;
            // Counted from the first sync() that saw the ad. This clock drives only the text;
            // nothing here grants the reward. Rounding up keeps "0 s" from appearing: with a span
            // of 5, 0.2 seconds in leaves 4.8 and reads 5, the last second reads 1, and at 0 the
            // text changes.
            const double left = span - (now - card_since_);
            // The network pays when the viewer has watched to the end; the card counts down.
            countdown->text =
                left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                         : std::string("Reward earned: close the ad");
        }
    }
    card->set_active(true);
}

} // namespace furrow
