// How an entry of the renderer calls its kernel: through the table of the
// targets this build has, for the target ChosenVectorTarget names (which
// takes WALLVIEW_TARGET on its first call); the web page's build has one
// target and calls it straight.
#pragma once
#include <hwy/highway.h>

#include "common/vector_target.h"

#if defined(__EMSCRIPTEN__)
#define WALLVIEW_KERNEL(name) HWY_STATIC_DISPATCH(name)
#else
#define WALLVIEW_KERNEL(name) (static_cast<void>(ChosenVectorTarget()), HWY_DYNAMIC_DISPATCH(name))
#endif
