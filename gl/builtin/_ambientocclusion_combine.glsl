// Darkens the picture by the visibility, smoothed over 4 x 4 texels of the visibility
// target that lie at about the pixel's depth.
import flat_effect;
import _ambientocclusion;

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  vec3 centre = unproject(vec3(vertex.xy, texture(depth, texcoord).r));
  vec2 step = 1.0/vec2(textureSize(occlusion, 0));
  float sum = 0.0;
  float count = 0.0;
  for(int i=0; i<4; ++i)
    for(int j=0; j<4; ++j)
    {
      vec2 offset = vec2(float(i), float(j))-1.5;
      vec2 t = texcoord+offset*step;
      float range = occlusion_radius*length(offset)*edge_depth_threshold;
      float d = texture(depth, t).r;
      if(d>=project(vec3(centre.xy, centre.z+range)).z && d<=project(vec3(centre.xy, centre.z-range)).z)
      {
        sum += texture(occlusion, t).r;
        count += 1.0;
      }
    }
  float visibility = count>0.0 ? min(sum/count, 1.0) : 1.0;
  vec4 src = texture(source, texcoord);
  frag_color = vec4(src.rgb*mix(1.0, visibility, darkness), src.a);
}
