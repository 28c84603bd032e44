// Reflections from an environment cube map, with its depth for parallax and its
// irradiance for diffuse light.
layout(set=0) uniform EnvMap
{
  mat4 env_world_matrix;
  mat4 world_env_matrix;
  mat4 env_projection_matrix;
  mat4 env_projection_inverse;
};

layout(set=0) uniform samplerCube environment_map;
layout(set=0) uniform samplerCube environment_depth;
layout(set=0) uniform samplerCube irradiance_map;

#pragma QEL stage(fragment)
virtual vec3 get_environment_sample(vec3 direction, float roughness)
{
  float lod = (2.0-roughness)*roughness*(textureQueryLevels(environment_map)-1);
  return textureLod(environment_map, mat3(env_world_matrix)*direction, lod).rgb;
}

// Whether the environment's depth shows something nearer than the point.
bool is_env_obscured(vec3 pos)
{
  float proj22 = env_projection_matrix[2][2];
  float proj32 = env_projection_matrix[3][2];
  float depth = max(max(abs(pos.x), abs(pos.y)), abs(pos.z));
  float env_depth = proj32/(texture(environment_depth, pos).r+proj22);
  return env_depth<depth;
}

// Marches from the point along the direction until the environment's depth hides it.
virtual vec3 get_environment_sample(vec3 position, vec3 direction, float roughness)
{
  vec3 local = (env_world_matrix*vec4(position, 1.0)).xyz;
  if(is_env_obscured(local))
    return textureLod(environment_map, local, roughness).rgb;

  vec3 dir = mat3(env_world_matrix)*direction;
  const float max_arc = 0.06;
  const int max_steps = int(3.14159/max_arc);
  for(int i=0; i<max_steps; ++i)
  {
    vec3 prev = local;
    vec3 tangent = dir-local*(dot(dir, local)/dot(local, local));
    float arc = sqrt(dot(tangent, tangent)/dot(local, local));
    local += dir*(max_arc/arc);
    if(is_env_obscured(local))
    {
      for(int j=0; j<5; ++j)
      {
        vec3 mid = (prev+local)*0.5;
        if(is_env_obscured(mid))
          local = mid;
        else
          prev = mid;
      }
      return textureLod(environment_map, local, roughness).rgb;
    }
  }
  return textureLod(environment_map, dir, roughness).rgb;
}

virtual vec3 get_reflection(vec3 normal, vec3 look)
{
  return get_environment_sample(reflect(look, normal), 0.0);
}

virtual vec3 get_reflection(vec3 position, vec3 normal, vec3 look)
{
  return get_environment_sample(position, reflect(look, normal), 0.0);
}

virtual vec3 get_irradiance_sample(vec3 normal)
{
  return texture(irradiance_map, mat3(env_world_matrix)*normal).rgb;
}
