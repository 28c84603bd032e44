// The diffuse light arriving from the environment at each direction: a cosine-weighted
// average over the hemisphere around it.
import cubemap_effect;
import _pbr_prefilter;

#pragma QEL stage(fragment)
layout(location=0) out vec3 frag_color;

void main()
{
  vec3 n = normalize(texcoord);
  vec3 tangent = normalize(abs(n.x)>abs(n.y) ? vec3(-n.z, 0.0, n.x) : vec3(0.0, -n.z, n.y));
  mat3 frame = mat3(tangent, cross(n, tangent), n);
  vec3 sum = vec3(0.0);
  for(int i=0; i<n_samples; ++i)
  {
    vec2 uv = hammersley(i, n_samples);
    vec3 dir = frame*uv_to_hemisphere(uv.x, sqrt(1.0-uv.y));
    sum += textureLod(environment_map, dir, 0.0).rgb;
  }
  frag_color = sum/float(n_samples);
}
