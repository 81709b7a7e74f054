// The frame's depth fill: the walls split by their spans, then entered in
// index order where the spans cover few columns in all (a room seen from
// inside), else nearest first.
#include "render/depth.h"

// The result does not depend on the order the walls are entered in. Wall
// w offers each column of its span the pair (depth, w), where its depth
// lies beyond the viewer (NaN never does); the empty entry is the pair
// (EmptyDepth, 0). Entering the walls in increasing index order, each
// replacing an entry only where strictly nearer, leaves in every column the
// least of its offered pairs and the empty one in the order "nearer, or as
// near (==, so -0.0 and +0.0 alike) with the lower index": a later wall has
// a higher index than every entry, so for it that order is "strictly
// nearer". Depths that are not NaN are all comparable, and no two pairs of
// a column share an index, so that order is total and its least pair is
// one and the same whatever the order of entering (the empty pair goes
// before a wall at exactly EmptyDepth, as in index order), as long as each
// wall is entered with the full comparison (TakesWall) and each column
// keeps the depth bits of the pair it holds. Walls not drawn this frame
// offer the span they last had, as in index order. A wall's columns are
// left out only where none of them can be before the entry: every depth of
// the run lies strictly deeper than the entries (a tie with a lower index
// would take the column) or not beyond the viewer.
//
// Where the spans cover few columns in all, finding and leaving out hidden
// columns would cost more than it saves. Otherwise walls entered nearest
// first mostly find every block of their span nearer already (a wall
// deeper than every entry is done with one test). Walls of one column
// (mostly walls not drawn this frame, on the span 0 .. 0) come last either
// way.
void FillDepthBuffer(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene) {
    DepthSpans spans;
    SplitSpans(world, spans);
    if (spans.columns == 0) {
        ClearDepthBuffer(DepthBuffer);
    } else if (spans.columns <= IndexOrderColumns) {
        FillDepthInIndexOrder(DepthBuffer, world, scene, spans);
    } else {
        FillDepthNearestFirst(DepthBuffer, world, scene, spans);
    }
}
