// The classic lighting model: ambient, per-light diffuse and specular highlights,
// emission and environment reflection.
import qel_interface;
import common;
import lighting;
import shadow;
import environment;

struct BasicMaterialParameters
{
  vec4 diffuse;
  vec4 specular;
  vec4 emission;
  float shininess;
  float reflectivity;
};

layout(set=1) uniform BasicMaterial
{
  BasicMaterialParameters basic_material;
  AlphaCutoffParams alpha_cutoff;
};

layout(set=1) uniform sampler2D diffuse_map;
layout(set=1) uniform sampler2D specular_map;
layout(set=1) uniform sampler2D shininess_map;
layout(set=1) uniform sampler2D emission_map;
layout(set=1) uniform sampler2D reflectivity_map;

layout(constant_id=auto) const bool use_diffuse_map = false;
layout(constant_id=auto) const bool use_specular = false;
layout(constant_id=auto) const bool use_specular_map = false;
layout(constant_id=auto) const bool use_shininess_map = false;
layout(constant_id=auto) const bool use_emission = false;
layout(constant_id=auto) const bool use_emission_map = false;
layout(constant_id=auto) const bool use_reflectivity = false;
layout(constant_id=auto) const bool use_reflectivity_map = false;

#pragma QEL stage(fragment)
virtual vec4 get_diffuse_color()
{
  return use_diffuse_map ? texture(diffuse_map, texcoord.xy) : basic_material.diffuse;
}

virtual vec3 get_specular_color()
{
  return use_specular_map ? texture(specular_map, texcoord.xy).rgb : basic_material.specular.rgb;
}

// A texture holds the exponent in steps of one over 255.
virtual float get_shininess_value()
{
  return use_shininess_map ? texture(shininess_map, texcoord.xy).r*255.0 : basic_material.shininess;
}

virtual vec3 get_emission_color()
{
  return use_emission_map ? texture(emission_map, texcoord.xy).rgb : basic_material.emission.rgb;
}

virtual float get_reflectivity_value()
{
  return use_reflectivity_map ? texture(reflectivity_map, texcoord.xy).r : basic_material.reflectivity;
}

vec3 phong_ambient(vec3 diffuse)
{
  return ambient_color.rgb*diffuse;
}

vec3 phong_one_light(vec3 light, vec3 normal, vec3 look, vec3 diffuse, vec3 specular, float shininess)
{
  vec3 result = diffuse*max(dot(light, normal), 0.0);
  if(use_specular)
    result += specular*pow(max(dot(reflect(look, normal), light), 0.0), shininess);
  return result;
}

vec3 phong_lighting(vec3 normal, vec3 look, vec3 diffuse, vec3 specular, float shininess)
{
  vec3 result = phong_ambient(diffuse);
  for(int i=0; i<max_lights; ++i)
    if(light_sources[i].type!=0)
    {
      IncomingLight incoming = get_incoming_light(i, world_vertex.xyz);
      float shadow = get_shadow_factor(i, world_vertex);
      result += phong_one_light(incoming.direction, normal, look, diffuse, specular, shininess)*incoming.color*shadow;
    }
  if(use_emission)
  {
    result += get_emission_color();
  }
  if(use_reflectivity)
  {
    result += get_reflection(normal, look)*get_reflectivity_value();
  }
  return result;
}

void main()
{
  vec4 diffuse = get_diffuse_color();
  float alpha = apply_alpha_cutoff(diffuse.a, alpha_cutoff);
  vec3 normal = get_fragment_normal();
  vec3 look = normalize(world_look_dir);
  frag_color = vec4(phong_lighting(normal, look, diffuse.rgb, get_specular_color(), get_shininess_value()), alpha);
}
