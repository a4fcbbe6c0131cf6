#include "Classes/resources/FileUtilsEncrypt.h"

#include "Classes/resources/EncryptManager.h"

eng::Data FileUtilsEncrypt::getDataFromFile(const std::string& filename) {
    eng::Data data = eng::FileUtils::getDataFromFile(filename);
    if (!data.empty() && manager_ != nullptr) manager_->decodeData(data);
    return data;
}

std::string FileUtilsEncrypt::getStringFromFile(const std::string& filename) {
    eng::Data data = FileUtilsEncrypt::getDataFromFile(filename);
    return std::string(data.begin(), data.end());
}
