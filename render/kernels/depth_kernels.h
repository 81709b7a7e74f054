// The two orders of the whole depth fill, as vector kernels for every
// target (the scalar one runs the plain form). Each leaves the entries of
// FillDepthBufferReference, from spans that SplitSpans made of the same
// walls.
#pragma once

#include "render/reference/depth_reference.h"
#include "world/world.h"

// The walls split by their spans (DepthSpans): the same lists as
// SplitSpansReference.
void SplitSpans(const World& world, DepthSpans& spans);
// Every wall entered straight over its span: the wider walls in index
// order, then those of one column.
void FillDepthInIndexOrder(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                           const DepthSpans& spans);
// The wider walls entered nearest first (OrderNearestFirst), each leaving
// out the blocks of columns where it lies deeper than every entry, then the
// walls of one column.
void FillDepthNearestFirst(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                           const DepthSpans& spans);
