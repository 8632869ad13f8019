// queuesim's plots of the number in system L(t), as plain SVG written here: axes with
// ticks and labels, the curves, a legend. Everything is drawn in the page's own pixels
// (no transform scales a stroke), so every viewer draws the lines as thin as they are
// meant: a data point (t, L) is written where the axes put it, to the last bit of a
// double, so that the curves can be read back from the page through its ticks.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace queuesim {

// Episodes over [0, horizon]: simulated[j] and exact[j] at t_j = j horizon / (size - 1)
// (exact empty when there is no exact curve), beside the stationary E[L] (if known).
std::string EpisodePlot(const std::string& title, double horizon, const std::vector<double>& simulated,
                        const std::vector<double>& exact, const std::optional<double>& stationary);

// A path's first stretch, (time, L from then on) from (0, 0), beside the stationary E[L]
// (if known).
std::string PathPlot(const std::string& title, const std::vector<std::pair<double, int>>& path,
                     const std::optional<double>& stationary);

}  // namespace queuesim
