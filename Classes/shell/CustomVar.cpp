/*
 * Defines the shared values; launch values appear twice, so change definition and reset()
 * together.
 */
#include "Classes/shell/CustomVar.h"

int CustomVar::ID_ROBOT = 0;
int CustomVar::ID_SOLDER = 0;
float CustomVar::offsetY = 0.0f;
int CustomVar::idBackgroundMusic = 1;

void CustomVar::reset() {
    ID_ROBOT = 0;
    ID_SOLDER = 0;
    offsetY = 0.0f;
    idBackgroundMusic = 1;
}
