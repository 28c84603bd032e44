/*
 * Builds the glyph mesh for a string and binds the font's texture when it is drawn. set_technique
 * chooses the sampler uniform tag and a sampler from the technique's methods, and setup_render
 * binds the font texture under that tag after placing the instance. set_text measures the string
 * and then builds the mesh, already shifted by the current alignment. set_alignment moves the
 * existing vertices by the difference between the old and new alignment, using the width stored by
 * set_text, so the mesh need not be rebuilt.
 */
#include "gl/render/text.h"

#include <cstring>
#include <stdexcept>
#include "gl/core/mesh_builder.h"
#include "gl/core/program.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/technique.h"
#include "gl/render/font.h"
#include "gl/render/renderer.h"

namespace Qel::GL {

namespace {

// The sampler uniforms a text technique's program may take the font texture in, in the
// order they are tried.
const Tag texture_names[] = {"font_tex", "color_tex", "diffuse_map", "base_color_map"};

// Returns the first name in texture_names for which the program has a uniform (location >= 0), or
// the empty tag if it has none of them.
Tag find_texture_name(const Program &program) {
  for (Tag name : texture_names)
    if (program.get_uniform_location(name) >= 0)
      return name;
  return Tag();
}

}  // namespace

// The base only keeps a reference to the object, which is made after it.
Text::Text(const Font &f, const Technique *technique, Tag tag) :
  ObjectInstance(object),
  font(f),
  mesh((VertexFormat(TEXCOORD2), VERTEX2)) {
  object.set_mesh(0, &mesh);
  if (technique)
    set_technique(technique, tag);
}

void Text::set_technique(const Technique *technique, Tag tag) {
  if (!technique) {
    object.set_technique(0, nullptr);
    sampler = nullptr;
    texture_tag = Tag();
    return;
  }
  // With no tag given, the methods' programs are searched in order until one yields a name; that
  // tag is then kept for the remaining methods. The first method with a sampler for the tag ends
  // the loop.
  for (const auto &[pass, method] : technique->get_methods()) {
    if (tag == Tag() && method.get_shader_program())
      tag = find_texture_name(*method.get_shader_program());
    if (tag == Tag())
      continue;
    // Each lookup overwrites sampler, so if no method has a sampler for the tag it ends up null.
    // The old value survives only when no lookup happened at all.
    sampler = method.get_sampler(tag);
    if (sampler)
      break;
  }
  object.set_technique(0, technique);
  // This stays the empty tag when no method's program uses any of the known names.
  texture_tag = tag;
}

void Text::setup_render(Renderer &renderer, Tag tag) const {
  ObjectInstance::setup_render(renderer, tag);
  renderer.set_texture(texture_tag, &font.get_texture(), sampler);
}

void Text::set_text(const std::string &text, StringCodec::Codec::Decoder &decoder) {
  clear();
  width = font.get_string_width(text, decoder);
  // The width pass has used up the decoder's state, so it is reset before the glyph pass reads the
  // text again.
  decoder.reset();
  MeshBuilder builder(mesh);
  // Starting at -horizontal_align * width puts the chosen fraction of the width left of the
  // origin. With CENTER (0.5) and width 10, the glyphs start at x = -5.
  builder.matrix.translate({-horizontal_align * width, vertical_offset, 0});
  font.build_string(text, decoder, builder);
}

void Text::set_alignment(HorizontalAlign horizontal, VerticalAlign vertical) {
  if (horizontal > RIGHT)
    throw std::invalid_argument("Text::set_alignment");
  // LEFT, CENTER and RIGHT become 0, 0.5 and 1, the fraction of the width left of the origin.
  const float new_align = static_cast<float>(static_cast<unsigned>(horizontal)) * 0.5f;
  float new_offset = 0;
  switch (vertical) {
  case DESCENT: new_offset = font.get_descent(); break;
  case BASELINE: new_offset = 0; break;
  case MIDLINE: new_offset = -0.5f * font.get_cap_height(); break;
  // Each case is the baseline height that puts the chosen line on y = 0. For ASCENT, a baseline at
  // -ascent puts the top at 0.
  case ASCENT: new_offset = -font.get_ascent(); break;
  default: throw std::invalid_argument("Text::set_alignment");
  }
  // When nothing changes, this avoids rewriting every vertex.
  if (new_align == horizontal_align && new_offset == vertical_offset)
    return;

  // Vertices sit at -old_align * width, so moving them to -new_align * width adds (old - new) *
  // width. Going from LEFT to RIGHT with width 10 gives dx = (0 - 1) * 10 = -10.
  const float dx = (horizontal_align - new_align) * width;
  const float dy = new_offset - vertical_offset;
  horizontal_align = new_align;
  vertical_offset = new_offset;
  // This is the byte offset of the position inside each vertex. memcpy reads and writes it without
  // assuming anything about the alignment or type of the byte storage.
  const unsigned position = static_cast<unsigned>(mesh.get_vertices().get_format().offset(VERTEX2));
  for (unsigned i = 0; i < mesh.get_n_vertices(); ++i) {
    std::uint8_t *vertex = mesh.modify_vertex(i) + position;
    float xy[2];
    std::memcpy(xy, vertex, sizeof xy);
    xy[0] += dx;
    xy[1] += dy;
    std::memcpy(vertex, xy, sizeof xy);
  }
}

void Text::clear() {
  mesh.clear();
  width = 0;
}

}  // namespace Qel::GL
