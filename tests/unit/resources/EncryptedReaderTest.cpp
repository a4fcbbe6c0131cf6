// The encrypted-file reader installed by EncryptManager: trailer check, AES-256-CBC contents,
// padding rule, inflation with the size hint, and pass-through of everything else. Encrypted
// files are built here independently of the game's encoder (OpenSSL EVP directly, and the openssl
// command-line tool), so a fault shared by encoder and decoder cannot hide.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "Classes/resources/EncryptManager.h"
#include "Classes/resources/FileUtilsEncrypt.h"
#include "Classes/resources/FileUtilsNoEncrypt.h"
#include "ResTestSupport.h"
#include "engine/base/Log.h"
#include "zelto_settings/BuildSettings.h"

using namespace restest;

namespace {

Bytes evp(const EVP_CIPHER* c, const Bytes& key, const Bytes& iv, const Bytes& in, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, c, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(in.size() + 32);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + m));
    return out;
}

// The trailer key worked out step by step from the key, the vector and the round count.
Bytes referenceTrailerKey(const Bytes& key, const Bytes& iv, int rounds) {
    Bytes t(iv.begin(), iv.begin() + 16);
    Bytes k(key.begin(), key.begin() + 16);
    for (int i = 0; i < std::max(rounds, 1); ++i) {
        t = evp(EVP_aes_128_ecb(), k, {}, t, true);
        k = t;
    }
    return t;
}

Bytes zlibCompress(const Bytes& in) {
    uLongf n = compressBound(static_cast<uLong>(in.size()));
    Bytes out(n);
    compress2(out.data(), &n, in.data(), static_cast<uLong>(in.size()), 6);
    out.resize(n);
    return out;
}

// Builds encrypted files byte by byte with the development build settings.
struct Crafter {
    Bytes key = zelto::settings::contentKey();
    Bytes iv = zelto::settings::contentVector();
    uint32_t check = zelto::settings::checkValue();
    Bytes trailerKey = referenceTrailerKey(key, iv, zelto::settings::roundCount());

    // `padded` must be whole blocks; it is encrypted as it is (the caller chooses the padding).
    Bytes body(const Bytes& padded) const { return evp(EVP_aes_256_cbc(), key, iv, padded, true); }
    static Bytes pkcs7(Bytes b) {
        size_t pad = 16 - b.size() % 16;
        b.insert(b.end(), pad, static_cast<uint8_t>(pad));
        return b;
    }
    Bytes trailer(uint8_t flags, int32_t size, uint32_t a = 0x01020304u, bool goodCheck = true) const {
        Bytes t(16, 0);
        uint32_t b = goodCheck ? (a ^ check) : (a ^ check ^ 1u);
        for (int i = 0; i < 4; ++i) {
            t[i] = uint8_t(a >> (8 * i));
            t[4 + i] = uint8_t(b >> (8 * i));
            t[9 + i] = uint8_t(uint32_t(size) >> (8 * i));
        }
        t[8] = flags;
        t[13] = 0xAA; // reserved bytes are ignored
        return evp(EVP_aes_128_ecb(), trailerKey, {}, t, true);
    }
    Bytes file(const Bytes& content, uint8_t flags, int32_t size) const {
        Bytes f = body(pkcs7(content));
        Bytes t = trailer(flags, size);
        f.insert(f.end(), t.begin(), t.end());
        return f;
    }
};

class EncryptedReaderTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        enableGameEncryption();
    }
    static void enableGameEncryption() {
        EncryptManager::getInstance()->setEncryptEnabled(true, zelto::settings::contentKey(),
                                                         zelto::settings::contentVector(),
                                                         zelto::settings::encryptFlags());
    }
    Bytes readBack(const std::string& name, const Bytes& stored) {
        writeFile(assets / name, stored);
        return eng::FileUtils::getInstance()->getDataFromFile(name);
    }
    Crafter craft;
};

TEST_F(EncryptedReaderTest, TrailerKeyMatchesAStepByStepDerivation) {
    zelto::crypto::ResourceCipher c;
    for (int rounds : {0, 1, 2, 37, 300}) {
        auto got = zelto::crypto::ResourceCipher::deriveTrailerKey(craft.key.data(), craft.iv.data(), rounds);
        EXPECT_EQ(hex(got.data(), 16), hex(referenceTrailerKey(craft.key, craft.iv, rounds))) << rounds;
    }
}

