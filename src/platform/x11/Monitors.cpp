// The monitor list.
#include "platform/x11/Monitors.h"

#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <algorithm>

#include "platform/x11/Requests.h"

namespace qs {

// Finds out once which monitor extensions the server has, then builds the display list from
// whichever gives one. Watch has to run first: it stores the event base that IsChange compares
// with and the flags that Query branches on, and before it Query can only give the whole screen as
// one display. Query asks the server afresh on each call, waits for the answers, keeps nothing
// between calls and returns at least one display.
void Monitors::Watch() {
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
  if (randr != nullptr && randr->present) {
    const auto version = Take(xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 5), nullptr));
    randrEvent_ = randr->first_event;
    // A reply of 1.4 leaves the flag false, 1.5 or 2.0 sets it; with no reply it is false too, and
    // Query goes on to Xinerama.
    randrMonitors_ = version && (version->major_version > 1 || version->minor_version >= 5);
    xcb_randr_select_input(
        c_, root_,
        XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
  }
  const xcb_query_extension_reply_t* xinerama = xcb_get_extension_data(c_, &xcb_xinerama_id);
  xinerama_ = xinerama != nullptr && xinerama->present;
}

bool Monitors::IsChange(std::uint8_t type) const {
  return randrEvent_ != 0 &&
         (type == randrEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEvent_ + XCB_RANDR_NOTIFY);
}

std::vector<Display> Monitors::Query(int screenWidth, int screenHeight) const {
  std::vector<Display> monitors;
  if (randrMonitors_) {
    if (const auto reply = Ask(
            c_, [this] { return xcb_randr_get_monitors(c_, root_, 1); }, xcb_randr_get_monitors_reply)) {
      for (auto m = xcb_randr_get_monitors_monitors_iterator(reply.get()); m.rem > 0; xcb_randr_monitor_info_next(&m))
        if (m.data->width > 0 && m.data->height > 0)
          monitors.push_back(Display{m.data->x, m.data->y, m.data->width, m.data->height, FrameBuffer::kBaseDpi,
                                     m.data->primary != 0});
    }
  }
  if (monitors.size() < 2 && xinerama_) {
    const auto active = Ask(
        c_, [this] { return xcb_xinerama_is_active(c_); }, xcb_xinerama_is_active_reply);
    if (active && active->state != 0) {
      if (const auto reply = Ask(
              c_, [this] { return xcb_xinerama_query_screens(c_); }, xcb_xinerama_query_screens_reply)) {
        std::vector<Display> heads;
        for (auto s = xcb_xinerama_query_screens_screen_info_iterator(reply.get()); s.rem > 0;
             xcb_xinerama_screen_info_next(&s))
          if (s.data->width > 0 && s.data->height > 0)
            heads.push_back(Display{s.data->x_org, s.data->y_org, s.data->width, s.data->height, FrameBuffer::kBaseDpi,
                                    heads.empty()});
        if (heads.size() > monitors.size()) monitors = heads;
      }
    }
  }
  // A monitor reported beyond the screen (while it is being resized) is cut to it.
  std::vector<Display> kept;
  for (Display d : monitors) {
    const int right = std::min(d.X + d.Width, screenWidth);
    const int bottom = std::min(d.Y + d.Height, screenHeight);
    d.X = std::max(d.X, 0);
    d.Y = std::max(d.Y, 0);
    d.Width = right - d.X;
    d.Height = bottom - d.Y;
    if (d.Width > 0 && d.Height > 0) kept.push_back(d);
  }
  if (kept.empty()) kept.push_back(Display{0, 0, screenWidth, screenHeight, FrameBuffer::kBaseDpi, true});
  return kept;
}

}  // namespace qs
