// The advertising network the game's ads come from: a simulation of our own with
// the operations and events of a mobile ad service, deterministic and configurable.
#pragma once

#include "platform/core/engine.h"
#include "platform/services/sdk_timer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

enum class AdKind { banner, interstitial, app_open, rewarded, rewarded_interstitial };
inline constexpr int ad_kind_count = 5;

// "banner", "interstitial", "appopen", "rewarded", "rewardedinterstitial".
std::string_view kind_name(AdKind kind);
std::optional<AdKind> kind_from_name(std::string_view name);

// Why an ad did not load or show.
struct AdError {
    enum Code {
        internal_error = 0,
        invalid_request = 1,
        network_error = 2,
        no_fill = 3,
        ad_reused = 4,
        ad_not_ready = 5,
        app_not_foreground = 6,
    };
    int code = internal_error;
    std::string message;
    // The text form the game logs: "Code: 3, Message: No ad to show.".
    std::string text() const;
};

// A new request for every load. Only keywords are used by the game.
struct AdRequest {
    std::vector<std::string> keywords;
    AdRequest& add_keyword(std::string keyword) {
        keywords.push_back(std::move(keyword));
        return *this;
    }
};

struct Reward {
    std::string type;
    double amount = 0;
};

// What an impression earned, in micro units of the currency.
struct AdValue {
    std::int64_t value = 0;
    std::string currency_code;
};

class AdNetwork;

// What the four full-screen kinds share. Handlers run on the main thread, once
// per occurrence, in a frame after the one that caused them.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    virtual ~FullScreenAd() = default;
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    AdKind kind() const { return kind_; }
    const std::string& unit_id() const { return unit_id_; }
    // True while the ad can still be shown: not shown yet, not expired, not destroyed.
    bool can_show_ad() const;
    bool shown() const { return shown_; }
    bool destroyed() const { return destroyed_; }
    void destroy();
    // A text form of where the ad came from, for the log.
    std::string response_info() const;

    std::function<void()> on_opened;
    std::function<void()> on_closed;
    std::function<void(const AdError&)> on_failed_to_open;
    std::function<void()> on_impression;
    std::function<void()> on_clicked;
    std::function<void(const AdValue&)> on_paid;

protected:
    FullScreenAd(AdNetwork& network, AdKind kind, std::string unit_id, int serial);
    void show_ad(std::function<void(const Reward&)> on_reward);

private:
    friend class AdNetwork;
    AdNetwork* network_;
    std::weak_ptr<const char> network_alive_;
    AdKind kind_;
    std::string unit_id_;
    int serial_;
    bool shown_ = false;
    bool expired_ = false;
    bool destroyed_ = false;
    bool rewarded_ = false;
    std::function<void(const Reward&)> on_reward_;
};

class InterstitialAd : public FullScreenAd {
public:
    static constexpr AdKind ad_kind = AdKind::interstitial;
    InterstitialAd(AdNetwork& network, std::string unit_id, int serial)
        : FullScreenAd(network, ad_kind, std::move(unit_id), serial) {}
    void show() { show_ad(nullptr); }
};

class AppOpenAd : public FullScreenAd {
public:
    static constexpr AdKind ad_kind = AdKind::app_open;
    AppOpenAd(AdNetwork& network, std::string unit_id, int serial)
        : FullScreenAd(network, ad_kind, std::move(unit_id), serial) {}
    void show() { show_ad(nullptr); }
};

// The two rewarded kinds call `on_reward` when the viewer has earned the reward.
class RewardedAd : public FullScreenAd {
public:
    static constexpr AdKind ad_kind = AdKind::rewarded;
    RewardedAd(AdNetwork& network, std::string unit_id, int serial)
        : FullScreenAd(network, ad_kind, std::move(unit_id), serial) {}
    void show(std::function<void(const Reward&)> on_reward) { show_ad(std::move(on_reward)); }
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    static constexpr AdKind ad_kind = AdKind::rewarded_interstitial;
    RewardedInterstitialAd(AdNetwork& network, std::string unit_id, int serial)
        : FullScreenAd(network, ad_kind, std::move(unit_id), serial) {}
    void show(std::function<void(const Reward&)> on_reward) { show_ad(std::move(on_reward)); }
};

// Banners.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdSize {
    // For anchored adaptive sizes: the whole width of the screen.
    static constexpr int full_width = -1;

    int width = 0;
    int height = 0;
    bool adaptive = false;

    static AdSize banner() { return {320, 50}; }
    static AdSize medium_rectangle() { return {300, 250}; }
    static AdSize iab_banner() { return {468, 60}; }
    static AdSize leaderboard() { return {728, 90}; }

    std::string text() const; // "320x50", adaptive ones "adaptive 1920x90"
    bool operator==(const AdSize&) const = default;
};

// One banner on screen. A view whose ad has loaded is visible unless hidden.
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    const std::string& unit_id() const { return unit_id_; }
    const AdSize& size() const { return size_; }
    AdPosition position() const { return position_; }

    void load(const AdRequest& request);
    void show();
    void hide();
    void destroy();

    bool loaded() const { return loaded_; }
    bool hidden() const { return hidden_; }
    bool destroyed() const { return destroyed_; }
    // On screen: holds a loaded ad, is not hidden and not destroyed.
    bool visible() const { return loaded_ && !hidden_ && !destroyed_; }

    std::function<void()> on_loaded;
    std::function<void(const AdError&)> on_load_failed;
    std::function<void()> on_impression;
    std::function<void(const AdValue&)> on_paid;

