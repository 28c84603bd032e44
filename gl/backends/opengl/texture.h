#ifndef QEL_GL_BACKENDS_OPENGL_TEXTURE_H
#define QEL_GL_BACKENDS_OPENGL_TEXTURE_H

#include <cstdint>
#include <string>

namespace Qel::GL {

// The GL half common to every texture: the texture object, its target, parameters, the
// swizzle and mipmap generation. Edits use named calls with direct state access, else the
// texture is bound on unit 0 through the device's scratch record, which spares rebinding
// a texture that is edited repeatedly.
class OpenGLTexture {
public:
  OpenGLTexture(const OpenGLTexture &) = delete;
  OpenGLTexture &operator=(const OpenGLTexture &) = delete;

  std::uint32_t get_id() const { return id; }
  std::uint32_t get_target() const { return target; }
  const std::string &get_debug_name() const { return debug_name; }
  void set_debug_name(const std::string &name) { debug_name = name; }

  // Requires GL_ARB_texture_swizzle.
  static void require_swizzle();
  // Binds 0 to the recorded scratch texture's target and forgets it.
  static void unbind_scratch();

  // Fills the levels after the first from level 0.
  void generate_mipmap();

protected:
  // The first texture of the process makes uploads read tightly packed rows.
  explicit OpenGLTexture(std::uint32_t target);
  OpenGLTexture(OpenGLTexture &&) noexcept;
  ~OpenGLTexture();

  // invalid_operation "OpenGLTexture::create" when the object exists.
  void create();
  // Named, else on the texture bound to the target: the caller binds first.
  void set_parameter(std::uint32_t name, int value);
  void apply_swizzle();
  // Sampling reads the levels up to this one only.
  void set_max_level(unsigned level);
  void bind_scratch();
  // Deletes the object, leaving the scratch record clean.
  void delete_object();

  // The pixel-data format and type of uploads of the storage format.
  std::uint32_t get_upload_format() const;
  std::uint32_t get_upload_type() const;

  std::uint32_t id = 0;
  std::uint32_t target;
  std::string debug_name;
};

// GL_TEXTURE_CUBE_MAP_POSITIVE_X + face; std::invalid_argument "get_gl_cube_face" above 5.
std::uint32_t get_gl_cube_face(unsigned face);

}  // namespace Qel::GL

#endif
