// The blurred picture over the input picture by the strength.
import flat_effect;
import _bloom;

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  frag_color = mix(texture(source, texcoord), texture(blurred, texcoord), strength);
}
