#include "ads/startup_remote_config.h"

#include "ads/ad_manager.h"
#include "platform/core/log.h"
#include "platform/services/crash_reporting.h"

#include <string>

namespace furrow {

FURROW_COMPONENT(remoteConfig);

void remoteConfig::declare(Declaration& d) {
    d.field("fetchText", fetchText).field("ads", ads);
    d.shared("dataFetched", dataFetched)
        .shared("StopShowingAllAds", StopShowingAllAds)
        .shared("WantToShowExtraIntersitialAds", WantToShowExtraIntersitialAds)
        .shared("versionToStopAds", versionToStopAds)
        .shared("BannersCombinationVal", BannersCombinationVal)
        .shared("trollyModePlacement", trollyModePlacement)
        .shared("tractorModePlacement", tractorModePlacement)
        .shared("storyModePlacement", storyModePlacement);
    d.operation("initializeFirebaseRemoteConfig", &remoteConfig::initializeFirebaseRemoteConfig);
}

// Every completion below comes back on the main thread in a later frame; the
// handle keeps a removed start-up object from being called back.
void remoteConfig::Awake() {
    Ref<remoteConfig> self(this);
    service().check_and_fix_dependencies([self](DependencyStatus status) {
        if (self) self->dependencies_checked(status);
    });
}

void remoteConfig::dependencies_checked(DependencyStatus status) {
    if (status == DependencyStatus::Available) {
        initializeFirebaseRemoteConfig();
        CrashReporting::set_report_uncaught_exceptions_as_fatal(true);
    } else {
        log_error("Could not resolve all remote config dependencies: " +
                  std::string(status_name(status)));
        // Only the ad manager leaves the start-up scene, so without the service
        // the game goes on as after a failed fetch, with the initial values.
        fetch_failed(LastFetchStatus::Failure);
    }
    log_info("Remote config dependency check done");
}

void remoteConfig::initializeFirebaseRemoteConfig() {
    log_info("Intializing Remote Config");
    // Local test values; nothing reads them, and none of the game's keys has one.
    ConfigValues defaults{
        {"config_test_string", ConfigValue("default local string")},
        {"config_test_int", ConfigValue(std::int32_t{1})},
        {"config_test_float", ConfigValue(1.0)},
        {"config_test_bool", ConfigValue(false)},
    };
    Ref<remoteConfig> self(this);
    service().set_defaults(std::move(defaults), [self] {
        if (!self) return;
        log_info("RemoteConfig configured and ready!");
        self->FetchDataAsync();
    });
}

FetchTask remoteConfig::FetchDataAsync() {
    log_info("Fetching data...");
    Ref<remoteConfig> self(this);
    // Cache expiry zero: every start asks the server.
    return service().fetch(0, [self](FetchTask task) {
        if (self) self->FetchComplete(task);
    });
}

void remoteConfig::FetchComplete(FetchTask fetchTask) {
    if (!fetchTask.is_completed()) {
        log_error("Retrieval hasn't finished.");
        return;
    }
    const FetchInfo& info = service().info();
    if (info.last_fetch_status != LastFetchStatus::Success) {
        fetch_failed(info.last_fetch_status);
        return;
    }
    Ref<remoteConfig> self(this);
    service().activate([self](bool) {
        if (self) self->values_activated();
    });
}

void remoteConfig::fetch_failed(LastFetchStatus status) {
    const std::string message = std::string("FetchComplete") + " was unsuccessful\n" +
                                "LastFetchStatus" + ": " + std::string(status_name(status));
    log_error(message);
    if (fetchText) fetchText->text = message;
    start_ads(); // with the initial values
}

void remoteConfig::values_activated() {
    RemoteConfigClient& remote = service();
    log_info("Remote data loaded and ready for use. Last fetch time " +
             date_time_text(remote.info().last_fetch_time) + ".");
    if (fetchText) fetchText->text = "Loading Scene";
    dataFetched = true;
    // A key the server did not send reads false or 0 and replaces the initial value.
    StopShowingAllAds = remote.get_value("StopShowingAllAds").as_bool();
    WantToShowExtraIntersitialAds = remote.get_value("WantToShowExtraIntersitialAds").as_bool();
    versionToStopAds = remote.get_value("versionToStopAds").as_double();
    BannersCombinationVal = remote.get_value("BannersCombinationVal").as_double();
    trollyModePlacement = remote.get_value("trollyModePlacement").as_double();
    tractorModePlacement = remote.get_value("tractorModePlacement").as_double();
    storyModePlacement = remote.get_value("storyModePlacement").as_double();
    start_ads();
    if (fetchText) fetchText->game_object().set_active(false);
}

// The scene's manager, or the instance when the scene left `ads` empty.
void remoteConfig::start_ads() {
    AdmobAdManager* manager = ads ? ads.get() : AdmobAdManager::instance.get().get();
    if (manager) manager->InitAds();
}

} // namespace furrow
