#pragma once
// EncryptManager: turns on transparent decryption of resource files. When enabled it installs a
// FileUtilsEncrypt as the engine's file reader, so every text or data read checks the file for
// an encryption trailer and, when present, decrypts (and inflates) it. Plain files pass through
// unchanged, so encrypted and plain files can live side by side.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Classes/resources/cipher/ResourceCipher.h"
#include "engine/platform/FileUtils.h"

class EncryptManager {
public:
    // The decrypted 16-byte trailer of an encrypted file.
    using SignInfo = zelto::crypto::SignInfo;

    static EncryptManager* getInstance();

    // enable false or an empty key: installs a FileUtilsNoEncrypt (reads unchanged).
    // Otherwise the key's first 32 bytes (zero-padded) become the content key, the vector's first
    // 16 bytes (zero-padded; the built-in default vector when empty) the content vector, and
    // FileUtilsEncrypt is installed. flags: bit 0 compress-all (without trailer mode), bit 1
    // trailer mode, bits 16 and up the round count of the trailer-key derivation.
    void setEncryptEnabled(bool enable, const std::vector<uint8_t>& key, const std::vector<uint8_t>& vector,
                           int flags);

    bool parseSignInfo(const uint8_t* data, size_t length, SignInfo& info) const;

    // Installs a FileUtilsEncrypt bound to this manager, carrying over the search paths and the
    // writable folder, and puts the writable folder in front of the search paths.
    void setupHookFuncs();

    bool isEncryptEnabled() const { return enabled_; }
    int getFlags() const { return enabled_ ? cipher_.flags() : 0; }

    // Decodes bytes read from a file in place when they are encrypted; leaves them alone
    // otherwise (and always while encryption is off).
    void decodeData(eng::Data& data) const;

    // zlib inflate with a size hint (-1 when unknown); empty on any failure.
    static std::vector<uint8_t> inflate(const uint8_t* data, size_t length, int sizeHint);

    EncryptManager(const EncryptManager&) = delete;
    EncryptManager& operator=(const EncryptManager&) = delete;

private:
    EncryptManager() = default;

    bool enabled_ = false;
    zelto::crypto::ResourceCipher cipher_;
};
