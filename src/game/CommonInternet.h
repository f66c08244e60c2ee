// CommonInternet: the game's single gateway to the phone's online services (advertising,
// sharing, the rating page, leaderboards) and the connectivity probe that decides whether
// the free-coin offer is active.
//
// A singleton created on first use. Everything runs on the main thread; the probe's answer
// arrives there too. Sharing, rating and leaderboards do nothing on a platform that is
// neither iOS nor Android.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {
struct HttpResponse;
}

class CommonInternet {
public:
    static CommonInternet* sharedCommonInternet();
    // Drops the object; an answer still on its way is then ignored (tests).
    static void destroyInstance();
    virtual ~CommonInternet() = default;

    void checkAndShowAdBannerTop();
    void checkAndShowAdBannerBot();
    void hideAdBanner();
    void checkAndShowAdPopup();
    void shareFacebook();
    void openUrl(const std::string& url);
    void rate(const std::string& url);
    void showLeaderbroads();
    // Sends the eight board values (classic totals, then endless bests) to the leaderboards.
    void submitScore();
    // Starts the probe and returns at once; the answer sets isConnectAviable.
    void checkConnectAviable();
    bool getIsConnectAviable() const { return isConnectAviable; }
    void setIsConnectAviable(bool value) { isConnectAviable = value; }

    // Who opens URLs (the application object unless a test puts a recorder here).
    using UrlOpener = std::function<void(const std::string& url)>;
    void setUrlOpener(UrlOpener opener) { urlOpener = std::move(opener); }

private:
    CommonInternet() = default;
    void onProbeAnswer(const engine::HttpResponse* response);

    bool isConnectAviable = false;
    UrlOpener urlOpener;
    // Probe answers hold a weak reference: one arriving after the object is gone is dropped.
    std::shared_ptr<CommonInternet*> self = std::make_shared<CommonInternet*>(this);
};
