#pragma once
// File reader that decrypts resource files on the fly: the engine's own read followed by the
// cipher's trailer check and, for encrypted files, decryption and inflation. It knows only the
// cipher it decodes with; EncryptManager, which owns that cipher, installs it.
#include <string>

#include "engine/platform/FileUtils.h"

namespace zelto::crypto {
class ResourceCipher;
}

class FileUtilsEncrypt : public eng::FileUtils {
public:
    // `cipher` must outlive the reader (the manager's, which lives for the whole process).
    explicit FileUtilsEncrypt(const zelto::crypto::ResourceCipher& cipher) : cipher_(cipher) {}

    std::string getStringFromFile(const std::string& filename) override;
    eng::Data getDataFromFile(const std::string& filename) override;

private:
    const zelto::crypto::ResourceCipher& cipher_;
};
