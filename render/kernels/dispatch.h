// How an entry of the renderer calls its kernel: through the table of the
// targets this build has, for the target ChosenVectorTarget names (the web
// page's build has one target and calls it straight).
#pragma once
#include <hwy/highway.h>

#include "common/vector_target.h"

#if defined(__EMSCRIPTEN__)
#define WALLVIEW_KERNEL(name) HWY_STATIC_DISPATCH(name)
#else
#define WALLVIEW_KERNEL(name) HWY_DYNAMIC_DISPATCH(name)
#endif