// Files that are not ours come back byte for byte, whatever their length.
TEST_F(EncryptedReaderTest, PlainFilesPassUnchanged) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    Bytes pngFile = png;
    Bytes rest = randomBytes(3000, 7);
    pngFile.insert(pngFile.end(), rest.begin(), rest.end());
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"one byte", {0x42}},
        {"png", pngFile},
        {"16 bytes", randomBytes(16, 1)},
        {"17 bytes", randomBytes(17, 2)},
        {"32 bytes", randomBytes(32, 3)},
        {"json text", textBytes(5000, 4)},
        {"trailer with a bad check", [&] {
             Bytes f = craft.body(Crafter::pkcs7(textBytes(100, 5)));
             Bytes t = craft.trailer(0, 100, 7, /*goodCheck=*/false);
             f.insert(f.end(), t.begin(), t.end());
             return f;
         }()},
    };
    for (const auto& [label, bytes] : cases) {
        EXPECT_EQ(readBack("plain.bin", bytes), bytes) << label;
        writeFile(assets / "plain.bin", bytes);
        std::string s = eng::FileUtils::getInstance()->getStringFromFile("plain.bin");
        EXPECT_EQ(Bytes(s.begin(), s.end()), bytes) << label << " (as text)";
    }
    EXPECT_TRUE(eng::FileUtils::getInstance()->getDataFromFile("missing.png").empty());
}

// A 16-byte file is never taken for an encrypted one, even when it is a valid trailer.
TEST_F(EncryptedReaderTest, SixteenByteTrailerAloneIsPlain) {
    Bytes t = craft.trailer(0, 0);
    EXPECT_EQ(readBack("t.bin", t), t);
    EncryptManager::SignInfo info;
    EXPECT_FALSE(EncryptManager::getInstance()->parseSignInfo(t.data(), t.size(), info));
}

TEST_F(EncryptedReaderTest, TrailerFieldsAreRead) {
    Bytes f = craft.file(textBytes(40, 1), 1, 40);
    EncryptManager::SignInfo info;
    ASSERT_TRUE(EncryptManager::getInstance()->parseSignInfo(f.data(), f.size(), info));
    EXPECT_EQ(info.flags, 1);
    EXPECT_EQ(info.size, 40);
    EXPECT_EQ(info.checkA ^ info.checkB, zelto::settings::checkValue());
}

