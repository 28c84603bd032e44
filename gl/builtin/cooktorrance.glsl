// Physically based shading: the Cook-Torrance microfacet model for each light and the
// split-sum environment term, whose scale and bias come from the Fresnel lookup.
import environment;
import lighting;
import shadow;

layout(set=1) uniform sampler2D fresnel_lookup;

layout(constant_id=auto) const bool use_image_based_lighting = false;

#pragma QEL stage(fragment)
vec3 lambert_diffuse(vec3 base_color)
{
  return base_color/PI;
}

// Trowbridge-Reitz GGX, with the squared roughness as its alpha.
float normal_distribution_ggxtr(vec3 normal, vec3 halfway, float roughness)
{
  float n = max(dot(normal, halfway), 0.0);
  float r2 = roughness*roughness;
  float a = r2*r2;
  float denom = n*n*(a-1.0)+1.0;
  return a/(PI*denom*denom);
}

float geometry_schlick_ggx(vec3 normal, vec3 view, float k)
{
  float n = max(dot(normal, view), 0.0);
  return n/(n*(1.0-k)+k);
}

float geometry_smith(vec3 normal, vec3 look, vec3 light, float roughness)
{
  float r = roughness+1.0;
  float k = r*r/8.0;
  return geometry_schlick_ggx(normal, look, k)*geometry_schlick_ggx(normal, light, k);
}

// Dielectrics reflect 4% at normal incidence; metals their base colour.
vec3 fresnel_schlick(vec3 halfway, vec3 look, vec3 base_color, float metalness)
{
  vec3 f0 = mix(vec3(0.04, 0.04, 0.04), base_color, metalness);
  return mix(f0, vec3(1.0, 1.0, 1.0), pow(max(1.0-dot(halfway, look), 0.0), 5.0));
}

vec3 cooktorrance_one_light_direct(vec3 normal, vec3 look, vec3 light, vec3 base_color, float metalness, float roughness)
{
  vec3 halfway = normalize(light-look);
  float ndist = normal_distribution_ggxtr(normal, halfway, roughness);
  float geom = geometry_smith(normal, -look, light, roughness);
  vec3 k_spec = fresnel_schlick(halfway, light, base_color, metalness);
  vec3 k_diff = (vec3(1.0, 1.0, 1.0)-k_spec)*(1.0-metalness);
  float denominator = max(4.0*max(dot(normal, -look), 0.0)*max(dot(normal, light), 0.0), 0.001);
  return max(dot(normal, light), 0.0)*(k_diff*lambert_diffuse(base_color)+k_spec*ndist*geom/denominator);
}

vec3 cooktorrance_environment(vec3 normal, vec3 look, vec3 base_color, float metalness, float roughness)
{
  vec3 f0 = mix(vec3(0.04, 0.04, 0.04), base_color, metalness);
  vec2 scale_bias = texture(fresnel_lookup, vec2(roughness, max(dot(normal, -look), 0.0))).rg;
  vec3 k_spec = f0*scale_bias.x+scale_bias.y;
  vec3 k_diff = (vec3(1.0, 1.0, 1.0)-k_spec)*(1.0-metalness);
  if(use_image_based_lighting)
    return k_diff*get_irradiance_sample(normal)*base_color+k_spec*get_environment_sample(reflect(look, normal), roughness);
  else
    return (k_diff*base_color+k_spec)*ambient_color.rgb;
}

vec3 cooktorrance_lighting(vec3 normal, vec3 look, vec3 base_color, float metalness, float roughness, float occlusion)
{
  vec3 result = vec3(0.0, 0.0, 0.0);
  for(int i=0; i<max_lights; ++i)
    if(light_sources[i].type!=0)
    {
      IncomingLight incoming = get_incoming_light(i, world_vertex.xyz);
      float shadow = get_shadow_factor(i, world_vertex);
      result += cooktorrance_one_light_direct(normal, look, incoming.direction, base_color, metalness, roughness)*incoming.color*shadow;
    }
  return result+cooktorrance_environment(normal, look, base_color, metalness, roughness)*occlusion;
}
