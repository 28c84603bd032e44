// Darkens towards the edges as a lens does. Optical vignetting, with optical = (a, b, b^2,
// pi b^2): at radius a + d the lit fraction is the part of a disc of radius b that lies
// beyond a chord d from its centre. Natural vignetting: cos^4 of the angle off the axis.
import postprocess;

layout(set=2) uniform Vignette
{
  vec2 coord_scale;
  vec4 optical;
  vec2 optical_range;
  float natural;
};

#pragma QEL stage(fragment)
void main()
{
  vec2 r = vertex.xy*coord_scale;
  float r_sq = dot(r, r);
  float v = 1.0;
  if(r_sq>=optical_range.y)
    v = 0.0;
  else if(r_sq>=optical_range.x)
  {
    float d = sqrt(r_sq)-optical.x;
    v = (optical.z*acos(d/optical.y)-sqrt(optical.z-d*d)*d)/optical.w;
  }
  float c = 1.0/(1.0+r_sq*natural);
  v *= c*c;
  vec4 incoming = texture(source, texcoord);
  frag_color = vec4(incoming.rgb*v, incoming.a);
}
