/*
 * Fetches the promotion list, downloads the picture of each listed unit and hands out sprites and
 * report addresses by unit name. Jobs for the list and for pictures share a fixed set of download
 * slots; when all are busy they wait in a queue that the frame tick empties. A finished list is
 * parsed at once and starts the picture jobs, while a failed list download sets a flag that the
 * retry timer in the tick picks up. Initialisation must come first, since it builds the request
 * address and installs the tick.
 */
#include "Classes/crossads/ZeltoCrossAds.h"

#include <cstdio>

#include "Classes/crossads/CrossAdsList.h"
#include "Classes/crossads/CrossAdsPicture.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/ServiceAddress.h"
#include "engine/base/FrameHooks.h"
#include "engine/base/Log.h"
#include "engine/network/Downloader.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "zelto_settings/BuildSettings.h"

using eng::network::Downloader;
using eng::network::DownloadTask;

std::string ZeltoCrossAds::_packageName;
std::string ZeltoCrossAds::_platform;
std::string ZeltoCrossAds::_requestURL;
std::string ZeltoCrossAds::_jsonData;
bool ZeltoCrossAds::_isFailedDownload = false;
bool ZeltoCrossAds::_isDownloading[ZeltoCrossAds::kSlots] = {};
std::unique_ptr<Downloader> ZeltoCrossAds::_downloader[ZeltoCrossAds::kSlots];
std::vector<ZeltoCrossAds::AdsStruct> ZeltoCrossAds::adsVector;
std::deque<ZeltoCrossAds::Job> ZeltoCrossAds::queue_;

