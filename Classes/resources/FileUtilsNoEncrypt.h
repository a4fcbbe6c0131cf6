#pragma once
// File reader installed while encryption is off: reads files exactly as the engine does.
#include "engine/platform/FileUtils.h"

class FileUtilsNoEncrypt : public eng::FileUtils {
public:
    FileUtilsNoEncrypt() = default;
};