private:
    friend class AdNetwork;
    BannerView(AdNetwork& network, std::string unit_id, AdSize size, AdPosition position);
    void impression_if_visible();

    AdNetwork* network_;
    std::weak_ptr<const char> network_alive_;
    std::string unit_id_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
    bool impression_due_ = false; // the loaded ad has not been seen yet
};

// The network of one engine (AdNetwork::of(engine)). Every callback and event
// reaches the game on the main thread through the dispatch queue, after the
// load latency (real seconds) and never within the call that caused it.
class AdNetwork : public EngineSystem {
public:
    template <class Ad>
    using Loaded = std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)>;

    explicit AdNetwork(Engine& engine);
    ~AdNetwork() override;
    static AdNetwork& of(Engine& engine) { return engine.system<AdNetwork>(); }

    // Runs `done` once the network is ready (after the load latency).
    void initialize(std::function<void()> done);
    bool initialized() const { return initialized_; }

    // One full-screen ad: InterstitialAd, AppOpenAd, RewardedAd or RewardedInterstitialAd.
    // `done` gets the ad, or no ad and the error.
    template <class Ad>
    void load(const std::string& unit_id, const AdRequest& request, Loaded<Ad> done);

    std::shared_ptr<BannerView> create_banner(const std::string& unit_id, AdSize size,
                                              AdPosition position);
    // An anchored adaptive banner for the screen's current orientation; a width
    // of AdSize::full_width takes the screen's.
    AdSize anchored_adaptive_size(int width) const;

    // Settings, so every path can be driven. Fill decides when a load answers;
    // without the device's network every load fails with a network error.
    void set_fill(bool fill) { fill_.fill(fill); }
    void set_fill(AdKind kind, bool fill) { fill_[index(kind)] = fill; }
    bool fill(AdKind kind) const { return fill_[index(kind)]; }
    void set_latency(double seconds) { latency_ = seconds < 0 ? 0 : seconds; }
    double latency() const { return latency_; }
    // At most one ad of the kind per `seconds` of real time, as a live unit's frequency cap:
    // a load answered within that time of the kind's last show gets no fill. 0: no cap.
    void set_frequency_cap(AdKind kind, double seconds) {
        cap_seconds_[index(kind)] = seconds < 0 ? 0 : seconds;
    }
    // The next show of that kind fails to open.
    void fail_next_show(AdKind kind) { fail_show_[index(kind)] = true; }
    // Loaded ads of that kind can no longer be shown (they went stale).
    void expire(AdKind kind);
    // How long a full-screen ad stays before the viewer closes it by himself
    // (real seconds; a rewarded one is watched to the end first). 0: it stays
    // until close_showing().
    void set_display_seconds(double seconds) { display_seconds_ = seconds < 0 ? 0 : seconds; }
    double display_seconds() const { return display_seconds_; }
    // Whether a full-screen ad sends the application to the background while
    // it is up, as on a phone: a pause when it opens, a resume when it closes.
    void set_pauses_application(bool pauses) { pauses_application_ = pauses; }

    // The viewer, for the full-screen ad on top of the screen. False when
    // there is none (or, for a reward, it is no rewarded ad or already paid).
    bool close_showing();
    bool reward_showing();
    bool click_showing();

    // What the network sees.
    FullScreenAd* showing(AdKind kind) const;                 // on screen, else null
    bool ready(AdKind kind) const;                            // a loaded ad can be shown
    std::vector<std::shared_ptr<BannerView>> banners() const; // live views, oldest first
    struct LoadRecord {
        AdKind kind;
        std::string unit_id;
        std::vector<std::string> keywords;
    };
    const std::vector<LoadRecord>& loads() const { return loads_; }
    int shows() const { return shows_; }

    // Its timer ticks once a frame, after the removals.
    std::span<const PhaseSlot> phases() const override {
        static constexpr PhaseSlot slots[] = {{FramePhase::removals, 10}};
        return slots;
    }
    void run(FramePhase) override { timer_.tick(); }

private:
    friend class FullScreenAd;
    friend class BannerView;
    static std::size_t index(AdKind kind) { return static_cast<std::size_t>(kind); }
    bool network_reachable() const;
    std::optional<AdError> load_outcome(AdKind kind) const;
    void show(FullScreenAd& ad, std::function<void(const Reward&)> on_reward);
    void close(const std::shared_ptr<FullScreenAd>& ad);
    void earn_reward(FullScreenAd& ad);
    void load_banner(BannerView& view, const AdRequest& request);
    // Runs an event of the ad after `delay`, if the network is still there.
    template <class Ad, class Event> void later(std::shared_ptr<Ad> ad, double delay, Event event);

    Engine& engine_;
    SdkTimer timer_;
    std::shared_ptr<const char> alive_ = std::make_shared<const char>(0);
    bool initialized_ = false;
    std::array<bool, ad_kind_count> fill_{true, true, true, true, true};
    std::array<bool, ad_kind_count> fail_show_{};
    std::array<double, ad_kind_count> cap_seconds_{};
    std::array<std::optional<double>, ad_kind_count> last_shown_{}; // real time
    double latency_ = 0.5;
    double display_seconds_ = 5;
    bool pauses_application_ = false;
    AdValue paid_value_{1500, "USD"};
    Reward reward_{"coins", 10};
    int next_serial_ = 1;
    int shows_ = 0;
    std::vector<std::weak_ptr<FullScreenAd>> ads_;
    std::vector<std::shared_ptr<FullScreenAd>> on_screen_; // bottom to top
    std::vector<std::weak_ptr<BannerView>> banners_;
    std::vector<LoadRecord> loads_;
};

} // namespace furrow
