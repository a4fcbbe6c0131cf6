#pragma once
// Every interval action of the engine: timing and composition, transform, colour, splines and
// the number tween. (The base class ActionInterval itself lives in Action.h.)
#include "engine/actions/ActionColor.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionFloat.h"
#include "engine/actions/ActionSpline.h"
#include "engine/actions/ActionTransform.h"
