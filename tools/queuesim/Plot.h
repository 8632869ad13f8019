// queuesim's plots of the number in system L(t), as plain SVG written here: axes with
// ticks and labels, the curves, a legend. The curves lie in one group whose transform
// maps the data's (t, L) to the page, so their points are the data themselves.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace queuesim {

// Episodes over [0, horizon]: simulated[j] and exact[j] at t_j = j horizon / (size - 1),
// beside the stationary E[L].
std::string EpisodePlot(const std::string& title, double horizon, const std::vector<double>& simulated,
                        const std::vector<double>& exact, double stationary);

// A path's first stretch, (time, L from then on) from (0, 0), beside the stationary E[L].
std::string PathPlot(const std::string& title, const std::vector<std::pair<double, int>>& path, double stationary);

}  // namespace queuesim
