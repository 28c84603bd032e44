// A physically based surface blended per vertex from up to three sub-materials, named by
// the vertex's groups and weighted by its weights; each property's textures lie in one
// texture array, a sub-material's layer negative when it has no texture there.
import qel_interface;
import common;
import cooktorrance;

struct SplatMaterialParameters
{
  vec4 base_color;
  vec4 tint;
  vec4 emission;
  float metalness;
  float roughness;
  int base_color_layer;
  int normal_layer;
  int metalness_layer;
  int roughness_layer;
  int occlusion_layer;
  int emission_layer;
};

const int max_materials = 128;

layout(set=1) uniform SplatMaterial
{
  SplatMaterialParameters splat_materials[max_materials];
};

layout(set=1) uniform sampler2DArray base_color_array;
layout(set=1) uniform sampler2DArray normal_array;
layout(set=1) uniform sampler2DArray metalness_array;
layout(set=1) uniform sampler2DArray roughness_array;
layout(set=1) uniform sampler2DArray occlusion_array;
layout(set=1) uniform sampler2DArray emission_array;

layout(constant_id=auto) const bool use_base_color_map = false;
layout(constant_id=auto) const bool use_metalness_map = false;
layout(constant_id=auto) const bool use_roughness_map = false;
layout(constant_id=auto) const bool use_occlusion_map = false;
layout(constant_id=auto) const bool use_emission = false;
layout(constant_id=auto) const bool use_emission_map = false;

#pragma QEL stage(fragment)
void main()
{
  vec2 uv = texcoord.xy;
  vec4 base_color = vec4(0.0, 0.0, 0.0, 0.0);
  vec3 normal_sum = vec3(0.0, 0.0, 0.0);
  float metalness = 0.0;
  float roughness = 0.0;
  float occlusion = use_occlusion_map ? 0.0 : 1.0;
  vec3 emission = vec3(0.0, 0.0, 0.0);
  for(int i=0; i<3; ++i)
  {
    float w = weight[i];
    if(w>0.0)
    {
      SplatMaterialParameters m = splat_materials[group[i]];
      vec4 base = m.base_color;
      if(use_base_color_map && m.base_color_layer>=0)
        base = texture(base_color_array, vec3(uv, float(m.base_color_layer)));
      base_color += base*m.tint*w;
      if(use_normal_map)
      {
        vec3 n = vec3(0.0, 0.0, 1.0);
        if(m.normal_layer>=0)
          n = texture(normal_array, vec3(uv, float(m.normal_layer))).rgb*2.0-1.0;
        normal_sum += n*w;
      }
      float metal = m.metalness;
      if(use_metalness_map && m.metalness_layer>=0)
        metal = texture(metalness_array, vec3(uv, float(m.metalness_layer))).r;
      metalness += metal*w;
      float rough = m.roughness;
      if(use_roughness_map && m.roughness_layer>=0)
        rough = texture(roughness_array, vec3(uv, float(m.roughness_layer))).r;
      roughness += rough*w;
      if(use_occlusion_map)
      {
        float occ = 1.0;
        if(m.occlusion_layer>=0)
          occ = texture(occlusion_array, vec3(uv, float(m.occlusion_layer))).r;
        occlusion += occ*w;
      }
      vec3 glow = m.emission.rgb;
      if(use_emission_map && m.emission_layer>=0)
        glow = texture(emission_array, vec3(uv, float(m.emission_layer))).rgb;
      emission += glow*w;
    }
  }
  vec3 normal;
  if(use_normal_map)
    normal = world_tbn_matrix*normalize(normal_sum);
  else
    normal = normalize(world_normal);
  vec3 look = normalize(world_look_dir);
  vec3 color = cooktorrance_lighting(normal, look, base_color.rgb, metalness, roughness, occlusion);
  if(use_emission)
    color += emission;
  frag_color = vec4(color, base_color.a);
}