namespace {
std::string& baseUrlOverride() {
    static std::string url;
    return url;
}
// Downloaders taken out of their slot; destroyed on the next frame, never inside their own
// callback.
std::vector<std::unique_ptr<Downloader>>& retired() {
    static std::vector<std::unique_ptr<Downloader>> r;
    return r;
}
// Zero means that the frame hook is not installed yet. reset() keeps the value, so a later
// initialisation does not add a second hook.
int hookId = 0;
bool timerRunning = false;
float timerElapsed = 0;
// Bumped by reset() so that reports of downloads started before it are ignored.
unsigned generation = 0;

// Percent-encodes everything but the unreserved characters, so a value stays one path segment.
std::string pathSegment(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte above 127 would otherwise be negative and index outside
    // the digit table. A slash, 0x2F, becomes "%2F" through digits 2 and 15.
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// For the kind "ads_view" and id 7 the path is "/cross/v2/ads_view/7/", then the encoded package
// name, then "/android".
std::string reportUrl(const char* kind, int id, const std::string& packageName) {
    char mid[64];
    std::snprintf(mid, sizeof mid, "/cross/v2/%s/%d/", kind, id);
    return ZeltoCrossAds::serviceBaseUrl() + mid + pathSegment(packageName) + "/android";
}
} // namespace

std::string ZeltoCrossAds::serviceBaseUrl() {
    return baseUrlOverride().empty() ? ServiceAddress::crossPromo() : baseUrlOverride();
}

void ZeltoCrossAds::setServiceBaseUrl(const std::string& url) { baseUrlOverride() = url; }

void ZeltoCrossAds::initWithPackageName(const std::string& packageName) {
    eng::log("ZELTOLOG | CROSS ADS - Init");
    _packageName = packageName;
    _platform = "android";
    // The list address is fixed here, so a later setServiceBaseUrl affects it only at the next
    // initialisation; the report addresses read the base at each call.
    _requestURL = serviceBaseUrl() + "/cross/v2/ads_request/" + pathSegment(_packageName) + "/" + _platform;
    if (!hookId) hookId = eng::addFrameHook([](float dt) { tick(dt); });
    timerRunning = true;
    timerElapsed = 0;
    // The timer's first run is now; it retries only after a failure, and nothing failed yet.
    if (_isFailedDownload) _isFailedDownload = false;
    downloadAds();
}

void ZeltoCrossAds::tick(float dt) {
    retired().clear();
    // Waiting downloads move on each frame, whether or not the retry timer runs.
    drainQueue();
    if (!timerRunning) return;
    timerElapsed += dt;
    while (timerElapsed >= kRetrySeconds) {
        // Subtracting instead of zeroing carries the surplus time into the next interval.
        timerElapsed -= kRetrySeconds;
        if (_isFailedDownload) {
            // Cleared before the call, because start() may set the flag again when the queue is
            // full; clearing it afterwards would lose that retry.
            _isFailedDownload = false;
            downloadAds();
        }
    }
}

int ZeltoCrossAds::getIdleDownloader() {
    for (int i = 0; i < kSlots; ++i)
        if (!_isDownloading[i]) return i;
    return -1;
}

size_t ZeltoCrossAds::queuedDownloads() { return queue_.size(); }

// Launches the job at once if a slot is free, otherwise queues it, or drops it when the queue is
// full. Only the list is asked for again after such a refusal; a dropped picture is not.
void ZeltoCrossAds::start(Job job) {
    int slot = getIdleDownloader();
    if (slot < 0) {
        if (queue_.size() >= kMaxQueuedDownloads) {
            eng::log("ZELTOLOG | CROSS ADS - download of %s refused: %zu downloads already waiting",
                     job.identifier.c_str(), queue_.size());
            if (job.isList) _isFailedDownload = true;  // the retry timer asks again later
            return;
        }
        queue_.push_back(std::move(job));
        return;
    }
    launch(slot, job);
}

void ZeltoCrossAds::drainQueue() {
    while (!queue_.empty()) {
        int slot = getIdleDownloader();
        // All slots are busy: the remaining jobs keep their order and wait for a later tick.
        if (slot < 0) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        launch(slot, job);
    }
}

void ZeltoCrossAds::launch(int slot, const Job& job) {
    // The slot's old downloader may be the one whose callback is running now: a finished list
    // frees its slot, and parseAds can start a picture in that same slot. Destroying it here would
    // destroy the callback in mid-run.
    if (_downloader[slot]) retired().push_back(std::move(_downloader[slot]));
    _downloader[slot] = std::make_unique<Downloader>();
    Downloader& d = *_downloader[slot];
    // Copied into the callbacks, which compare it with the current value and do nothing if a reset
    // came in between.
    const unsigned gen = generation;
    // The list gets the limit its reader applies and a picture the one its file check applies, so
    // the downloader and the later checks agree.
    d.setMaxFileSize(job.isList ? static_cast<int64_t>(crossads::kMaxListBytes) : crossads::kMaxPictureBytes);
    if (job.isList) {
        d.onFileTaskSuccess = [slot, gen](const DownloadTask& task) {
            if (gen != generation) return;
            eng::log("ZELTOLOG | CROSS ADS - onFileTaskSuccess");
            // Freed before parsing, so the first picture of the list can use this slot.
            _isDownloading[slot] = false;
            _jsonData = eng::FileUtils::getInstance()->getStringFromFile(task.storagePath);
            parseAds();
        };
        d.onTaskError = [slot, gen](const DownloadTask&, int, int, const std::string&) {
            if (gen != generation) return;
            eng::log("ZELTOLOG | CROSS ADS - onTaskError");
            _isDownloading[slot] = false;
            _isFailedDownload = true;
        };
    } else {
        d.onFileTaskSuccess = [slot, gen](const DownloadTask& task) {
            if (gen != generation) return;
            eng::log("ZELTOLOG | CROSS ADS - downloadImage - Success");
            _isDownloading[slot] = false;
            std::string problem = crossads::pictureFileProblem(task.storagePath);
            if (!problem.empty()) {
                eng::log("ZELTOLOG | CROSS ADS - picture %s refused: %s", task.identifier.c_str(), problem.c_str());
                // Without the removal, the refused picture would stay on disk under the unit's
                // name.
                eng::FileUtils::getInstance()->removeFile(task.storagePath);
            }
        };
        d.onTaskError = [slot, gen](const DownloadTask& task, int code, int internal, const std::string& desc) {
            if (gen != generation) return;
            eng::log("ZELTOLOG | CROSS ADS : %s, identifier(%s) error code(%d), internal error code(%d) desc(%s)",
                     task.requestURL.c_str(), task.identifier.c_str(), code, internal, desc.c_str());
            // Only frees the slot: a failed picture does not set the retry flag, which belongs to
            // the list.
            _isDownloading[slot] = false;
        };
    }
    d.createDownloadFileTask(job.url, job.storagePath, job.identifier);
    _isDownloading[slot] = true;
}

void ZeltoCrossAds::downloadAds() {
    eng::log("ZELTOLOG | CROSS ADS - downloadAds");
    auto* fu = eng::FileUtils::getInstance();
    std::string writable = fu->getWritablePath();
    if (!fu->isDirectoryExist(writable)) {
        eng::log("ZELTOLOG | CROSS ADS : create path FIRST %s", writable.c_str());
        fu->createDirectory(writable);
    }
    Job job;
    job.url = _requestURL;
    job.storagePath = writable + kListFile;
    job.identifier = kListIdentifier;
    job.isList = true;
    start(std::move(job));
}

// Stores the units and requests their pictures. A list the reader refuses leaves the known units
// as they are and does not set the retry flag.
void ZeltoCrossAds::parseAds() {
    eng::log("ZELTOLOG | CROSS ADS - parseAds");
    std::vector<CrossAdsUnit> units;
    if (!readCrossAdsList(_jsonData, units)) return;
    for (auto& u : units) {
        // Must come before the next statement, which moves the name and address out of the unit.
        if (!u.urlImage.empty()) downloadImage(u.name, u.urlImage);
        // Units are appended, so a list loaded again adds its units a second time; getAdIdByName
        // copes by searching from the end.
        adsVector.push_back({u.id, std::move(u.name), std::move(u.urlImage)});
    }
}

// Gives the picture file for a unit name, or an empty string for a name that is not acceptable,
// which callers must test. The name "robot_1" becomes "internal/unit_robot_1_ads.png" under the
// writable folder, while "a/b" and "a..b" are refused.
std::string ZeltoCrossAds::imagePathFor(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return "";
    for (unsigned char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return "";
    }
    // With prefix and suffix the file name reaches at most 5 + 200 + 8 = 213 characters, below the
    // 255 that common file systems allow.
    if (name.size() > 200) return "";
    return eng::FileUtils::getInstance()->getWritablePath() + "internal/unit_" + name + "_ads.png";
}

void ZeltoCrossAds::downloadImage(const std::string& name, const std::string& imageUrl) {
    std::string path = imagePathFor(name);
    if (path.empty()) {
        // The name comes from the network; one that could leave "internal/" gets no picture.
        eng::log("ZELTOLOG | CROSS ADS - downloadImage refused: unit name is not a plain file name");
        return;
    }
    eng::log("ZELTOLOG | CROSS ADS - downloadImage URL %s", imageUrl.c_str());
    auto* fu = eng::FileUtils::getInstance();
    std::string folder = fu->getWritablePath() + "internal/";
    if (!fu->isDirectoryExist(folder)) {
        eng::log("ZELTOLOG | CROSS ADS - downloadImage create path FIRST %s", folder.c_str());
        fu->createDirectory(folder);
    }
    Job job;
    job.url = imageUrl;
    job.storagePath = path;
    // The path begins with this same folder, so cutting its length leaves the bare file name.
    job.identifier = path.substr(folder.size());
    job.name = name;
    start(std::move(job));
}

int ZeltoCrossAds::getAdIdByName(const std::string& name) {
    // Searches from the newest entry, so the latest list decides when a name occurs more than
    // once. An unknown name gives 0, and the reports then carry that id.
    for (auto it = adsVector.rbegin(); it != adsVector.rend(); ++it)
        if (it->name == name) return it->id;
    return 0;
}

// More than a query: a file that fails is deleted. The cheap size and header check runs first, and
// only then is the whole picture decoded, which finds damage beyond the header. The decoding is
// repeated on each call.
bool ZeltoCrossAds::isLoaded(const std::string& name) {
    std::string path = imagePathFor(name);
    auto* fu = eng::FileUtils::getInstance();
    if (path.empty() || !fu->isFileExist(path)) return false;
    std::string problem = crossads::pictureFileProblem(path);
    if (!problem.empty()) {
        eng::log("ZELTOLOG | CROSS ADS - picture of %s refused: %s, removed", name.c_str(), problem.c_str());
        fu->removeFile(path);
        return false;
    }
    if (eng::Texture2D::createWithImageData(fu->getDataFromFile(path))) return true;
    eng::log("ZELTOLOG | CROSS ADS - picture of %s unreadable, removed", name.c_str());
    fu->removeFile(path);
    return false;
}

// Falls back to a sprite without a picture when the file is missing, refused or cannot be loaded.
// Unlike isLoaded it deletes nothing, so that function is the one to ask whether a picture exists.
eng::Sprite* ZeltoCrossAds::getSprite(const std::string& name) {
    std::string path = imagePathFor(name);
    if (!path.empty() && eng::FileUtils::getInstance()->isFileExist(path) &&
        crossads::pictureFileProblem(path).empty()) {
        // A newer download replaces the file under the same name: drop the cached texture.
        eng::TextureCache::instance().removeTextureForKey(path);
        if (eng::Sprite* s = eng::Sprite::create(path)) return s;
    }
    return eng::Sprite::create();
}

void ZeltoCrossAds::registerImpression(const std::string& name) {
    auto* req = new eng::network::HttpRequest();
    req->setUrl(reportUrl("ads_view", getAdIdByName(name), _packageName));
    req->setRequestType(eng::network::HttpRequest::Type::GET);
    eng::network::HttpClient::getInstance()->send(req);
    req->release();
}

// Sends no request of its own, unlike registerImpression: the click address goes to the host to be
// shown.
void ZeltoCrossAds::open(const std::string& name) {
    GlobalVar::jniShowUrl(reportUrl("ads_click", getAdIdByName(name), _packageName));
}

void ZeltoCrossAds::reset() {
    // Raised before the downloaders go, so a callback that still arrives sees a different number
    // and leaves the cleared state alone.
    ++generation;
    timerRunning = false;
    timerElapsed = 0;
    queue_.clear();
    for (int i = 0; i < kSlots; ++i) {
        if (_downloader[i]) retired().push_back(std::move(_downloader[i]));
        _isDownloading[i] = false;
    }
    // Destroys the downloaders at once instead of on the next frame, so reset() must not be called
    // from inside a download callback.
    retired().clear();
    _packageName.clear();
    _platform.clear();
    _requestURL.clear();
    _jsonData.clear();
    _isFailedDownload = false;
    adsVector.clear();
}
