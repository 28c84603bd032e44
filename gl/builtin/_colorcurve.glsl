// Tone mapping: exposure, a brightness response that spends light above 1 on moving the
// hue towards white, then a transfer curve per channel.
import flat_effect;

layout(set=2) uniform ToneMapping
{
  float exposure;
  vec3 brightness_response;
};

layout(set=2) uniform sampler2D source;
layout(set=2) uniform sampler1D curve;

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  vec4 c = texture(source, texcoord);
  float m = max(max(c.r, c.g), c.b);
  if(m>0.0)
  {
    vec3 saturated = c.rgb/m;
    m = pow(m*exposure+brightness_response.y, brightness_response.x)-brightness_response.z;
    float clipped = min(m, 1.0);
    float low = min(min(saturated.r, saturated.g), saturated.b);
    // Excess light reaching the gap between the hue and white whitens it fully; a grey hue
    // has no gap, and dividing by it would give 0 / 0 or an infinity.
    float excess = m-clipped;
    float whiten = excess>=1.0-low ? 1.0 : excess/(1.0-low);
    c.rgb = mix(saturated, vec3(1.0), whiten)*clipped;
  }
  frag_color = vec4(texture(curve, c.r).r, texture(curve, c.g).r, texture(curve, c.b).r, c.a);
}
