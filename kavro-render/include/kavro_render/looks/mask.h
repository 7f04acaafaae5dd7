// A layer's mask as the render library names it: the record and its reader live in the core library.
#pragma once

#include "kavro_core/looks/mask.h"
#include "kavro_render/looks.h"
