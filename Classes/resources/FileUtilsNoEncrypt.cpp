#include "Classes/resources/FileUtilsNoEncrypt.h"

// Nothing to replace: this reader keeps the engine's reads. The file exists so the class has a
// home of its own beside FileUtilsEncrypt.
