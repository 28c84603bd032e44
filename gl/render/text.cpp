#include "gl/render/text.h"

#include <cstring>
#include <stdexcept>
#include "gl/core/mesh_builder.h"
#include "gl/render/font.h"

namespace Qel::GL {

Text::Text(const Font &f) : font(f), mesh((VertexFormat(TEXCOORD2), VERTEX2)) {}

void Text::set_text(const std::string &text, StringCodec::Codec::Decoder &decoder) {
  clear();
  width = font.get_string_width(text, decoder);
  decoder.reset();
  MeshBuilder builder(mesh);
  builder.matrix.translate({-horizontal_align * width, vertical_offset, 0});
  font.build_string(text, decoder, builder);
}

void Text::set_alignment(HorizontalAlign horizontal, VerticalAlign vertical) {
  if (horizontal > RIGHT)
    throw std::invalid_argument("Text::set_alignment");
  const float new_align = static_cast<float>(static_cast<unsigned>(horizontal)) * 0.5f;
  float new_offset = 0;
  switch (vertical) {
  case DESCENT: new_offset = font.get_descent(); break;
  case BASELINE: new_offset = 0; break;
  case MIDLINE: new_offset = -0.5f * font.get_cap_height(); break;
  case ASCENT: new_offset = -font.get_ascent(); break;
  default: throw std::invalid_argument("Text::set_alignment");
  }
  if (new_align == horizontal_align && new_offset == vertical_offset)
    return;

  const float dx = (horizontal_align - new_align) * width;
  const float dy = new_offset - vertical_offset;
  horizontal_align = new_align;
  vertical_offset = new_offset;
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
