#ifndef QEL_TESTS_GL_SUPPORT_GLSL_TARGET_FIXTURE_H
#define QEL_TESTS_GL_SUPPORT_GLSL_TARGET_FIXTURE_H

// One module of a vertex, geometry and fragment stage using a uniform block, a sampler,
// layouts and a 4.00 function: what the compiler makes of it for each language version is
// checked by glslang and by Mesa.

namespace QelTest {

inline const char *const glsl_target_fixture = R"(layout(std140) uniform Transform
{
  mat4 projection;
};
uniform sampler2D diffuse;
#pragma QEL stage(vertex)
in vec4 position;
in vec2 texcoord;
out vec2 uv;
void main()
{
  uv = texcoord;
  gl_Position = projection*position;
}
#pragma QEL stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
in vec2 uv[];
out vec2 frag_uv;
void main()
{
  int bits = bitfieldReverse(1);
  for(int i = 0; i<3; ++i)
  {
    gl_Position = gl_in[i].gl_Position;
    frag_uv = uv[i]*float(bits);
    EmitVertex();
  }
  EndPrimitive();
}
#pragma QEL stage(fragment)
in vec2 frag_uv;
out vec4 color;
void main()
{
  color = texture(diffuse, frag_uv);
}
)";

// The same vertex and fragment stages without the geometry stage between them, for the
// targets that have no geometry stages or lack its function: a module that needs what its
// target lacks does not compile.
inline const char *const glsl_target_fixture_without_geometry = R"(layout(std140) uniform Transform
{
  mat4 projection;
};
uniform sampler2D diffuse;
#pragma QEL stage(vertex)
in vec4 position;
in vec2 texcoord;
out vec2 frag_uv;
void main()
{
  frag_uv = texcoord;
  gl_Position = projection*position;
}
#pragma QEL stage(fragment)
in vec2 frag_uv;
out vec4 color;
void main()
{
  color = texture(diffuse, frag_uv);
}
)";

}  // namespace QelTest

#endif
