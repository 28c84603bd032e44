// The environment as a surface of the given roughness reflects it, for one mip level of
// the environment map.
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
  float weight = 0.0;
  for(int i=0; i<n_samples; ++i)
  {
    vec3 h = frame*ndist_ggxtr_importance_sample(hammersley(i, n_samples), roughness);
    vec3 l = reflect(-n, h);
    float c = dot(n, l);
    if(c>0.0)
    {
      sum += textureLod(environment_map, l, 0.0).rgb*c;
      weight += c;
    }
  }
  frag_color = sum/weight;
}
