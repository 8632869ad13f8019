// The scene: its geometry, named once, and its policy on the displays.
//
// Scene coordinates are logical pixels from the episode's origin, y downwards:
// the queue with its two servers at the top, the parameter and status lines in
// the middle, and the graph of the number in system at the bottom. The show, the
// repaint and both glyph sources read their coordinates, boxes, lanes and the
// letter cell from here.
//
// The policy: which display the scene runs on (the primary), at what scale (a
// display's own; in a window, lowered when the scene would not fit), and the box
// the frame buffer covers (the scene's, at that scale).
#pragma once

#include <cstdint>
#include <vector>

namespace qs {

// One display, or a window: its place and size in device pixels, and the scale
// the desktop gives it (dpi / 96 device pixels per logical pixel).
//
// A display (the full-screen saver's monitors) is drawn at its own scale, and one
// smaller than the scene's place cuts the scene off at its edges. A window whose
// size is not the saver's to choose (a screen-saver daemon's, or the saver's own
// plain window, which the user sizes) has the scene fit whole, smaller if need be.
struct Display {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  int Dpi = 96;
  bool Primary = false;
  bool Window = false;  // a window, not a display: the scene is fit in it whole
  friend bool operator==(const Display&, const Display&) = default;
};

namespace scene {

// --- Rows and cells ------------------------------------------------------------

// Every row of the queue and the servers is one step of 30 pixels high, and so is
// a letter's cell; the walk and exit lanes move one step at a time.
inline constexpr int kStep = 30;
// Rows of the two server cells and of the queue.
constexpr int ServerRow(int server) { return server == 1 ? 0 : 60; }
inline constexpr int kQueueRow = 30;

// Server cell s: the box (550, ServerRow(s))-(580, ServerRow(s) + 30), the letter
// anchored at its top-left corner; the cell edge is the vertical line x = 582.
inline constexpr int kCellX = 550;
inline constexpr int kCellRight = kCellX + kStep;
inline constexpr int kCellEdgeX = 582;

// Queue slot of entry i (i >= 2): entry 2 stands at x 520, entry 16 at x 100.
constexpr int QueueSlotX(int entry) { return kCellRight - kStep * entry; }

// The walk lane: anchors from x 10 in steps of 30. With a server free (L <= 1)
// the walk ends beside the cells, at x 520, and the letter then takes its cell;
// otherwise at the newcomer's queue slot, entry L.
inline constexpr int kWalkStartX = 10;
inline constexpr int kWalkToCellX = kCellX - kStep;
constexpr int WalkEndX(int before) { return before <= 1 ? kWalkToCellX : QueueSlotX(before); }
// The exit lanes: anchors x 610 to 700 on the server's row, cleared up to x 730.
inline constexpr int kExitStartX = 610;
inline constexpr int kExitEndX = 700;
inline constexpr int kExitClearX = 730;
// What a completion clears before it redraws the queue: the queue row from the
// second walk step's box to the cells.
inline constexpr int kQueueClearX = 40;

// --- Text ----------------------------------------------------------------------

// The two sizes of the scene's text: figures and labels, and the customers' letters.
inline constexpr int kTextPoints = 10;
inline constexpr int kLetterPoints = 25;
// The cell of a point size in logical pixels, as wide as it is tall: 1.2 points
// (rounded), so a 25-point letter's cell is one step.
constexpr int TextCell(int points) { return (points * 6 + 2) / 5; }
static_assert(TextCell(kLetterPoints) == kStep);
// The ink of a letter stays in these logical pixels from its anchor: the rows of
// its erase box (y .. y + 30, both edges included) and the columns after the
// anchor's up to the cell's last, x + 29; the anchor's own column is taken by the
// walk's erase box, and x + 30 by a walk-off's first box beside a server's cell.
inline constexpr int kLetterRows = TextCell(kLetterPoints) + 1;
inline constexpr int kLetterColumns = TextCell(kLetterPoints);

// --- Figures -------------------------------------------------------------------

// A text field: where it is printed, and the box that erases it.
struct Field {
  int X, Y;
  int Left, Top, Right, Bottom;
};
// The counters of completions at server 1 and 2.
inline constexpr Field kCount1{591, 31, 590, 31, 700, 45};
inline constexpr Field kCount2{591, 46, 590, 46, 700, 60};
// The parameter line: λ, μ1, μ2 and N.
inline constexpr int kParameterY = 81;
inline constexpr int kLambdaX = 1;
inline constexpr int kMu1X = 161;
inline constexpr int kMu2X = 321;
inline constexpr int kCapacityX = 481;
// The status line: time and E[L] in one band, W and E[W] in the other.
inline constexpr int kStatusY = 102;
inline constexpr Field kTimeField{1, kStatusY, 0, 100, 320, 117};
inline constexpr int kMeanLX = 161;
inline constexpr Field kWField{321, kStatusY, 320, 100, 700, 117};
inline constexpr int kMeanWX = 501;

// --- The graph and its frame ---------------------------------------------------

// The graph: L = 0 at y 290, L = 17 at y 120, 10 pixels per customer.
constexpr int LevelY(int inSystem) { return 290 - 10 * inSystem; }
// Time runs from x 30 over 700 pixels for the episode's horizon.
inline constexpr int kGraphLeft = 30;
inline constexpr int kGraphWidth = 700;
inline constexpr int kGraphRight = kGraphWidth;
// The frame's lines lie one pixel below the levels of 0, 17 and 10 customers.
inline constexpr int kTimeAxisY = LevelY(0) + 1;
inline constexpr int kTopLineY = LevelY(17) + 1;
inline constexpr int kTenLineY = LevelY(10) + 1;
// The time axis in sevenths of the horizon (2 time units, 100 pixels each): ticks
// at x 30 to 630, rows 292 to 298, the inner five labelled below with their time
// (y 300, 7 pixels left of the tick).
inline constexpr int kTickDivisions = 7;
inline constexpr int kTickSpacing = 100;
inline constexpr int kTickTop = kTimeAxisY + 1;
inline constexpr int kTickBottom = 298;
inline constexpr int kTickLabelY = 300;
inline constexpr int kTickLabelLeft = 7;
// "time=0" under the axis's start, "time=12" near its end.
inline constexpr int kTimeStartLabelX = 20;
inline constexpr int kTimeEndLabelX = 620;
inline constexpr int kTimeLabelY = 298;
// The axis of the number in system at x 29, with a tick to x 22 at every level.
inline constexpr int kLevelAxisX = kGraphLeft - 1;
inline constexpr int kLevelTickX = 22;
// Its labels: "0" and "10", hung 6 pixels above their levels.
inline constexpr int kZeroLabelX = 10;
inline constexpr int kTenLabelX = 5;
inline constexpr int kLevelLabelLift = 6;
// The asterisks between the server cells, at y 30 and 50.
inline constexpr int kStarX = 560;
inline constexpr int kStar1Y = 30;
inline constexpr int kStar2Y = 50;
// The slot numbers: position j (entry j - 1) numbered above its slot, at
// x 610 - 30 j, from position 4; positions 1 to 3 carry none.
inline constexpr int kSlotNumberY = 15;
inline constexpr int kFirstNumberedSlot = 4;
constexpr int SlotNumberX(int position) { return QueueSlotX(position - 1); }

// --- The scene on the displays -------------------------------------------------

// The part of a display the origin is chosen in: the origin falls in the
// display less this much (a display smaller than this gives a negative origin).
inline constexpr int kLayoutWidth = kGraphWidth;
inline constexpr int kLayoutHeight = 320;

// The scene's box from its origin: every pixel the show leaves on the screen lies
// in x 0 .. 730 (the exit lanes' clear) and y 0 .. 319 (below the time axis's
// labels). The walk's first erase box reaches left of x 0 and the last event's
// graph step past x 730, but neither leaves ink there.
inline constexpr int kBoxWidth = kExitClearX + 1;
inline constexpr int kBoxHeight = kLayoutHeight;

// The display the scene runs on: the first marked primary, else the first; none
// when there is no display (-1).
int PrimaryIndex(const std::vector<Display>& displays);

// The most the scene is scaled: eight times the base (768 dpi), beyond any
// display's scale. A display or a desktop that asks for more is drawn at this.
inline constexpr int kMaxDpi = 8 * 96;

// The scale the scene is drawn at in a window of device pixels whose desktop
// scale is dpi (held within 1 .. kMaxDpi): that scale when the scene's box fits
// the window whole, else the largest whole dpi at which it does (at least 1), so
// a small window shows the whole scene, smaller.
int SceneDpi(int deviceWidth, int deviceHeight, int dpi);

// The scale the scene is drawn at on an area: a display's own (held within
// 1 .. kMaxDpi), a window's by SceneDpi.
int AreaDpi(const Display& area);

// The frame buffer's size in device pixels on an area at the scene's scale dpi:
// the scene's box and one logical column more (for the origin's rounding), but
// never more than the area itself, so that whatever the scale the buffer holds
// no more pixels than the display shows.
struct BufferSize {
  int Width = 0;
  int Height = 0;
};
BufferSize BufferOn(const Display& area, int dpi);
// The buffer's first logical pixel on one axis for the scene's origin there: the
// origin, or the area's edge where the scene starts before it (its part off the
// area is never shown).
constexpr int BufferStart(int origin) { return origin > 0 ? origin : 0; }

// The width the origin is chosen in on an area: the layout's on a display, the
// scene's whole box in a window, so that the scene fit in a window stays whole
// wherever it is placed (the exit lanes included).
constexpr int PlaceWidth(const Display& area) { return area.Window ? kBoxWidth : kLayoutWidth; }

}  // namespace scene
}  // namespace qs
