// The sky's transmittance lookup: by (square root of the relative height, cosine of the
// direction's angle from the vertical), the light surviving the path to space.
import flat_effect;
import _sky;

#pragma QEL stage(fragment)
layout(location=0) out vec3 frag_color;

void main()
{
  float height = texcoord.x*texcoord.x*atmosphere_thickness;
  float z = texcoord.y;
  vec3 look = vec3(sqrt(1.0-z*z), 0.0, z);
  frag_color = exp(-raymarch_path(height, look).optical_depth);
}
