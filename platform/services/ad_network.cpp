/*
 * Simulates an ad network by turning loads, shows, clicks and closings into timed callbacks. A
 * load waits out the latency, then load_outcome picks success or an error. A full-screen ad is
 * shown through show_ad and AdNetwork::show, which puts it on on_screen_, a stack of owning
 * pointers, until close takes it off. Handlers run from timer_ callbacks, never straight from the
 * call, and those callbacks first test the alive_ token, because ads, views and pending timers can
 * outlive the network.
 */
#include "platform/services/ad_network.h"

#include "platform/device/device.h"
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>

namespace furrow {

namespace {

// Indexed by the numeric value of AdKind, so the order must match the enum; kind_from_name turns a
// position back into a kind the same way.
constexpr std::array<std::string_view, ad_kind_count> kind_names{
    "banner", "interstitial", "appopen", "rewarded", "rewardedinterstitial"};

AdError error(AdError::Code code, std::string message) {
    return AdError{code, std::move(message)};
}

bool is_rewarded(AdKind kind) {
    return kind == AdKind::rewarded || kind == AdKind::rewarded_interstitial;
}

// Forgets handles of ads and views nobody holds any more.
template <class T> void prune(std::vector<std::weak_ptr<T>>& list) {
    std::erase_if(list, [](const std::weak_ptr<T>& w) { return w.expired(); });
}

} // namespace

std::string_view kind_name(AdKind kind) {
    return kind_names[static_cast<std::size_t>(kind)];
}

std::optional<AdKind> kind_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kind_names.size(); ++i)
        if (kind_names[i] == name) return static_cast<AdKind>(i);
    return std::nullopt;
}

std::string AdError::text() const {
    return "Code: " + std::to_string(code) + ", Message: " + message;
}

std::string AdSize::text() const {
    const std::string dims = std::to_string(width) + "x" + std::to_string(height);
    return adaptive ? "adaptive " + dims : dims;
}

// ---------------------------------------------------------------- full-screen ads

FullScreenAd::FullScreenAd(AdNetwork& network, AdKind kind, std::string unit_id, int serial)
    : network_(&network), network_alive_(network.alive_), kind_(kind), unit_id_(std::move(unit_id)),
      serial_(serial) {}

// The flags are never reset, so an ad that fails this test once fails it for good and a new one
// must be loaded.
bool FullScreenAd::can_show_ad() const {
    return !shown_ && !expired_ && !destroyed_ && !network_alive_.expired();
}

void FullScreenAd::destroy() {
    destroyed_ = true;
}

std::string FullScreenAd::response_info() const {
    return "{ResponseId: sim-" + std::to_string(serial_) + ", AdUnit: " + unit_id_ +
           ", Network: simulated}";
}

void FullScreenAd::show_ad(std::function<void(const Reward&)> on_reward) {
    // Must come before the raw network_ pointer is used. With the network gone the call ends
    // without on_failed_to_open.
    if (network_alive_.expired()) return;
    network_->show(*this, std::move(on_reward));
}

// ---------------------------------------------------------------- banners

BannerView::BannerView(AdNetwork& network, std::string unit_id, AdSize size, AdPosition position)
    : network_(&network), network_alive_(network.alive_), unit_id_(std::move(unit_id)), size_(size),
      position_(position) {}

void BannerView::load(const AdRequest& request) {
    if (destroyed_ || network_alive_.expired()) return;
    network_->load_banner(*this, request);
}

void BannerView::show() {
    if (destroyed_) return;
    hidden_ = false;
    impression_if_visible();
}

void BannerView::hide() {
    hidden_ = true;
}

void BannerView::destroy() {
    destroyed_ = true;
}

// A loaded ad counts one impression, the first time it is on screen.
void BannerView::impression_if_visible() {
    if (!visible() || !impression_due_ || network_alive_.expired()) return;
    // Cleared before the event is queued, so hiding and showing the banner again does not count
    // the same ad twice. A fresh load sets it again.
    impression_due_ = false;
    const AdValue value = network_->paid_value_;
    network_->later(shared_from_this(), 0, [value](BannerView& v) {
        if (auto h = v.on_impression) h();
        if (auto h = v.on_paid) h(value);
    });
}

// ---------------------------------------------------------------- the network

AdNetwork::AdNetwork(Engine& engine) : engine_(engine), timer_(engine) {}

// Expires the token before any member is destroyed. This works because alive_ is its sole owner;
// ads, views and callbacks keep weak copies.
AdNetwork::~AdNetwork() {
    alive_.reset();
}

template <class Ad, class Event>
void AdNetwork::later(std::shared_ptr<Ad> ad, double delay, Event event) {
    // The callback owns the ad, so an event still arrives after the game has dropped its last
    // handle. A destroyed ad is not filtered out here; an event that cares must check, as
    // load_banner does.
    std::weak_ptr<const char> alive = alive_;
    timer_.after(delay, [alive, ad = std::move(ad), event = std::move(event)] {
        if (!alive.expired()) event(*ad);
    });
}

