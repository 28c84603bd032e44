/*
 * Builds the GL fixtures that the renderer tests share: one-pixel textures, a render target with
 * colour and optional depth that reads itself back, meshes parsed from data-file text, and quad
 * programs assembled from GLSL snippets. RendererTest's constructor calls gl_device and then
 * registers a placeholder texture and a linear clamp sampler under the names that the renderer
 * tests look up. Target owns its textures and the framebuffer that draws into them, so its readers
 * fetch exactly what a draw wrote. Quad programs place the quad at a chosen depth z.
 */
#include "tests/gl/render/renderer_helpers.h"

#include "datafile/parser.h"
#include "gl/backends/opengl/extensions.h"
#include "io/memory.h"
#include "tests/gl/support/module_program.h"

namespace GL = Qel::GL;

namespace QelTest {

std::unique_ptr<GL::Texture2D> one_color_texture(const Pixel &color) {
  auto texture = std::make_unique<GL::Texture2D>();
  // One level of 1 by 1 RGBA8, which the Pixel's four bytes fill.
  texture->storage(GL::RGBA8, 1, 1, 1);
  texture->image(0, color.data());
  return texture;
}

RendererTest::RendererTest() {
  // Runs before any texture or sampler below is created.
  gl_device();
  resources.add("_placeholder.png", one_color_texture(placeholder_color).release());
  auto sampler = std::make_unique<GL::Sampler>();
  sampler->set_filter(GL::LINEAR);
  sampler->set_wrap(GL::CLAMP_TO_EDGE);
  resources.add("_linear_clamp.samp", sampler.release());
}

Target::Target(unsigned w, unsigned h, bool with_depth):
  framebuffer(with_depth ? (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT)
                         : GL::FrameFormat(GL::COLOR_ATTACHMENT)),
  width(w),
  height(h)
{
  color.storage(GL::RGBA8, w, h, 1);
  framebuffer.attach(GL::COLOR_ATTACHMENT, color);
  if (with_depth) {
    depth.storage(GL::DEPTH_COMPONENT32F, w, h, 1);
    framebuffer.attach(GL::DEPTH_ATTACHMENT, depth);
  }
}

std::vector<Pixel> Target::read_color() const {
  // One Pixel of four bytes per texel, and the byte size given to GL is that count times 4; a 4 by
  // 1 target gives 16.
  std::vector<Pixel> pixels(width * height);
  GL::glGetTextureImage(color.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size() * 4),
                        pixels.data());
  return pixels;
}

float Target::read_depth(int x, int y) const {
  std::vector<float> values(width * height);
  GL::glGetTextureImage(depth.get_id(), 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                        static_cast<GLsizei>(values.size() * sizeof(float)), values.data());
  // Rows are width values long, so (x, y) sits at y * width + x; the whole depth image is read to
  // fetch one value.
  return values[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
}

std::unique_ptr<GL::Mesh> mesh_from(const std::string &text) {
  auto mesh = std::make_unique<GL::Mesh>();
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "test.mesh");
  GL::Mesh::Loader loader(*mesh);
  loader.load(parser);
  return mesh;
}

std::unique_ptr<GL::Mesh> fullscreen_quad() {
  // Four corners in triangle strip order (top left, bottom left, top right, bottom right) cover
  // clip space from -1 to 1.
  return mesh_from("vertices VERTEX2 { vertex -1 1; vertex -1 -1; vertex 1 1; vertex 1 -1; };\n"
                   "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n");
}

std::unique_ptr<GL::Program> quad_program(const std::string &fragment_body, const std::string &fragment_globals,
                                          float z) {
  // z is spliced in as text through to_string, which places the quad at that depth, and
  // fragment_globals goes before the fragment main.
  return program_from("#version 450\n"
                      "#pragma QEL stage(vertex)\n"
                      "layout(location = 0) in vec2 position;\n"
                      "void main() { gl_Position = vec4(position, " +
                      std::to_string(z) +
                      ", 1.0); }\n"
                      "#pragma QEL stage(fragment)\n" +
                      fragment_globals +
                      "out vec4 color;\n"
                      "void main() { " +
                      fragment_body + " }\n");
}

std::unique_ptr<GL::Program> flat_program(float r, float g, float b, float z) {
  // to_string prints six decimals, so 0 becomes 0.000000, which GLSL reads as a float literal.
  return quad_program("color = vec4(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) +
                          ", 1.0);",
                      "", z);
}

}  // namespace QelTest
