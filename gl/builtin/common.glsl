// The standard vertex transform, normals, alpha cutoff and fog of the material modules.
import qel_interface;
import shadow;

struct AlphaCutoffParams
{
  float cutoff;
  float feather;
};

layout(set=1) uniform sampler2D normal_map;

layout(constant_id=auto) const bool use_instancing = false;
layout(constant_id=auto) const bool use_normal_map = false;
layout(constant_id=auto) const bool use_alpha_cutoff = false;

#pragma QEL stage(vertex)
virtual vec4 get_vertex_position()
{
  return vertex;
}

virtual vec3 get_vertex_normal()
{
  return normal;
}

// Instances carry the first three rows of their world matrix.
virtual mat4 get_vertex_transform()
{
  if(use_instancing)
    return transpose(mat4(instance_transform[0], instance_transform[1], instance_transform[2], vec4(0.0, 0.0, 0.0, 1.0)));
  else
    return world_obj_matrix;
}

virtual mat3 get_normal_transform()
{
  if(use_instancing)
    return transpose(mat3(instance_transform[0].xyz, instance_transform[1].xyz, instance_transform[2].xyz));
  else
    return world_obj_normal_matrix;
}

void standard_transform()
{
  out vec4 world_vertex = get_vertex_transform()*get_vertex_position();
  vec4 eye_vertex = eye_world_matrix*world_vertex;
  gl_Position = clip_eye_matrix*eye_vertex;
  mat3 normal_transform = get_normal_transform();
  out vec3 world_normal = normalize(normal_transform*get_vertex_normal());
  if(use_normal_map)
  {
    vec3 world_tangent = normalize(normal_transform*tangent);
    vec3 world_binormal = normalize(cross(world_normal, world_tangent));
    out mat3 world_tbn_matrix = mat3(world_tangent, world_binormal, world_normal);
  }
  out vec3 world_look_dir = normalize(world_vertex.xyz-world_eye_matrix[3].xyz);
  out float fog_coord = eye_vertex.z;
}

virtual void custom_transform()
{
}

void main()
{
  standard_transform();
  custom_transform();
  passthrough;
}

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

// Turned towards the viewer on back faces.
virtual vec3 get_fragment_normal()
{
  float side = gl_FrontFacing ? 1.0 : -1.0;
  if(use_normal_map)
    return side*normalize(world_tbn_matrix*(texture(normal_map, texcoord.xy).rgb*2.0-1.0));
  else
    return side*normalize(world_normal);
}

// Discards below the cutoff and smooths alpha over the feather's width in screen space.
float apply_alpha_cutoff(float alpha, AlphaCutoffParams params)
{
  if(!use_alpha_cutoff)
    return alpha;
  if(alpha<params.cutoff)
    discard;
  float limit = min(params.cutoff+params.feather*fwidth(alpha), 1.0);
  return smoothstep(params.cutoff, limit, alpha);
}

vec3 apply_fog(vec3 color)
{
  return mix(fog_color.rgb, color, exp(fog_coord*fog_density));
}