void AdNetwork::initialize(std::function<void()> done) {
    std::weak_ptr<const char> alive = alive_;
    timer_.after(latency_, [this, alive, done = std::move(done)] {
        if (alive.expired()) return;
        initialized_ = true;
        if (done) done();
    });
}

bool AdNetwork::network_reachable() const {
    const Device* device = engine_.find_system<Device>();
    return !device || device->network_reachable();
}

// Decided when the network answers, so a setting changed while a load is on
// its way counts.
std::optional<AdError> AdNetwork::load_outcome(AdKind kind) const {
    if (!network_reachable()) return error(AdError::network_error, "Network error.");
    if (!fill_[index(kind)]) return error(AdError::no_fill, "No ad to show.");
    const std::optional<double>& last = last_shown_[index(kind)];
    // With a cap of 30 and a show at 100, an answer at 120 gets no fill (20 < 30), while one at
    // 130 passes (30 < 30 is false). A kind not yet shown has no last time and is not held back.
    if (cap_seconds_[index(kind)] > 0 && last &&
        engine_.time().real_time_precise() - *last < cap_seconds_[index(kind)])
        return error(AdError::no_fill, "No ad to show.");
    return std::nullopt;
}

template <class Ad>
void AdNetwork::load(const std::string& unit_id, const AdRequest& request, Loaded<Ad> done) {
    constexpr AdKind kind = Ad::ad_kind;
    loads_.push_back({kind, unit_id, request.keywords});
    std::weak_ptr<const char> alive = alive_;
    timer_.after(latency_, [this, alive, unit_id, done = std::move(done)] {
        if (alive.expired()) return;
        std::optional<AdError> failure = load_outcome(kind);
        // Checked last, so an empty id reports a network or fill error first if one applies.
        if (!failure && unit_id.empty())
            failure = error(AdError::invalid_request, "Invalid ad unit id.");
        if (failure) {
            if (done) done(nullptr, failure);
            return;
        }
        auto ad = std::make_shared<Ad>(*this, unit_id, next_serial_++);
        // The list holds weak handles, so the caller must keep the ad until it is shown. Pruning
        // at each insert stops expired handles from piling up.
        prune(ads_);
        ads_.push_back(ad);
        if (done) done(std::move(ad), std::nullopt);
    });
}

// The template body is in this source file, so other files can link only against the kinds
// instantiated here. A new full-screen kind needs its own line.
template void AdNetwork::load<InterstitialAd>(const std::string&, const AdRequest&,
                                              Loaded<InterstitialAd>);
template void AdNetwork::load<AppOpenAd>(const std::string&, const AdRequest&, Loaded<AppOpenAd>);
template void AdNetwork::load<RewardedAd>(const std::string&, const AdRequest&, Loaded<RewardedAd>);
template void AdNetwork::load<RewardedInterstitialAd>(const std::string&, const AdRequest&,
                                                      Loaded<RewardedInterstitialAd>);

void AdNetwork::show(FullScreenAd& ad, std::function<void(const Reward&)> on_reward) {
    std::shared_ptr<FullScreenAd> self = ad.shared_from_this();
    auto failed = [this, &self](AdError why) {
        later(self, 0, [why](FullScreenAd& a) {
            if (auto h = a.on_failed_to_open) h(why);
        });
    };
    if (!ad.can_show_ad()) {
        failed(ad.shown_ ? error(AdError::ad_reused, "The ad has already been shown.")
                         : error(AdError::ad_not_ready, "The ad is not ready."));
        return;
    }
    // Marked before the forced failure below, so an ad whose show fails is used up as well. That
    // failure counts in shows_ but sets no last_shown_ time, so it starts no frequency cap.
    ad.shown_ = true;
    ++shows_;
    if (fail_show_[index(ad.kind_)]) {
        fail_show_[index(ad.kind_)] = false;
        failed(error(AdError::internal_error, "The ad failed to show."));
        return;
    }
    ad.on_reward_ = std::move(on_reward);
    last_shown_[index(ad.kind_)] = engine_.time().real_time_precise();
    // This owning pointer keeps the ad alive while it is up, even if the game lets go of its
    // handle.
    on_screen_.push_back(self);
    const AdValue value = paid_value_;
    // value and pauses are copied now, so settings changed before the event runs do not affect it.
    // on_opened runs before the application is paused.
    later(self, 0, [this, value, pauses = pauses_application_](FullScreenAd& a) {
        if (auto h = a.on_opened) h();
        if (pauses) engine_.set_application_paused(true);
        if (auto h = a.on_impression) h();
        if (auto h = a.on_paid) h(value);
    });
    if (display_seconds_ > 0) {
        // Held weakly so the timer does not prolong the life of an ad closed early. One that has
        // left on_screen_ is skipped, which avoids a second on_closed.
        std::weak_ptr<FullScreenAd> watched = self;
        std::weak_ptr<const char> alive = alive_;
        timer_.after(display_seconds_, [this, alive, watched] {
            auto a = watched.lock();
            if (alive.expired() || !a ||
                std::find(on_screen_.begin(), on_screen_.end(), a) == on_screen_.end())
                return;
            earn_reward(*a);
            close(a);
        });
    }
}

