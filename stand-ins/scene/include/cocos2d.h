// The scene engine stand-in: everything the game plug-in draws and plays with.
#pragma once

#include "scene/actions.h"
#include "scene/audio.h"
#include "scene/base.h"
#include "scene/director.h"
#include "scene/layer.h"
#include "scene/node.h"
#include "scene/platform.h"
#include "scene/sprite.h"
#include "scene/texture.h"
#include "scene/touch.h"
