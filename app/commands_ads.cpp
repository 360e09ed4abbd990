// Play-script commands for the simulated ad network: fill, latency and show
// failures as settings, the viewer's close and reward, and what is on screen.
#include "ads/ad_manager.h"
#include "app/script_runner.h"
#include "platform/services/ad_network.h"

#include <string>

namespace furrow {
namespace {

AdKind kind(const Word& word) {
    if (!word.quoted)
        if (auto k = kind_from_name(word.text)) return *k;
    throw ScriptError("no ad kind \"" + word.text +
                      "\" (banner, interstitial, appopen, rewarded, rewardedinterstitial)");
}

// Banners have slots of their own (`expect banner`); these are the full-screen kinds.
AdKind full_screen_kind(const Word& word) {
    const AdKind k = kind(word);
    if (k == AdKind::banner)
        throw ScriptError("a banner is no full-screen ad; use expect banner SLOT");
    return k;
}

// `ads fill on|off` for every kind, `ads fill KIND on|off` for one.
void ads_fill(ScriptRun& run, Args args) {
    AdNetwork& network = AdNetwork::of(run.engine());
    if (args.size() == 1) {
        network.set_fill(run.choice(args[0], "on", "off"));
        return;
    }
    const AdKind k = kind(args[0]);
    network.set_fill(k, run.choice(args[1], "on", "off"));
}

void ads_latency(ScriptRun& run, Args args) {
    AdNetwork::of(run.engine()).set_latency(run.non_negative(args[0]));
}

// `ads cap KIND SECONDS`: the network fills a kind at most once per that many seconds.
void ads_cap(ScriptRun& run, Args args) {
    AdNetwork::of(run.engine())
        .set_frequency_cap(full_screen_kind(args[0]), run.non_negative(args[1]));
}

void ads_failshow(ScriptRun& run, Args args) {
    AdNetwork::of(run.engine()).fail_next_show(full_screen_kind(args[0]));
}

// The viewer's actions report like `press`: they fail when no ad is there to act on.
void ads_close(ScriptRun& run, Args) {
    run.check(AdNetwork::of(run.engine()).close_showing(), "a full-screen ad on screen", "none");
}

void ads_reward(ScriptRun& run, Args) {
    run.check(AdNetwork::of(run.engine()).reward_showing(),
              "a rewarded ad on screen, its reward not yet earned", "none");
}

// What the player could see of a full-screen kind: on screen, loaded and able to show, or
// neither.
std::string ad_state(const AdNetwork& network, AdKind k) {
    return network.showing(k) ? "showing" : network.ready(k) ? "ready" : "none";
}

const std::string& wanted_state(const Word& word) {
    if (word.quoted || (word.text != "showing" && word.text != "ready" && word.text != "none"))
        throw ScriptError("expected showing, ready or none, not \"" + word.text + "\"");
    return word.text;
}

void expect_ad(ScriptRun& run, Args args) {
    const AdKind k = full_screen_kind(args[0]);
    const std::string& want = wanted_state(args[1]);
    const std::string have = ad_state(AdNetwork::of(run.engine()), k);
    run.check(have == want, std::string(kind_name(k)) + " " + want, have);
}

// Loads answer after the network's latency and shows open in a later frame, so a script
// waits for them rather than counting frames.
void until_ad(ScriptRun& run, Args args) {
    const AdKind k = full_screen_kind(args[0]);
    const std::string& want = wanted_state(args[1]);
    double seconds = 60;
    if (args.size() > 2) {
        seconds = run.number(args[2]);
        if (seconds <= 0) throw ScriptError("a time limit is more than 0 seconds");
    }
    const AdNetwork& network = AdNetwork::of(run.engine());
    const bool reached = run.run_until([&] { return ad_state(network, k) == want; }, seconds);
    run.check(reached,
              std::string(kind_name(k)) + " " + want + " within " + to_text(seconds) + " s",
              ad_state(network, k));
}

// What the player sees of a slot: its view on screen, created but not on screen,
// or no view at all (no ad manager, ads stopped, not started yet).
void expect_banner(ScriptRun& run, Args args) {
    const int slot = run.integer(args[0]);
    const std::string& want = args[1].text;
    if (args[1].quoted || (want != "shown" && want != "hidden" && want != "none"))
        throw ScriptError("expected shown, hidden or none, not \"" + want + "\"");
    std::string have = "none";
    if (const AdmobAdManager* ads = AdmobAdManager::instance.get().get())
        if (slot >= 0 && slot < static_cast<int>(ads->_bannerView.size()))
            if (const auto& view = ads->_bannerView[static_cast<std::size_t>(slot)])
                have = view->visible() ? "shown" : "hidden";
    run.check(have == want, "banner " + std::to_string(slot) + " " + want, have);
}

const CommandRegistration ads_commands{{
    {"ads fill", "ads fill on|off | ads fill KIND on|off", 1, 2, ads_fill},
    {"ads latency", "ads latency SECONDS", 1, 1, ads_latency},
    {"ads cap", "ads cap KIND SECONDS", 2, 2, ads_cap},
    {"ads failshow", "ads failshow KIND", 1, 1, ads_failshow},
    {"ads close", "ads close", 0, 0, ads_close},
    {"ads reward", "ads reward", 0, 0, ads_reward},
    {"expect ad", "expect ad KIND showing|ready|none", 2, 2, expect_ad},
    {"until ad", "until ad KIND showing|ready|none [SECONDS]", 2, 3, until_ad},
    {"expect banner", "expect banner SLOT shown|hidden|none", 2, 2, expect_banner},
}};

} // namespace
} // namespace furrow