// Decryption outcomes by trailer flags and content: flags 0 returns the decrypted bytes as they
// are (even when they happen to be a zlib stream); bit 0 or bit 1 inflates.
TEST_F(EncryptedReaderTest, FlagsDecideInflation) {
    const Bytes text = textBytes(20000, 9);
    const Bytes z = zlibCompress(text);
    struct Case {
        const char* label;
        Bytes content;
        uint8_t flags;
        int32_t size;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"flags 0, plain content", text, 0, int32_t(text.size()), text},
        {"flags 0, zlib content is not inflated", z, 0, int32_t(text.size()), z},
        {"bit 0, size known", z, 1, int32_t(text.size()), text},
        {"bit 0, size -1", z, 1, -1, text},
        {"bit 1, size known", z, 2, int32_t(text.size()), text},
        {"bits 0 and 1", z, 3, int32_t(text.size()), text},
        {"other bits only", z, 4, int32_t(text.size()), z},
        {"empty content", {}, 0, 0, {}},
        {"broken zlib stream", Bytes{0x78, 0x9c, 1, 2, 3, 4, 5}, 1, 100, {}},
        {"truncated zlib stream", Bytes(z.begin(), z.begin() + z.size() / 2), 1, int32_t(text.size()), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(readBack("f.bin", craft.file(c.content, c.flags, c.size)), c.expected) << c.label;
}

// Size field of any value: an honest stream still inflates whenever the value leaves room for
// it, and no value makes the reader over-allocate or overrun.
TEST_F(EncryptedReaderTest, AnySizeFieldIsSafe) {
    const Bytes noisy = randomBytes(30000, 3); // barely compressible: inflates within 4 x input
    const Bytes zn = zlibCompress(noisy);
    for (int32_t size : {-1, 0, 1, 15, 29999, 30000, 30001, 1 << 20, INT32_MAX, INT32_MIN, -2, -1000})
        EXPECT_EQ(readBack("n.bin", craft.file(zn, 1, size)), noisy) << size;

    const Bytes text = textBytes(200000, 4); // compresses far more than 4 x
    const Bytes zt = zlibCompress(text);
    ASSERT_GT(text.size(), 4 * zt.size());
    // Negative values count as unknown.
    for (int32_t size : {-1, -7, INT32_MIN, 200000, 300000, INT32_MAX})
        EXPECT_EQ(readBack("t.bin", craft.file(zt, 1, size)), text) << size;
    // A size field far below the real size is only a reservation: the content comes out whole.
    for (int32_t size : {0, 10, 1000})
        EXPECT_EQ(readBack("t.bin", craft.file(zt, 1, size)), text) << size;
}

// A stream that inflates far beyond the absolute limit fails cleanly even when the size field
// claims it is fine.
TEST_F(EncryptedReaderTest, InflationBombIsCapped) {
    z_stream zs{};
    ASSERT_EQ(deflateInit2(&zs, 1, Z_DEFLATED, MAX_WBITS, 9, Z_RLE), Z_OK);
    Bytes zeros(1 << 20, 0), out;
    Bytes buf(1 << 16);
    for (int i = 0; i <= 300; ++i) {
        zs.next_in = zeros.data();
        zs.avail_in = i < 300 ? uInt(zeros.size()) : 0;
        int flush = i < 300 ? Z_NO_FLUSH : Z_FINISH;
        do {
            zs.next_out = buf.data();
            zs.avail_out = uInt(buf.size());
            deflate(&zs, flush);
            out.insert(out.end(), buf.data(), buf.data() + (buf.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    EXPECT_TRUE(readBack("bomb.bin", craft.file(out, 1, INT32_MAX)).empty());
}

// The padding rule never reaches outside the decrypted bytes: a count at or above the length
// leaves nothing, a zero count keeps everything.
TEST_F(EncryptedReaderTest, PaddingByteOfAnyValue) {
    Bytes block = textBytes(32, 6);
    struct Case {
        uint8_t last;
        size_t expectedLength;
    };
    for (Case c : std::vector<Case>{{0, 32}, {1, 31}, {16, 16}, {31, 1}, {32, 0}, {33, 0}, {200, 0}, {255, 0}}) {
        Bytes padded = block;
        padded.back() = c.last;
        Bytes f = craft.body(padded);
        Bytes t = craft.trailer(0, 32);
        f.insert(f.end(), t.begin(), t.end());
        Bytes got = readBack("p.bin", f);
        ASSERT_EQ(got.size(), c.expectedLength) << int(c.last);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), padded.begin())) << int(c.last);
    }
}

// Contents that are not whole AES blocks cannot be ours: they yield an empty result.
TEST_F(EncryptedReaderTest, PartialBlocksYieldNothing) {
    for (size_t extra : {1u, 5u, 15u}) {
        Bytes f = craft.body(Crafter::pkcs7(textBytes(40, 2)));
        f.resize(f.size() + extra, 0x5A);
        Bytes t = craft.trailer(0, 40);
        f.insert(f.end(), t.begin(), t.end());
        EXPECT_TRUE(readBack("x.bin", f).empty()) << extra;
    }
}

// Files encrypted with the openssl command-line tool (contents with -aes-256-cbc, the trailer
// with -aes-128-ecb -nopad under a trailer key also derived with the tool) decrypt to the
// original.
TEST_F(EncryptedReaderTest, OpensslCommandLineFilesDecrypt) {
    if (!haveTool("openssl")) GTEST_SKIP() << "openssl tool not installed";
    const std::string keyHex = hex(craft.key), ivHex = hex(craft.iv);
    // Trailer key, one openssl run per round.
    fs::path blk = root / "blk";
    writeFile(blk, craft.iv);
    std::string k = keyHex.substr(0, 32);
    for (int i = 0; i < zelto::settings::roundCount(); ++i) {
        ASSERT_EQ(run("openssl enc -aes-128-ecb -nopad -K " + k + " -in " + blk.string() + " -out " + blk.string() + ".o"), 0);
        fs::rename(blk.string() + ".o", blk);
        k = hex(readFile(blk));
    }
    const std::string trailerKeyHex = k;
    EXPECT_EQ(trailerKeyHex, hex(craft.trailerKey));

    const Bytes text = textBytes(70001, 11);
    struct Case {
        const char* label;
        Bytes content;
        uint8_t flags;
        int32_t size;
    };
    for (const Case& c : std::vector<Case>{{"plain content", text, 0, int32_t(text.size())},
                                           {"zlib content", zlibCompress(text), 1, int32_t(text.size())},
                                           {"zlib content, size unknown", zlibCompress(text), 1, -1},
                                           {"empty", {}, 0, 0}}) {
        writeFile(root / "content", c.content);
        ASSERT_EQ(run("openssl enc -aes-256-cbc -K " + keyHex + " -iv " + ivHex + " -in " + (root / "content").string() +
                      " -out " + (root / "body").string()),
                  0);
        Bytes t(16, 0);
        uint32_t a = 0xCAFEF00Du, b = a ^ zelto::settings::checkValue();
        for (int i = 0; i < 4; ++i) {
            t[i] = uint8_t(a >> (8 * i));
            t[4 + i] = uint8_t(b >> (8 * i));
            t[9 + i] = uint8_t(uint32_t(c.size) >> (8 * i));
        }
        t[8] = c.flags;
        writeFile(root / "trailer", t);
        ASSERT_EQ(run("openssl enc -aes-128-ecb -nopad -K " + trailerKeyHex + " -in " + (root / "trailer").string() +
                      " -out " + (root / "trailer.enc").string()),
                  0);
        Bytes f = readFile(root / "body");
        Bytes te = readFile(root / "trailer.enc");
        f.insert(f.end(), te.begin(), te.end());
        Bytes got = readBack("o.bin", f);
        EXPECT_EQ(got.size(), text.size() * (c.content.empty() ? 0 : 1)) << c.label;
        EXPECT_TRUE(got == (c.content.empty() ? Bytes{} : text)) << c.label;
    }
}

// Text reads decode exactly like data reads.
TEST_F(EncryptedReaderTest, TextReadDecodes) {
    Bytes json = textBytes(3000, 8);
    writeFile(assets / "s.json", craft.file(zlibCompress(json), 1, int32_t(json.size())));
    EXPECT_EQ(eng::FileUtils::getInstance()->getStringFromFile("s.json"), std::string(json.begin(), json.end()));
}

// Installing a reader keeps the search paths and the writable folder, puts the writable folder
// first, and enable=false reads encrypted files unchanged.
TEST_F(EncryptedReaderTest, InstallCarriesPathsAndDisableReadsRaw) {
    auto* fu = eng::FileUtils::getInstance();
    ASSERT_NE(dynamic_cast<FileUtilsEncrypt*>(fu), nullptr);
    EXPECT_TRUE(EncryptManager::getInstance()->isEncryptEnabled());
    std::vector<std::string> expected = {writable.string() + "/", assets.string() + "/"};
    EXPECT_EQ(fu->getSearchPaths(), expected);
    EXPECT_EQ(fu->getWritablePath(), writable.string() + "/");

    Bytes text = textBytes(500, 1);
    Bytes enc = craft.file(text, 0, int32_t(text.size()));
    writeFile(assets / "e.bin", enc);
    // The writable folder wins over the packaged assets.
    writeFile(writable / "e.bin", craft.file(textBytes(10, 2), 0, 10));
    EXPECT_EQ(fu->getDataFromFile("e.bin"), textBytes(10, 2));
    fs::remove(writable / "e.bin");
    EXPECT_EQ(fu->getDataFromFile("e.bin"), text);

    for (const Bytes& key : {zelto::settings::contentKey(), Bytes{}}) {
        bool enable = !key.empty() ? false : true; // enable false, then enable true with no key
        EncryptManager::getInstance()->setEncryptEnabled(enable, key, zelto::settings::contentVector(),
                                                         zelto::settings::encryptFlags());
        auto* plain = eng::FileUtils::getInstance();
        EXPECT_NE(dynamic_cast<FileUtilsNoEncrypt*>(plain), nullptr);
        EXPECT_FALSE(EncryptManager::getInstance()->isEncryptEnabled());
        EXPECT_EQ(EncryptManager::getInstance()->getFlags(), 0);
        EXPECT_EQ(plain->getSearchPaths(), expected);
        EXPECT_EQ(plain->getDataFromFile("e.bin"), enc);
    }
}

// Without trailer mode every file counts as encrypted; bit 0 makes every file a zlib stream.
TEST_F(EncryptedReaderTest, ModeWithoutTrailer) {
    Bytes text = textBytes(4000, 12);
    Bytes plainBody = craft.body(Crafter::pkcs7(text));
    Bytes zBody = craft.body(Crafter::pkcs7(zlibCompress(text)));
    EncryptManager::getInstance()->setEncryptEnabled(true, craft.key, craft.iv, 0);
    EXPECT_EQ(readBack("a.bin", plainBody), text);
    EncryptManager::getInstance()->setEncryptEnabled(true, craft.key, craft.iv, 1);
    EXPECT_EQ(readBack("b.bin", zBody), text);
}

// Keys shorter than their size are zero-padded, longer ones cut; no vector means the default.
TEST_F(EncryptedReaderTest, KeyAndVectorNormalisation) {
    Bytes text = textBytes(100, 13);
    struct Case {
        const char* label;
        Bytes givenKey, givenVector, effectiveKey, effectiveVector;
    };
    Bytes shortKey = {1, 2, 3};
    Bytes paddedKey = shortKey;
    paddedKey.resize(32, 0);
    Bytes longKey = randomBytes(40, 5);
    Bytes cutKey(longKey.begin(), longKey.begin() + 32);
    Bytes shortVec = {9, 8};
    Bytes paddedVec = shortVec;
    paddedVec.resize(16, 0);
    const int flags = zelto::settings::encryptFlags();
    for (const Case& c : std::vector<Case>{{"short key and vector", shortKey, shortVec, paddedKey, paddedVec},
                                           {"long key", longKey, craft.iv, cutKey, craft.iv},
                                           {"no vector", craft.key, {}, craft.key, zelto::settings::defaultVector()}}) {
        Crafter k;
        k.key = c.effectiveKey;
        k.iv = c.effectiveVector;
        k.trailerKey = referenceTrailerKey(k.key, k.iv, flags >> 16);
        EncryptManager::getInstance()->setEncryptEnabled(true, c.givenKey, c.givenVector, flags);
        EXPECT_EQ(readBack("k.bin", k.file(text, 0, 100)), text) << c.label;
    }
}

// A file made with other keys whose trailer happens to check out still decodes to something
// bounded (here: forced by building the trailer with the right key but the body with a wrong
// one) and never crashes.
TEST_F(EncryptedReaderTest, WrongContentKeyGivesBoundedGarbage) {
    Crafter wrong;
    wrong.key = randomBytes(32, 77);
    Bytes f = wrong.body(Crafter::pkcs7(textBytes(1000, 1)));
    Bytes t = craft.trailer(1, 1000);
    f.insert(f.end(), t.begin(), t.end());
    Bytes got = readBack("w.bin", f);
    EXPECT_LE(got.size(), 4 * f.size());
}

// No secret reaches the log while encryption is set up and files are read.
TEST_F(EncryptedReaderTest, SecretsNeverLogged) {
    std::vector<std::string> lines;
    std::mutex m;
    int id = eng::addLogHook([&](const std::string& l) {
        std::lock_guard<std::mutex> g(m);
        lines.push_back(l);
    });
    enableGameEncryption();
    readBack("x.bin", craft.file(textBytes(10, 1), 0, 10));
    eng::removeLogHook(id);
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr("Writable Path:" + writable.string())));
    const std::vector<std::string> secrets = {hex(craft.key), hex(craft.iv), hex(craft.trailerKey),
                                              hex(zelto::settings::defaultVector()), zelto::settings::passwordPrefix(),
                                              zelto::settings::passwordPart(), zelto::settings::contentApiKey()};
    for (const auto& l : lines)
        for (const auto& s : secrets) EXPECT_EQ(l.find(s), std::string::npos) << l;
}

} // namespace
