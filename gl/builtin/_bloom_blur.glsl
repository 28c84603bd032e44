// One direction of the separable Gaussian blur, along delta, of up to 19 taps.
import flat_effect;
import _bloom;

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  vec4 sum = vec4(0.0);
  for(int i=0; i<=size*2; ++i)
    sum += texture(source, texcoord+delta*float(i-size))*factors[i];
  frag_color = sum;
}
