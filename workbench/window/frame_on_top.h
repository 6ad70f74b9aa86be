// A scroll area's frame drawn once more, over its viewport and scroll bars.
// At a scale with a fraction (1.5) a child that stands one pixel in from its
// parent's edge is drawn up to a device pixel further right and down than it
// stands, over the first device row of the frame's bottom edge: a list lost
// its bottom border so. Drawn last, the frame stays whole at every scale; at
// whole scales the children never reach it, and nothing changes.
#ifndef WORKBENCH_WINDOW_FRAME_ON_TOP_H_
#define WORKBENCH_WINDOW_FRAME_ON_TOP_H_

class QAbstractScrollArea;

namespace kav::window {

void KeepFrameOnTop(QAbstractScrollArea* area);

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_FRAME_ON_TOP_H_
