// Blends the picture towards a colour by the colour's alpha: 0 passes the picture, 1
// replaces it, alpha included.
import postprocess;

uniform vec4 color;

#pragma QEL stage(fragment)
void main()
{
  frag_color = mix(texture(source, texcoord), color, vec4(color.a));
}
