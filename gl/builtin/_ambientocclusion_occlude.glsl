// The visibility of each pixel: the share of a hemisphere of sample points around its
// surface point that no nearer surface hides.
import flat_effect;
import _ambientocclusion;

#pragma QEL stage(fragment)
layout(location=0) out float frag_out;

void main()
{
  vec2 step = 1.0/vec2(textureSize(depth, 0));
  vec3 centre = get_fragment_position(texcoord);
  vec3 left = get_fragment_position(texcoord-vec2(step.x, 0.0));
  vec3 right = get_fragment_position(texcoord+vec2(step.x, 0.0));
  vec3 bottom = get_fragment_position(texcoord-vec2(0.0, step.y));
  vec3 top = get_fragment_position(texcoord+vec2(0.0, step.y));
  vec3 normal = normalize(cross(get_slope(left, centre, right), get_slope(bottom, centre, top)));
  vec3 tangent;
  if(abs(normal.x)>abs(normal.y))
    tangent = vec3(-normal.z, 0.0, normal.x);
  else
    tangent = vec3(0.0, -normal.z, normal.y);
  vec3 binormal = cross(normal, tangent);

  // Neighbouring pixels turn the kernel differently, which the combining pass smooths out.
  vec3 rv = texture(rotate, gl_FragCoord.xy/4.0).xyz*2.0-1.0;
  mat3 spin = mat3(vec3(rv.x, rv.y, 0.0), vec3(rv.z, rv.x, 0.0), vec3(0.0, 0.0, 1.0));
  mat3 transform = mat3(tangent, binormal, normal)*spin*occlusion_radius;

  // Surfaces further in front than the radius do not occlude.
  float min_depth = project(vec3(centre.xy, centre.z+occlusion_radius)).z;
  int counted = 0;
  int occluded = 0;
  for(int i=0; i<n_samples; ++i)
  {
    vec3 s = project(centre+transform*sample_points[i]);
    float d = texture(depth, s.xy*0.5+0.5).r;
    if(d>=min_depth)
    {
      ++counted;
      if(d<s.z)
        ++occluded;
    }
  }
  frag_out = counted>0 ? 1.0-float(occluded)/float(counted) : 1.0;
}
