/*
 * Registers small shader, technique, object, camera and sampler texts as built-in files under the
 * names the production's screen loads, then hands that source to the resources, so screen tests
 * can run against them. read_pixels reads a texture back for checks against these shaders' flat
 * colours.
 */
#include "tests/production/screen_helpers.h"

#include "gl/backends/opengl/extensions.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/technique.h"
#include "gl/render/camera.h"

#include <cstring>

namespace GL = Qel::GL;

namespace QelTest {

namespace {

// Cell positions are in a 40 x 25 cell grid: x / 20 - 1 and y / 12.5 - 1 map it to clip space, so
// a cell at (20, 12.5) lands at the centre. sign() turns each quad corner into ±0.25, giving a
// quad half a cell wide.
const char screen_chars_glsl[] = R"(#version 330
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

#pragma QEL stage(vertex)
layout(location=0) in vec4 vertex;
layout(location=4) in uint group;

void main()
{
  Cell cell = cells[group];
  vec2 corner = sign(vertex.xy)*0.25;
  gl_Position = vec4((cell.position.x+corner.x)/20.0-1.0, (cell.position.y+corner.y)/12.5-1.0, 0.5, 1.0);
  out vec4 cell_color = vec4(float(cell.code)/255.0, float(cell.color)/15.0, 0.0, 1.0);
}

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  frag_color = cell_color;
}
)";

// x * 0.5 - 0.5 squeezes the quad's -1..1 into -1..0, the left half of the target.
const char screen_bg_glsl[] = R"(#version 330
uniform float gradient_bottom;

#pragma QEL stage(vertex)
layout(location=0) in vec4 vertex;

void main()
{
  gl_Position = vec4(vertex.x*0.5-0.5, vertex.y, 0.9, 1.0);
}

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  frag_color = vec4(0.0, 0.0, gradient_bottom, 1.0);
}
)";

// xy * 0.5 + 0.5 turns clip coordinates -1..1 into texture coordinates 0..1.
const char screen_model_glsl[] = R"(#version 330
uniform sampler2D content_tex;
uniform sampler2D fresnel_lookup;

#pragma QEL stage(vertex)
layout(location=0) in vec4 vertex;

void main()
{
  gl_Position = vec4(vertex.xy, 0.0, 1.0);
  out vec2 texcoord = vertex.xy*0.5+0.5;
}

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  frag_color = vec4(texture(content_tex, texcoord).rgb, texelFetch(fresnel_lookup, ivec2(64, 64), 0).r);
}
)";

const char screen_chars_tech[] = "method \"\" { shader \"screen_chars.glsl.shader\"; };";
const char screen_bg_object[] =
    "mesh \"_fullscreen_quad.mesh\";\n"
    "technique { method \"\" { shader \"screen_bg.glsl.shader\"; }; };\n";
const char screen_object[] =
    "mesh \"_fullscreen_quad.mesh\";\n"
    "technique { method \"\" { shader \"screen_model.glsl.shader\"; }; };\n";
const char screen_camera[] = "orthographic 40 25; position 20 12.5 10;";
const char linear_clamp_samp[] = "filter LINEAR; wrap CLAMP_TO_EDGE;";

// N counts the string literal's closing null, so N - 1 adds only the text; "ab" has N = 3 and adds
// 2 bytes.
template <std::size_t N>
void add(Qel::DataFile::BuiltinSource &files, const char *name, const char (&text)[N]) {
  files.add_file(name, text, N - 1);
}

}  // namespace

ScreenResources::ScreenResources() {
  add(files, "screen_chars.glsl", screen_chars_glsl);
  add(files, "screen_bg.glsl", screen_bg_glsl);
  add(files, "screen_model.glsl", screen_model_glsl);
  add(files, "screen_chars.tech", screen_chars_tech);
  add(files, "screen_bg.object", screen_bg_object);
  add(files, "Screen.object", screen_object);
  add(files, "screen.camera", screen_camera);
  add(files, "linear_clamp.samp", linear_clamp_samp);
  resources.add_source(files);
}

std::vector<Pixel> read_pixels(const GL::Texture2D &texture, unsigned width, unsigned height) {
  std::vector<Pixel> pixels(std::size_t(width) * height);
  // The byte size is pixels.size() * 4, one RGBA8 texel per Pixel; a 2 x 2 texture gives 16 bytes.
  GL::glGetTextureImage(texture.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size() * 4),
                        pixels.data());
  return pixels;
}

}  // namespace QelTest
