// EpisodeDraws: the uniform draws that open an episode, in the order the saver
// takes them from its one source: two for the episode's colour, one for each of the
// three rates, two for the scene's place on the screen. The show makes its fore
// colour and its origin of theirs; the rates are the model's parameters, each
// 0.01 + 9.99 U, so in [0.01, 10).
//
// queuesim takes the same draws from a seed when it is given no rates, so that it
// runs the saver's first episode: the same rates, and the model's draws after them
// from the same place in the stream.
#pragma once

#include "queue/Uniform.h"

namespace qs {

// The scene's place: a draw for each axis, x first.
struct OriginDraws {
  float X = 0;
  float Y = 0;
};

struct EpisodeDraws {
  float Green = 0;  // U1, the colour's green
  float Blue = 0;   // U2, the colour's blue
  double Lambda = 0;
  double Mu1 = 0;
  double Mu2 = 0;
  OriginDraws Origin;  // U6, U7
};

// Every rate lies in [0.01, 10): the least, raised by a draw times the span.
inline constexpr double kRateFloor = 0.01;
inline constexpr double kRateSpan = 9.99;

// The seven draws of an episode's start, in their order.
EpisodeDraws DrawEpisode(UniformSource& uniform);
// The two draws of a place, as an episode takes them and as the show takes them
// again when a display change leaves the scene no room where it stood.
OriginDraws DrawOrigin(UniformSource& uniform);

}  // namespace qs
