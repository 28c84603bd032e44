// Single scattering in a planet's atmosphere of Rayleigh, Mie and ozone layers, lit by one
// directional light. Heights are measured from the ground, lengths in the units of the
// atmosphere's coefficients.
struct AtmosphericEvents
{
  vec3 rayleigh_scatter;
  vec3 mie_scatter;
  vec3 mie_absorb;
  vec3 ozone_absorb;
};

layout(set=2) uniform Atmosphere
{
  AtmosphericEvents events;
  float rayleigh_density_decay;
  float mie_density_decay;
  float ozone_band_center;
  float ozone_band_extent;
  float planet_radius;
  float atmosphere_thickness;
  vec3 ground_albedo;
  int n_steps;
};

layout(set=2) uniform View
{
  float view_height;
  vec4 light_color;
  vec3 light_dir;
};

struct OpticalPathInfo
{
  vec3 optical_depth;
  vec3 luminance;
};

const float mie_asymmetry = 0.8;

// Transmittance towards the light by (square root of the relative height, cosine of the
// light's angle from the vertical).
layout(set=2) uniform sampler2D transmittance_lookup;

vec3 rayleigh_density(vec3 base, float height)
{
  return base*exp(height/rayleigh_density_decay);
}

float rayleigh_phase(float c)
{
  return 3.0*(1.0+c*c)/(16.0*PI);
}

vec3 mie_density(vec3 base, float height)
{
  return base*exp(height/mie_density_decay);
}

float mie_phase(float c)
{
  float g = mie_asymmetry;
  float g2 = g*g;
  return 3.0/(8.0*PI)*((1.0-g2)*(1.0+c*c))/((2.0+g2)*pow(1.0+g2-2.0*g*c, 1.5));
}

vec3 ozone_density(vec3 base, float height)
{
  return base*max(1.0-abs(height-ozone_band_center)/ozone_band_extent, 0.0);
}

AtmosphericEvents calculate_events(float height)
{
  return AtmosphericEvents(rayleigh_density(events.rayleigh_scatter, height),
    mie_density(events.mie_scatter, height), mie_density(events.mie_absorb, height),
    ozone_density(events.ozone_absorb, height));
}

vec3 total_extinction(AtmosphericEvents ev)
{
  return ev.rayleigh_scatter+ev.mie_scatter+ev.mie_absorb+ev.ozone_absorb;
}

// Distance to the sphere along a unit direction, -1 for a miss; a negative radius gives
// the far intersection instead of the near one.
float ray_sphere_intersect(vec3 start, vec3 dir, vec3 center, float radius)
{
  float t = dot(center-start, dir);
  vec3 nearest = start+t*dir-center;
  float d2 = dot(nearest, nearest);
  if(d2>radius*radius)
    return -1.0;
  return t-sqrt(radius*radius-d2)*sign(radius);
}

#pragma QEL stage(fragment)
OpticalPathInfo raymarch_path(float start_height, vec3 look_dir)
{
  float c = dot(look_dir, light_dir);
  float r_phase = rayleigh_phase(c);
  float m_phase = mie_phase(c);

  vec3 center = vec3(0.0, 0.0, -planet_radius);
  vec3 pos = vec3(0.0, 0.0, start_height);
  vec3 luminance = vec3(0.0);
  vec3 extinction = vec3(0.0);

  float ground_t = ray_sphere_intersect(pos, look_dir, center, planet_radius);
  float space_t = ray_sphere_intersect(pos, look_dir, center, -(planet_radius+atmosphere_thickness));
  float path_length = (ground_t>0.0 ? ground_t : space_t);
  float step_length = path_length/float(n_steps);

  for(int i=0; i<=n_steps; ++i)
  {
    vec3 r = pos-center;
    float height = length(r);
    float light_z = dot(r/height, light_dir);
    height -= planet_radius;
    AtmosphericEvents ev = calculate_events(height);
    vec3 transmittance = exp(-extinction);
    if(ray_sphere_intersect(pos, light_dir, center, planet_radius)<0.0)
    {
      // Rounding can put the ground's sample just below it, where the root has no value.
      vec3 incoming = texture(transmittance_lookup, vec2(sqrt(max(height, 0.0)/atmosphere_thickness), light_z)).rgb;
      vec3 scattered = (ev.rayleigh_scatter*r_phase+ev.mie_scatter*m_phase)*step_length;
      // The ground at the end of the path reflects the light that reaches it.
      if(i==n_steps && ground_t>0.0 && light_z>0.0)
        scattered += ground_albedo*light_z/PI;
      luminance += transmittance*incoming*scattered;
    }
    extinction += total_extinction(ev)*step_length;
    pos += look_dir*step_length;
  }

  return OpticalPathInfo(extinction, luminance);
}
