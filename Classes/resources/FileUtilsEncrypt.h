#pragma once
// File reader that decrypts resource files on the fly: the engine's own read followed by the
// manager's trailer check and, for encrypted files, decryption and inflation.
#include <string>

#include "engine/platform/FileUtils.h"

class EncryptManager;

class FileUtilsEncrypt : public eng::FileUtils {
public:
    explicit FileUtilsEncrypt(const EncryptManager* manager) : manager_(manager) {}

    std::string getStringFromFile(const std::string& filename) override;
    eng::Data getDataFromFile(const std::string& filename) override;

private:
    const EncryptManager* manager_;
};
