#ifndef QEL_PRODUCTION_PARAMETER_ACTIONS_H
#define QEL_PRODUCTION_PARAMETER_ACTIONS_H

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

#endif
