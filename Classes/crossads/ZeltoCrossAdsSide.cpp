/*
 * Ignores both arguments, so the parent node stays unchanged.
 */
#include "Classes/crossads/ZeltoCrossAdsSide.h"

void ZeltoCrossAdsSide::add(eng::Node*, int) {}
