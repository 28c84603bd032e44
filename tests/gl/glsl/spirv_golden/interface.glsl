layout(std140, binding=0) uniform Camera { mat4 projection; };
layout(constant_id=3) const int levels = 4;
#pragma QEL stage(vertex)
layout(location=0) in vec4 position;
layout(location=0) out vec4 tint;
layout(location=1) noperspective out float depth;
void main() { tint = position * 0.5; depth = float(levels); gl_Position = projection * position; }
#pragma QEL stage(fragment)
layout(location=0) in vec4 tint;
layout(location=1) noperspective in float depth;
layout(location=0) out vec4 color;
void main() { color = projection[0] + tint * depth; }
