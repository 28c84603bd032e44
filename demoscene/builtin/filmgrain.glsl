// Multiplies the picture by a layer of grain, one grain texel per coarseness pixels,
// tiling over the window.
import postprocess;

layout(set=2) uniform sampler2DArray grain;

layout(set=2) uniform GrainParams
{
  float coarseness;
  float strength;
};

uniform int grain_layer;

#pragma QEL stage(fragment)
void main()
{
  vec4 incoming = texture(source, texcoord);
  vec2 grain_coord = gl_FragCoord.xy/vec2(textureSize(grain, 0).xy)/coarseness;
  float g = texture(grain, vec3(grain_coord, float(grain_layer))).r;
  frag_color = vec4(incoming.rgb*mix(1.0, g, strength), incoming.a);
}
