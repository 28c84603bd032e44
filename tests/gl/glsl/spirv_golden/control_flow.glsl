layout(std140, binding=0) uniform Lights { mat4 model; vec3 direction; float strength[3]; };
struct Surface { vec3 albedo; float rough; };
#pragma QEL stage(vertex)
layout(location=0) in vec4 position;
layout(location=1) in vec3 normal;
layout(location=0) out vec3 shade;
layout(location=1) flat out int side;
Surface make(vec3 n, float r) { Surface s; s.albedo = n; s.rough = r; return s; }
void main() {
  float sum = 0.0;
  for (int i = 0; i < 3; ++i) { if (strength[i] < 0.0) continue; sum += strength[i]; if (sum > 10.0) break; }
  float d = dot(normal, direction);
  side = d > 0.0 ? 1 : -1;
  shade = normal * sum;
  shade.zx = vec2(sum, 1.0);
  if (sum > 2.0) shade.y = 3.0; else shade = -shade;
  gl_Position = model * position;
}
#pragma QEL stage(fragment)
layout(location=0) in vec3 shade;
layout(location=1) flat in int side;
layout(location=0) out vec4 color;
void main() {
  uint u = uint(side);
  bool b = u < 3u;
  color = vec4(shade, b ? 1.0 : 0.5);
  if (side >> 1 != 0) discard;
}
