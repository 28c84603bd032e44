// The sky's panorama behind everything: a quad at the far plane, each corner turned into
// the world-space direction the camera looks along there.
import qel_interface;
import _sky;

layout(set=2) uniform sampler2D distant;

#pragma QEL stage(vertex)
void main()
{
  gl_Position = vec4(vertex.xy, 1.0, 1.0);
  vec4 eye_dir = eye_clip_matrix*vec4(vertex.xy, -1.0, 1.0);
  out vec4 view_dir = world_eye_matrix*vec4(eye_dir.xyz/eye_dir.w, 0.0);
}

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  vec3 n = normalize(view_dir.xyz);
  // The sky is opaque: what the panorama's alpha holds is no coverage.
  vec3 sky = texture(distant, vec2(atan(n.y, n.x)/(2.0*PI), n.z*0.5+0.5)).rgb*light_color.rgb;
  frag_color = vec4(sky, 1.0);
}
