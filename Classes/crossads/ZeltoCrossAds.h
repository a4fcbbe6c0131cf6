#pragma once
// The cross-promotion client: fetches the list of the maker's promotion units for this app,
// keeps it in memory and in the writable folder ("internal/ZELAds.json"), downloads one picture
// per unit ("internal/unit_<name>_ads.png"), and reports impressions and clicks.
// Everything runs on the main thread: download callbacks and the retry timer (a frame hook that
// counts game time) arrive there.
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Sprite;
namespace network {
class Downloader;
}
} // namespace eng

class ZeltoCrossAds {
public:
    struct AdsStruct {
        int id = 0;
        std::string name;
        std::string urlImage;
    };

    static constexpr int kSlots = 25;
    // Downloads that may wait for a free slot; further ones are refused (and logged). One list
    // holds at most crossads::kMaxUnits pictures, so this is only reached by a hostile service.
    static constexpr size_t kMaxQueuedDownloads = 100;
    static constexpr float kRetrySeconds = 25.0f;
    static constexpr const char* kListFile = "internal/ZELAds.json";
    static constexpr const char* kListIdentifier = "ZELAds.json";

    static std::string _packageName;
    static std::string _platform;
    static std::string _requestURL;
    static std::string _jsonData;
    static bool _isFailedDownload;
    static bool _isDownloading[kSlots];
    static std::unique_ptr<eng::network::Downloader> _downloader[kSlots];
    static std::vector<AdsStruct> adsVector;

    static void initWithPackageName(const std::string& packageName);
    static void downloadAds();
    static void parseAds();
    static void downloadImage(const std::string& name, const std::string& imageUrl);
    // The first free slot, or -1 when all are busy.
    static int getIdleDownloader();
    // The id of the last unit with that name; 0 when there is none.
    static int getAdIdByName(const std::string& name);
    // The unit's picture exists, passes the picture checks (CrossAdsPicture.h) and decodes; a
    // picture failing either is deleted.
    static bool isLoaded(const std::string& name);
    // A sprite of the unit's picture (a fresh read of the file), or an empty sprite when there
    // is none or it fails the picture checks.
    static eng::Sprite* getSprite(const std::string& name);
    static void registerImpression(const std::string& name);
    static void open(const std::string& name);

    // "unit_<name>_ads.png" under the writable folder's "internal/", or "" when the name could
    // steer the path (empty, longer than 200, anything but letters, digits, '_', '-', '.', or
    // containing "..").
    static std::string imagePathFor(const std::string& name);
    // The service's base address (a build setting; tests point it at their own server).
    static std::string serviceBaseUrl();
    static void setServiceBaseUrl(const std::string& url);
    // Downloads waiting for a free slot.
    static size_t queuedDownloads();
    // Back to "not started" (tests): stops the timer, forgets the list and the queue, and cancels
    // every download.
    static void reset();

private:
    struct Job {
        std::string url, storagePath, identifier, name;
        bool isList = false;
    };
    static void start(Job job);
    static void launch(int slot, const Job& job);
    static void tick(float dt);
    static void drainQueue();
    static std::deque<Job> queue_;
};
