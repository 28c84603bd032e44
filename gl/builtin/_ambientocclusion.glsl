// What the occlusion and combining passes of ambient occlusion share: eye-space positions
// from the depth texture through the camera's projection, and back.
const int max_samples = 128;

layout(set=0) uniform CameraTransform
{
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};

layout(set=2) uniform sampler2D source;
layout(set=2) uniform sampler2D depth;
layout(set=2) uniform sampler2D occlusion;
layout(set=2) uniform sampler2D rotate;

layout(set=2) uniform AmbientOcclusionParams
{
  float darkness;
  vec3 sample_points[max_samples];
  int n_samples;
  float occlusion_radius;
  float edge_depth_threshold;
};

#pragma QEL stage(fragment)
// A point behind the eye lands outside the depth range, where nothing counts.
vec3 project(vec3 position)
{
  if(position.z>=0.0)
    return vec3(0.0, 0.0, -1.0);
  vec4 clip = clip_eye_matrix*vec4(position, 1.0);
  return clip.xyz/clip.w;
}

vec3 unproject(vec3 position)
{
  vec4 eye = eye_clip_matrix*vec4(position, 1.0);
  return eye.xyz/eye.w;
}

vec3 get_fragment_position(vec2 tc)
{
  return unproject(vec3(tc*2.0-1.0, texture(depth, tc).r));
}

// The side with the smaller depth jump, so that a silhouette does not bend the normal.
vec3 get_slope(vec3 a, vec3 x, vec3 b)
{
  float d1 = abs(x.z-a.z);
  float d2 = abs(b.z-x.z);
  if(d1>2.0*d2)
    return b-x;
  else if(d2>2.0*d1)
    return x-a;
  else
    return b-a;
}
