// restool encrypt IN OUT [--compress] / restool decrypt IN OUT: one resource file to and from
// the game's encrypted format, with the game's own cipher code and build settings.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EncryptSettings.h"
#include "PackCommands.h"

// Options may stand before, between or after the two paths. A lone "-" counts as a path, because a
// dash marks an option only when more text follows it. Returns 2 for wrong usage, 1 when a step
// fails and 0 on success.
int restoolEncrypt(int argc, char** argv) {
    std::vector<std::string> files;
    bool compress = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--compress") == 0) compress = true;
        else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "restool encrypt: unknown option %s\n", argv[i]);
            return 2;
        } else files.push_back(argv[i]);
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: restool encrypt IN OUT [--compress]\n");
        return 2;
    }
    std::vector<uint8_t> plain;
    if (!restool::readWholeFile(files[0], plain)) {
        std::fprintf(stderr, "restool encrypt: cannot read %s\n", files[0].c_str());
        return 1;
    }
    // The limit applies to the plain size, so --compress does not let a bigger file through.
    // Checking before the encoding leaves OUT untouched.
    if (plain.size() > zelto::crypto::kMaxOutput) {
        std::fprintf(stderr, "restool encrypt: %s is larger than the game reads (256 MiB)\n", files[0].c_str());
        return 1;
    }
    std::vector<uint8_t> enc = restool::gameCipher().encode(plain.data(), plain.size(), compress);
    // An empty result is taken as failure, and OUT is then not written.
    if (enc.empty()) {
        std::fprintf(stderr, "restool encrypt: encryption failed\n");
        return 1;
    }
    if (!restool::writeWholeFile(files[1], enc.data(), enc.size())) {
        std::fprintf(stderr, "restool encrypt: cannot write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}

// Takes exactly two paths and no options, with the same exit codes as restoolEncrypt.
int restoolDecrypt(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: restool decrypt IN OUT\n");
        return 2;
    }
    std::vector<uint8_t> data;
    if (!restool::readWholeFile(argv[1], data)) {
        std::fprintf(stderr, "restool decrypt: cannot read %s\n", argv[1]);
        return 1;
    }
    // The same buffer goes in encrypted and is what gets written after Decoded. The other two
    // states return before the write, so an existing OUT survives a failed decryption.
    switch (restool::gameCipher().decodeChecked(data, true)) {
    case zelto::crypto::ResourceCipher::DecodeStatus::NotEncrypted:
        std::fprintf(stderr, "restool decrypt: %s is not an encrypted resource file\n", argv[1]);
        return 1;
    case zelto::crypto::ResourceCipher::DecodeStatus::Broken:
        // Bad padding, partial blocks or a broken zlib stream: damaged, or made with other keys.
        std::fprintf(stderr, "restool decrypt: %s did not decrypt (damaged, or other keys)\n", argv[1]);
        return 1;
    case zelto::crypto::ResourceCipher::DecodeStatus::Decoded: break;
    }
    if (!restool::writeWholeFile(argv[2], data.data(), data.size())) {
        std::fprintf(stderr, "restool decrypt: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
