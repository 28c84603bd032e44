// Importance sampling of the GGX distribution at Hammersley points, shared by the
// image-based-lighting precomputations.
layout(push_constant) uniform PrecalcParams
{
  int n_samples;
  float roughness;
};

layout(set=0) uniform samplerCube environment_map;

vec2 hammersley(int i, int count)
{
  return vec2(float(i)/float(count), float(bitfieldReverse(uint(i)))*2.3283064e-10);
}

vec3 uv_to_hemisphere(float u, float v)
{
  float phi = u*2.0*PI;
  float r = sqrt(1.0-v*v);
  return vec3(cos(phi)*r, sin(phi)*r, v);
}

// A halfway vector around +Z, denser where the distribution is high.
vec3 ndist_ggxtr_importance_sample(vec2 uv, float roughness)
{
  float r2 = roughness*roughness;
  float a = r2*r2;
  float v = sqrt((1.0-uv.y)/(1.0+(a-1.0)*uv.y));
  return uv_to_hemisphere(uv.x, v);
}
