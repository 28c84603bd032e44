// Shadow maps of the lights, packed into one depth texture by region.
import lighting;

struct ShadowParameters
{
  int type;
  float darkness;
  int matrix_index;
  vec4 region;
  vec2 bias;
};

layout(set=0) uniform ShadowMap
{
  ShadowParameters shadows[max_lights];
  mat4 shd_world_matrix[max_lights*4];
};

layout(set=0) uniform sampler2DShadow shadow_map;

layout(constant_id=auto) const bool use_shadow_map = false;

#pragma QEL stage(fragment)
// 1 for a lit point, down to 1 - darkness in full shadow.
virtual float get_shadow_factor(int index, vec4 world_pos)
{
  if(!use_shadow_map)
    return 1.0;

  ShadowParameters s = shadows[index];
  vec3 coord;
  if(s.type==1)
  {
    coord = (shd_world_matrix[s.matrix_index]*world_pos).xyz;
    coord.z -= s.bias.x;
  }
  else if(s.type==2)
  {
    // Of the four views, the one the point lies most in front of.
    vec4 best = shd_world_matrix[s.matrix_index]*world_pos;
    for(int k=1; k<4; ++k)
    {
      vec4 candidate = shd_world_matrix[s.matrix_index+k]*world_pos;
      if(candidate.w>best.w)
        best = candidate;
    }
    coord = best.xyz/best.w;
    coord.z = (coord.z+s.bias.x)/s.bias.y-s.bias.x;
  }
  else
    return 1.0;

  if(coord.x<0.0 || coord.x>1.0 || coord.y<0.0 || coord.y>1.0)
    return 1.0;
  float lit = texture(shadow_map, vec3(coord.xy*s.region.zw+s.region.xy, min(coord.z, 1.0)));
  return mix(1.0, lit, s.darkness);
}
