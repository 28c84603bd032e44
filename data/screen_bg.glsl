// The paper under the 40 x 25 cells and the border around it, whose brightness runs from
// gradient_bottom at the bottom row to gradient_top at the top one.
import qel_interface;

uniform float gradient_bottom;
uniform float gradient_top;

#pragma QEL stage(vertex)
void main()
{
  out vec2 cell_position = vertex.xy;
  gl_Position = clip_eye_matrix*(eye_world_matrix*vec4(vertex.xyz, 1.0));
}

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

const vec3 paper = vec3(0.16, 0.14, 0.55);
const vec3 border = vec3(0.45, 0.43, 0.95);

void main()
{
  bool inside = all(greaterThanEqual(cell_position, vec2(0.0))) && all(lessThanEqual(cell_position, vec2(40.0, 25.0)));
  float shade = mix(gradient_bottom, gradient_top, clamp(cell_position.y/25.0, 0.0, 1.0));
  frag_color = vec4(inside ? paper : border*shade, 1.0);
}
