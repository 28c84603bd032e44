layout(local_size_x=8, local_size_y=4) in;
#pragma QEL stage(compute)
layout(std430, binding=0) buffer Values { uint count; float values[]; };
layout(binding=1, r32f) uniform image2D target;
float scaled(float v, float by) { if (v < 0.0) return 0.0; return v * by; }
void main() {
  uint i = gl_GlobalInvocationID.x;
  float v = values[i];
  values[i] = scaled(v, 2.0) + scaled(v, 3.0);
  if (i == 0u) count = count + 1u;
  imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(v));
}
