#pragma QEL stage(vertex)
layout(location=0) in vec4 position;
layout(location=0) out vec4 tint;
void main() { tint = position; gl_Position = position; }
#pragma QEL stage(fragment)
layout(location=0) in vec4 tint;
layout(location=0) out vec4 color;
float total;
void bump(inout float x, out float y) { x = x + 1.0; y = 2.0; total = total + x; }
float halve(float v) { v = v * 0.5; if (v > 1.0) return v; return -v; }
void main() {
  total = tint.w;
  float a = tint.x;
  float b;
  bump(a, b);
  if (tint.y > 0.5) bump(a, b);
  float t = total;
  for (int i = 0; i < 2; ++i) { bump(a, b); }
  color = vec4(a, b, total + t, halve(tint.z));
}
