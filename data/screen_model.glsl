// The monitor's glass: the screen's picture lit by the lamp, a Fresnel sheen of the lamp's
// colour towards the edges, and the border's gradient across it.
import qel_interface;
import lighting;

layout(set=1) uniform sampler2D content_tex;
layout(set=1) uniform sampler2D fresnel_lookup;
uniform float gradient_bottom;
uniform float gradient_top;

#pragma QEL stage(vertex)
void main()
{
  out vec4 world_vertex = world_obj_matrix*vertex;
  gl_Position = clip_eye_matrix*(eye_world_matrix*world_vertex);
  out vec3 world_normal = normalize(world_obj_normal_matrix*normal);
  out vec2 screen_coord = texcoord.xy;
}

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  vec3 n = normalize(world_normal);
  vec3 look = normalize(world_vertex.xyz-world_eye_matrix[3].xyz);
  IncomingLight lamp = get_incoming_light(0, world_vertex.xyz);
  float facing = max(dot(n, lamp.direction), 0.0);
  vec2 scale_bias = texture(fresnel_lookup, vec2(0.3, max(dot(n, -look), 0.0))).rg;
  float sheen = pow(max(dot(reflect(look, n), lamp.direction), 0.0), 24.0)*(0.04*scale_bias.x+scale_bias.y);
  float shade = mix(gradient_bottom, gradient_top, screen_coord.y);
  vec3 picture = texture(content_tex, screen_coord).rgb*shade;
  frag_color = vec4(picture*(ambient_color.rgb+lamp.color*facing)+lamp.color*sheen, 1.0);
}
