// The metal-roughness surface: base colour times tint, metalness, roughness, occlusion and
// emission, each from its texture or its value, lit with the Cook-Torrance model.
import qel_interface;
import common;
import cooktorrance;

struct PbrMaterialParameters
{
  vec4 base_color;
  vec4 tint;
  vec4 emission;
  float metalness;
  float roughness;
};

layout(set=1) uniform PbrMaterial
{
  PbrMaterialParameters pbr_material;
  AlphaCutoffParams alpha_cutoff;
};

layout(set=1) uniform sampler2D base_color_map;
layout(set=1) uniform sampler2D metalness_map;
layout(set=1) uniform sampler2D roughness_map;
layout(set=1) uniform sampler2D occlusion_map;
layout(set=1) uniform sampler2D emission_map;

layout(constant_id=auto) const bool use_base_color_map = false;
layout(constant_id=auto) const bool use_metalness_map = false;
layout(constant_id=auto) const bool use_roughness_map = false;
layout(constant_id=auto) const bool use_occlusion_map = false;
layout(constant_id=auto) const bool use_emission = false;
layout(constant_id=auto) const bool use_emission_map = false;

#pragma QEL stage(fragment)
virtual vec4 get_base_color()
{
  vec4 base = use_base_color_map ? texture(base_color_map, texcoord.xy) : pbr_material.base_color;
  return base*pbr_material.tint;
}

virtual float get_metalness_value()
{
  return use_metalness_map ? texture(metalness_map, texcoord.xy).r : pbr_material.metalness;
}

virtual float get_roughness_value()
{
  return use_roughness_map ? texture(roughness_map, texcoord.xy).r : pbr_material.roughness;
}

virtual float get_occlusion_value()
{
  return use_occlusion_map ? texture(occlusion_map, texcoord.xy).r : 1.0;
}

virtual vec3 get_emission_color()
{
  return use_emission_map ? texture(emission_map, texcoord.xy).rgb : pbr_material.emission.rgb;
}

void main()
{
  vec4 base = get_base_color();
  float alpha = apply_alpha_cutoff(base.a, alpha_cutoff);
  vec3 normal = get_fragment_normal();
  vec3 look = normalize(world_look_dir);
  vec3 color = cooktorrance_lighting(normal, look, base.rgb, get_metalness_value(), get_roughness_value(), get_occlusion_value());
  if(use_emission)
    color += get_emission_color();
  frag_color = vec4(color, alpha);
}
