layout(binding=0) uniform sampler2D albedo;
layout(binding=1) uniform sampler2DShadow shadow_map;
#pragma QEL stage(vertex)
layout(location=0) in vec4 position;
layout(location=0) out vec2 uv;
void main() {
  uv = position.xy * 0.5 + 0.5;
  vec4 t = texture(albedo, uv);
  gl_Position = vec4(position.xyz, 1.0) + t * 0.0;
}
#pragma QEL stage(fragment)
layout(location=0) in vec2 uv;
layout(location=0) out vec4 color;
float weigh(float a, float b) { return max(a, b) * sin(a) + pow(b, 2.0); }
void main() {
  vec4 c = texture(albedo, uv);
  float s = texture(shadow_map, vec3(uv, 0.5));
  ivec3 m = max(ivec3(1, 2, 3), ivec3(int(uv.x)));
  vec3 mixed = mix(c.rgb, vec3(1.0), bvec3(true, false, uv.x > 0.5));
  mat3 r = mat3(c.rgb, mixed, vec3(s));
  mat3 n = -r;
  float d = dot(uv.x, uv.y) + length(uv) + weigh(uv.x, uv.y);
  color = vec4(n * mixed, d + float(m.x)) + texelFetch(albedo, ivec2(m.xy), 0) + vec4(textureSize(albedo, 0), 0.0, 0.0);
}
