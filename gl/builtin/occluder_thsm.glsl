// The occluder for a tetrahedral shadow map's face: the two planes through the eye that
// bound the face's wedge clip the proxies, so each face draws only what it can see.
import qel_interface;
import occluder;

#pragma QEL stage(vertex)
out float gl_ClipDistance[2];

void clipping(vec3 eye_vertex) override
{
  gl_ClipDistance[0] = dot(eye_vertex, vec3(0.5, -0.288675, -0.816497));
  gl_ClipDistance[1] = dot(eye_vertex, vec3(-0.5, -0.288675, -0.816497));
}
