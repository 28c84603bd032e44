// Front end of passes that fill a whole cube map at once: each triangle of a full-screen
// mesh is drawn into all six layers, carrying the direction of each corner in that face.
uniform CubeParams
{
  mat3 faces[6];
};

#pragma QEL stage(vertex)
layout(location=0) in vec4 vertex;

void main()
{
  gl_Position = vertex;
}

#pragma QEL stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=18) out;
out vec3 texcoord;

void main()
{
  for(int i=0; i<6; ++i)
  {
    for(int j=0; j<3; ++j)
    {
      gl_Layer = i;
      gl_Position = gl_in[j].gl_Position;
      texcoord = faces[i]*vec3(gl_in[j].gl_Position.xy, 1.0);
      EmitVertex();
    }
    EndPrimitive();
  }
}
