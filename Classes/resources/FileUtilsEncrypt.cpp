#include "Classes/resources/FileUtilsEncrypt.h"

#include "Classes/resources/cipher/ResourceCipher.h"
#include "engine/base/Log.h"

eng::Data FileUtilsEncrypt::getDataFromFile(const std::string& filename) {
    eng::Data data;
    if (filename.empty()) return data;
    // A read that fails part-way is no file at all, never a shorter one (which might even pass
    // the trailer check or parse as a cut resource).
    if (!readRaw(fullPathForFilename(filename), data)) {
        if (!data.empty()) eng::log("FileUtilsEncrypt: read error in %s", filename.c_str());
        data.clear();
        return data;
    }
    if (!data.empty()) cipher_.decode(data);
    return data;
}

std::string FileUtilsEncrypt::getStringFromFile(const std::string& filename) {
    eng::Data data = FileUtilsEncrypt::getDataFromFile(filename);
    return std::string(data.begin(), data.end());
}
