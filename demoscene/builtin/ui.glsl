// A textured quad for on-screen display, placed by the standard object transform.
import qel_interface;
import common;

layout(set=1) uniform sampler2D image;

#pragma QEL stage(fragment)
void main()
{
  frag_color = texture(image, texcoord.xy);
}
