// Text in the atlas's glyphs, in a light blue of our own.
import qel_interface;
import common;

layout(set=1) uniform sampler2D font_tex;

#pragma QEL stage(fragment)
void main()
{
  frag_color = vec4(0.62, 0.6, 1.0, texture(font_tex, texcoord.xy).a);
}
