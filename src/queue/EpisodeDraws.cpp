// The draws that open an episode, each statement one draw, in their order.
#include "queue/EpisodeDraws.h"

namespace qs {

namespace {

double Rate(UniformSource& uniform) { return kRateFloor + kRateSpan * static_cast<double>(uniform.Draw()); }

}  // namespace

OriginDraws DrawOrigin(UniformSource& uniform) {
  OriginDraws o;
  o.X = uniform.Draw();
  o.Y = uniform.Draw();
  return o;
}

EpisodeDraws DrawEpisode(UniformSource& uniform) {
  EpisodeDraws d;
  d.Green = uniform.Draw();
  d.Blue = uniform.Draw();
  d.Lambda = Rate(uniform);
  d.Mu1 = Rate(uniform);
  d.Mu2 = Rate(uniform);
  d.Origin = DrawOrigin(uniform);
  return d;
}

}  // namespace qs
