// The start-up's remote values: checks the service, fetches and activates the seven
// values into class-wide fields, then starts the ad manager.
#pragma once

#include "platform/core/engine.h"
#include "platform/services/remote_config.h"
#include "platform/ui/ui.h"

namespace furrow {

class AdmobAdManager;

class remoteConfig : public Component {
public:
    // Scene settings.
    Ref<Text> fetchText;     // status line: the failure message, hidden after a good fetch
    Ref<AdmobAdManager> ads; // started at the end, whichever way the fetch went

    // Written once at start-up, read by the menus, level managers and ad manager.
    static inline Shared<bool> dataFetched{false};
    static inline Shared<bool> StopShowingAllAds{false};
    static inline Shared<bool> WantToShowExtraIntersitialAds{false};
    static inline Shared<double> versionToStopAds{0};
    static inline Shared<double> BannersCombinationVal{0};
    static inline Shared<double> trollyModePlacement{1};
    static inline Shared<double> tractorModePlacement{2};
    static inline Shared<double> storyModePlacement{0};

    void declare(Declaration& d) override;
    // The sequence starts by itself when the object is created.
    void Awake() override;

    void initializeFirebaseRemoteConfig();
    FetchTask FetchDataAsync();
    void FetchComplete(FetchTask fetchTask);

private:
    RemoteConfigClient& service() { return RemoteConfigClient::of(engine()); }
    void dependencies_checked(DependencyStatus status);
    void fetch_failed(LastFetchStatus status);
    void values_activated();
    void start_ads();
};

} // namespace furrow
