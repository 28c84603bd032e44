// The frame of the full-screen post effects, drawn with "_fullscreen_quad.mesh": the
// incoming picture as "source", read at "texcoord" (0 to 1 over the target); the quad's
// "vertex" (-1 to 1) reaches the fragment stage too.
import flat_effect;

layout(set=2) uniform sampler2D source;

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;
