// The scene's coordinates: pixel offsets from the episode's origin, y downwards.
// The queue with its two servers at the top, the parameter and status lines in the
// middle, and the graph of the number in system at the bottom.
#pragma once

namespace qs::scene {

// Rows of the two server cells and of the queue, each 30 pixels high.
constexpr int ServerRow(int server) { return server == 1 ? 0 : 60; }
inline constexpr int kQueueRow = 30;

// Server cell s: the box (550, ServerRow(s))-(580, ServerRow(s) + 30); the cell
// edge is the vertical line x = 582 beside it.
inline constexpr int kCellX = 550;
inline constexpr int kCellRight = 580;
inline constexpr int kCellEdgeX = 582;

// Queue slot of entry i (i >= 2): entry 2 stands at x 520, entry 16 at x 100.
constexpr int QueueSlotX(int entry) { return 580 - 30 * entry; }

// The walk lane starts at x 10 and steps 30 pixels; the exit lanes run from x 610
// to 700 and are cleared up to x 730.
inline constexpr int kWalkStartX = 10;
inline constexpr int kStep = 30;
inline constexpr int kExitStartX = 610;
inline constexpr int kExitEndX = 700;
inline constexpr int kExitClearX = 730;

// The graph: L = 0 at y 290, L = 17 at y 120.
constexpr int LevelY(int inSystem) { return 290 - 10 * inSystem; }

// The part of the screen the origin is chosen for.
inline constexpr int kLayoutWidth = 700;
inline constexpr int kLayoutHeight = 320;

}  // namespace qs::scene