void AdNetwork::close(const std::shared_ptr<FullScreenAd>& ad) {
    std::erase(on_screen_, ad);
    // With ads stacked, closing one while another is still up must not resume the game, so the
    // resume waits until the list is empty.
    const bool resume = pauses_application_ && on_screen_.empty();
    // The game comes back first, then hears that the ad is gone.
    later(ad, 0, [this, resume](FullScreenAd& a) {
        if (resume) engine_.set_application_paused(false);
        if (auto h = a.on_closed) h();
    });
}

void AdNetwork::earn_reward(FullScreenAd& ad) {
    if (!is_rewarded(ad.kind_) || ad.rewarded_ || !ad.on_reward_) return;
    // Set now rather than in the event, so a second call before the event runs cannot pay twice.
    ad.rewarded_ = true;
    later(ad.shared_from_this(), 0, [reward = reward_](FullScreenAd& a) {
        if (auto h = a.on_reward_) h(reward);
    });
}

bool AdNetwork::close_showing() {
    if (on_screen_.empty()) return false;
    close(on_screen_.back());
    return true;
}

bool AdNetwork::reward_showing() {
    if (on_screen_.empty()) return false;
    FullScreenAd& top = *on_screen_.back();
    // Repeats the test in earn_reward, which refuses silently, so the return value can tell
    // whether a reward was queued.
    if (!is_rewarded(top.kind_) || top.rewarded_ || !top.on_reward_) return false;
    earn_reward(top);
    return true;
}

bool AdNetwork::click_showing() {
    if (on_screen_.empty()) return false;
    later(on_screen_.back(), 0, [](FullScreenAd& a) {
        if (auto h = a.on_clicked) h();
    });
    return true;
}

void AdNetwork::expire(AdKind kind) {
    // An ad already on screen is marked too but stays up, since can_show_ad alone reads the flag.
    for (const auto& w : ads_)
        if (auto ad = w.lock(); ad && ad->kind_ == kind) ad->expired_ = true;
}

FullScreenAd* AdNetwork::showing(AdKind kind) const {
    // Searched from the top, so with two ads of a kind the upper one is returned. The pointer is
    // borrowed from on_screen_.
    for (auto it = on_screen_.rbegin(); it != on_screen_.rend(); ++it)
        if ((*it)->kind_ == kind) return it->get();
    return nullptr;
}

bool AdNetwork::ready(AdKind kind) const {
    return std::any_of(ads_.begin(), ads_.end(), [kind](const std::weak_ptr<FullScreenAd>& w) {
        auto ad = w.lock();
        return ad && ad->kind_ == kind && ad->can_show_ad();
    });
}

std::shared_ptr<BannerView> AdNetwork::create_banner(const std::string& unit_id, AdSize size,
                                                     AdPosition position) {
    std::shared_ptr<BannerView> view(new BannerView(*this, unit_id, size, position));
    prune(banners_);
    banners_.push_back(view);
    return view;
}

std::vector<std::shared_ptr<BannerView>> AdNetwork::banners() const {
    std::vector<std::shared_ptr<BannerView>> out;
    for (const auto& w : banners_)
        if (auto v = w.lock(); v && !v->destroyed()) out.push_back(std::move(v));
    return out;
}

AdSize AdNetwork::anchored_adaptive_size(int width) const {
    const RenderSystem* render = engine_.find_system<RenderSystem>();
    const Vec2 screen = render ? render->screen_size : Vec2{1280, 720};
    const int screen_width = static_cast<int>(std::lround(screen.x));
    const int screen_height = static_cast<int>(std::lround(screen.y));
    const int w = width == AdSize::full_width ? screen_width : std::max(0, width);
    // The height follows the short side of the screen in landscape and the
    // banner's width in portrait, kept to a banner's usual range.
    const int basis = screen_width > screen_height ? screen_height : w;
    // A 1920x1080 screen gives 1080 / 8 = 135, cut to 90; a 600x1000 screen at full width gives
    // 600 / 8 = 75; a 320-wide banner in portrait gives 40, raised to 50. A square screen counts
    // as portrait.
    return AdSize{w, std::clamp(basis / 8, 50, 90), true};
}

void AdNetwork::load_banner(BannerView& view, const AdRequest& request) {
    loads_.push_back({AdKind::banner, view.unit_id_, request.keywords});
    later(view.shared_from_this(), latency_, [this](BannerView& v) {
        // The view may have been destroyed during the latency; it then gets neither handler.
        if (v.destroyed_) return;
        std::optional<AdError> failure = load_outcome(AdKind::banner);
        if (!failure && v.unit_id_.empty())
            failure = error(AdError::invalid_request, "Invalid ad unit id.");
        // A failed reload leaves loaded_ untouched, so an ad from an earlier load remains visible.
        if (failure) {
            if (auto h = v.on_load_failed) h(*failure);
            return;
        }
        v.loaded_ = true;
        v.impression_due_ = true;
        if (auto h = v.on_loaded) h();
        // After the game's handler, which may have hidden it.
        v.impression_if_visible();
    });
}

} // namespace furrow
