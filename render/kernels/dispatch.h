// How an entry of the renderer calls its kernel: through the table of the
// targets this build has, for the target ChosenVectorTarget names (which
// takes WALLVIEW_TARGET on its first call); the web page's build has one
// target and calls it straight.
#pragma once
#include <hwy/highway.h>

#include "common/vector_target.h"
#include "render/kernels/wasm_vector_ops.h"

#if defined(__EMSCRIPTEN__)
#define WALLVIEW_KERNEL(name) HWY_STATIC_DISPATCH(name)
#else
#define WALLVIEW_KERNEL(name) (static_cast<void>(ChosenVectorTarget()), HWY_DYNAMIC_DISPATCH(name))
#endif

// True where the target being compiled has vectors of doubles: the
// library's own, or on WebAssembly those of wasm_vector_ops.h. Read inside
// an #if, so it follows the target each pass of foreach_target compiles.
#define WALLVIEW_DOUBLE_VECTORS (HWY_HAVE_FLOAT64 || HWY_TARGET == HWY_WASM)

// True where the target being compiled has no vectors of doubles worth the
// name (the scalar and emulated ones, or none at all): the kernels that
// work in doubles run their reference forms there.
#define WALLVIEW_NO_DOUBLE_VECTORS (HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128 || !WALLVIEW_DOUBLE_VECTORS)
