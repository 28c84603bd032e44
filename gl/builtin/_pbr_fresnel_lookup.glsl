// The scale and bias of the split-sum environment term by (roughness, cosine of the view
// angle), as cooktorrance_environment reads them from its Fresnel lookup.
import _pbr_prefilter;

#pragma QEL stage(vertex)
layout(location=0) in vec4 vertex;

void main()
{
  gl_Position = vertex;
  out vec2 texcoord = vertex.xy*0.5+0.5;
}

#pragma QEL stage(fragment)
layout(location=0) out vec2 frag_out;

void main()
{
  float cos_view = texcoord.y;
  float rough = texcoord.x;
  vec3 look = vec3(sqrt(1.0-cos_view*cos_view), 0.0, -cos_view);
  float k = rough*rough/2.0;
  float g_look = -look.z/(k-look.z*(1.0-k));
  vec2 sum = vec2(0.0, 0.0);
  for(int i=0; i<n_samples; ++i)
  {
    vec3 h = ndist_ggxtr_importance_sample(hammersley(i, n_samples), rough);
    vec3 l = reflect(look, h);
    if(l.z>0.0)
    {
      float g = g_look*l.z/(k+l.z*(1.0-k));
      float hl = dot(h, look);
      float ng = g*hl/(h.z*look.z);
      float fresnel = pow(max(1.0+hl, 0.0), 5.0);
      sum += vec2(ng*(1.0-fresnel), ng*fresnel);
    }
  }
  frag_out = sum/float(n_samples);
}
