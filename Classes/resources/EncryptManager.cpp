#include "Classes/resources/EncryptManager.h"

#include <string>

#include "Classes/resources/FileUtilsEncrypt.h"
#include "Classes/resources/FileUtilsNoEncrypt.h"
#include "engine/base/Log.h"
#include "zelto_settings/BuildSettings.h"

namespace {

// Moves the search paths and the writable folder of the current file utilities onto a new one
// before it replaces the current one.
void carryOver(eng::FileUtils* replacement) {
    eng::FileUtils* current = eng::FileUtils::getInstance();
    std::vector<std::string> paths = current->getSearchPaths();
    std::string writable = current->getWritablePath();
    // init() runs first so that the carried-over paths and folder are the last values set and win
    // over its defaults.
    replacement->init();
    replacement->setSearchPaths(paths);
    replacement->setWritablePath(writable);
}

} // namespace

EncryptManager* EncryptManager::getInstance() {
    // The single static instance outlives the readers' use of it during play; they keep only a raw
    // pointer to it.
    static EncryptManager instance;
    return &instance;
}

void EncryptManager::setEncryptEnabled(bool enable, const std::vector<uint8_t>& key,
                                       const std::vector<uint8_t>& vector, int flags) {
    if (!enable || key.empty()) {
        auto* plain = new FileUtilsNoEncrypt();
        carryOver(plain);
        // The plain reader replaces the old one before the keys are wiped, the reverse of the
        // enabling order.
        eng::FileUtils::setDelegate(plain);
        enabled_ = false;
        cipher_.setKeys({}, {}, 0, 0);
        return;
    }
    const std::vector<uint8_t> vec = vector.empty() ? zelto::settings::defaultVector() : vector;
    // Keys are set before the reader goes in, so no read can see a half-configured manager.
    cipher_.setKeys(key, vec, flags, zelto::settings::checkValue());
    enabled_ = true;
    setupHookFuncs();
}

bool EncryptManager::parseSignInfo(const uint8_t* data, size_t length, SignInfo& info) const {
    return cipher_.parseSignInfo(data, length, info);
}

void EncryptManager::setupHookFuncs() {
    auto* reader = new FileUtilsEncrypt(cipher_);
    carryOver(reader);
    std::string writable = reader->getWritablePath();
    eng::FileUtils::setDelegate(reader);
    eng::log("Writable Path:%s", writable.c_str());
    reader->addSearchPath(writable, true);
}

void EncryptManager::decodeData(eng::Data& data) const {
    // While disabled, the bytes stay exactly as they were read.
    if (!enabled_) return;
    cipher_.decode(data);
}

std::vector<uint8_t> EncryptManager::inflate(const uint8_t* data, size_t length, int sizeHint) {
    std::vector<uint8_t> out;
    zelto::crypto::ResourceCipher::inflate(data, length, sizeHint, out);
    return out;
}
