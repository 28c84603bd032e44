#ifndef QEL_PRODUCTION_PARAMETER_ACTIONS_H
#define QEL_PRODUCTION_PARAMETER_ACTIONS_H

#include "demoscene/sequencer.h"
#include "production/parameter_action.h"
#include "production/sphere.h"
#include "production/twister_bars.h"
#include "production/vortex.h"

// The parameter actions of the timeline, one per keyword: "vortex_gather", "vortex_speed",
// "vortex_depth", "vortex_travel", "vortex_curve", "sphere_radius", "sphere_rotate",
// "sphere_move", "bars_roll", "bars_twist" and "bars_wobble".
using VortexGather = ParameterAction<Vortex, float, &Vortex::gather_band>;
using VortexSpeed = ParameterAction<Vortex, Qel::Geometry::Angle<float>, &Vortex::speed>;
using VortexDepth = ParameterAction<Vortex, float, &Vortex::depth>;
using VortexTravel = ParameterAction<Vortex, float, &Vortex::travel_speed>;
using VortexCurve = ParameterAction<Vortex, Qel::LinAl::Vector<float, 2>, &Vortex::curve>;
using SphereRadius = ParameterAction<Sphere, float, &Sphere::radius>;
using SphereRotate = ParameterAction<Sphere, Qel::LinAl::Vector<float, 2>, &Sphere::rotate_speed>;
using SphereMove = ParameterAction<Sphere, Qel::LinAl::Vector<float, 2>, &Sphere::velocity>;
using BarsRoll = ParameterAction<TwisterBars, Qel::Geometry::Angle<float>, &TwisterBars::roll_speed>;
using BarsTwist = ParameterAction<TwisterBars, Qel::Geometry::Angle<float>, &TwisterBars::twist_density>;
using BarsWobble = ParameterAction<TwisterBars, float, &TwisterBars::wobble_amplitude>;

// The keywords of the effects' actions, the parameter actions and "sphere_pulse", in the
// order the production registers them; key_error for one registered before.
inline void register_effect_actions(Qel::DemoScene::Sequencer &sequencer) {
  sequencer.register_action_type<VortexGather>("vortex_gather");
  sequencer.register_action_type<VortexSpeed>("vortex_speed");
  sequencer.register_action_type<VortexDepth>("vortex_depth");
  sequencer.register_action_type<VortexTravel>("vortex_travel");
  sequencer.register_action_type<VortexCurve>("vortex_curve");
  sequencer.register_action_type<SphereRadius>("sphere_radius");
  sequencer.register_action_type<SphereRotate>("sphere_rotate");
  sequencer.register_action_type<SphereMove>("sphere_move");
  sequencer.register_action_type<Sphere::Pulse>("sphere_pulse");
  sequencer.register_action_type<BarsRoll>("bars_roll");
  sequencer.register_action_type<BarsTwist>("bars_twist");
  sequencer.register_action_type<BarsWobble>("bars_wobble");
}

#endif
