// The 1000 characters of the screen: each quad placed at its cell's position, narrowed by
// its flip, showing its code's glyph of the atlas in its palette colour.
import qel_interface;

struct Cell
{
  vec3 position;
  uint code;
  uint color;
  float phase;
  float flip;
  uint next;
};

layout(std140) uniform CharacterData
{
  Cell cells[1000];
};

layout(set=1) uniform sampler2D font_tex;

#pragma QEL stage(vertex)
// Our own sixteen colours, index 0 to 15.
vec3 palette_color(uint index)
{
  vec3 colors[16];
  colors[0] = vec3(0.02, 0.02, 0.04);
  colors[1] = vec3(0.98, 0.98, 0.95);
  colors[2] = vec3(0.62, 0.19, 0.17);
  colors[3] = vec3(0.40, 0.80, 0.82);
  colors[4] = vec3(0.58, 0.25, 0.64);
  colors[5] = vec3(0.35, 0.68, 0.29);
  colors[6] = vec3(0.22, 0.20, 0.62);
  colors[7] = vec3(0.90, 0.89, 0.45);
  colors[8] = vec3(0.63, 0.40, 0.16);
  colors[9] = vec3(0.42, 0.30, 0.05);
  colors[10] = vec3(0.86, 0.44, 0.42);
  colors[11] = vec3(0.30, 0.30, 0.30);
  colors[12] = vec3(0.50, 0.50, 0.50);
  colors[13] = vec3(0.62, 0.92, 0.55);
  colors[14] = vec3(0.45, 0.45, 0.90);
  colors[15] = vec3(0.70, 0.70, 0.70);
  return colors[index%16u];
}

void main()
{
  Cell cell = cells[group.x];
  // The corners come as signs only: the stored magnitude depends on the attribute's storage.
  vec2 corner = sign(vertex.xy)*0.5;
  vec3 position = cell.position+vec3(corner.x*cell.flip, corner.y, 0.0);
  gl_Position = clip_eye_matrix*(eye_world_matrix*vec4(position, 1.0));
  // The glyph's slot of the atlas, counted from its bottom left, and the place within it.
  out vec2 atlas_cell = vec2(float(cell.code%16u), 15.0-float(cell.code/16u));
  out vec2 glyph_coord = corner+0.5;
  out vec3 ink = palette_color(cell.color);
}

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  // Blank pixels let the paper behind show, so code 32 leaves nothing on the screen.
  // Each 8 x 8 design lies a pixel inside its 10 x 10 slot; samples stay half a texel
  // inside the design, so no position or filtering reaches past its edge.
  vec2 texel = clamp(glyph_coord*8.0, vec2(0.5), vec2(7.5));
  vec2 uv = (floor(atlas_cell+0.5)*10.0+1.0+texel)/160.0;
  if(texture(font_tex, uv).a<0.5)
    discard;
  frag_color = vec4(ink, 1.0);
}
