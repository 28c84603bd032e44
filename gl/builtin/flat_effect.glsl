// The vertex stage of full-screen passes: drawn with "_fullscreen_quad.mesh", the texture
// coordinates run from 0 to 1 over the target.
#pragma QEL stage(vertex)
layout(location=0) in vec4 vertex;

void main()
{
  gl_Position = vertex;
  out vec2 texcoord = vertex.xy*0.5+0.5;
  passthrough;
}
