/*
 * Creates a device's GL context and fills DeviceInfo from driver queries. The API version is read
 * first, then each limit only when the extension that defines it is present, then the
 * shading-language feature flags. Finally the device's binding record is sized by those limits.
 * Limits of absent extensions keep whatever value DeviceInfo already held.
 */
#include "gl/backends/opengl/device.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extensions.h"

namespace Qel::GL {

namespace {

std::uint32_t get_limit(GLenum name) {
  // Starts at 0, so a query that GL rejects without writing yields 0.
  GLint value = 0;
  glGetIntegerv(name, &value);
  return static_cast<std::uint32_t>(value);
}

}  // namespace

OpenGLDevice::OpenGLDevice(Graphics::Window &window, const Graphics::GLOptions &options):
  context(window, options)
{
  // Uploads pass tightly packed rows. The setting belongs to the context, so each device's
  // own context takes it, not only the first of the process.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

Graphics::GLOptions OpenGLDevice::create_default_options() {
  Graphics::GLOptions options;
  options.alpha = false;
  options.stencil = false;
  options.doublebuffer = true;
  options.multisample = 0;
  options.forward_compatible = false;
  options.core_profile = true;
  options.gl_version = Graphics::GLVersion::LATEST;
  return options;
}

void OpenGLDevice::fill_info(DeviceInfo &info) {
  // Each extension test below may run that extension's init for the first time, and those inits
  // read this field.
  info.api_version = read_api_version(info.api_version);

  DeviceLimits &limits = info.limits;
  limits.max_clip_planes = get_limit(GL_MAX_CLIP_DISTANCES);
  limits.max_texture_size = get_limit(GL_MAX_TEXTURE_SIZE);
  // When the extension is absent the field is left as it was.
  if (EXT_texture_array)
    limits.max_array_texture_layers = get_limit(GL_MAX_ARRAY_TEXTURE_LAYERS);
  if (ARB_vertex_shader) {
    limits.max_vertex_attributes = get_limit(GL_MAX_VERTEX_ATTRIBS);
    limits.max_texture_bindings = get_limit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
  }
  if (ARB_shader_image_load_store)
    limits.max_storage_texture_bindings = get_limit(GL_MAX_IMAGE_UNITS);
  if (ARB_shader_storage_buffer_object)
    limits.max_storage_buffer_bindings = get_limit(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS);
  if (EXT_framebuffer_object)
    limits.max_color_attachments = get_limit(GL_MAX_COLOR_ATTACHMENTS);
  if (EXT_framebuffer_multisample)
    limits.max_samples = get_limit(GL_MAX_SAMPLES);
  if (ARB_uniform_buffer_object) {
    limits.max_uniform_bindings = get_limit(GL_MAX_UNIFORM_BUFFER_BINDINGS);
    limits.uniform_buffer_alignment = get_limit(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT);
    limits.max_uniform_block_size = get_limit(GL_MAX_UNIFORM_BLOCK_SIZE);
  }
  if (EXT_texture_filter_anisotropic)
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &limits.max_anisotropy);

  SL::Features &features = info.glsl_features;
  features.target_api = get_backend_api();
  features.glsl_version = get_glsl_version();
  features.arb_enhanced_layouts = static_cast<bool>(ARB_enhanced_layouts);
  features.arb_explicit_attrib_location = static_cast<bool>(ARB_explicit_attrib_location);
  features.arb_explicit_uniform_location = static_cast<bool>(ARB_explicit_uniform_location);
  features.arb_gpu_shader5 = static_cast<bool>(ARB_gpu_shader5);
  features.arb_separate_shader_objects = static_cast<bool>(ARB_separate_shader_objects);
  features.arb_shader_image_load_store = static_cast<bool>(ARB_shader_image_load_store);
  features.arb_uniform_buffer_object = static_cast<bool>(ARB_uniform_buffer_object);
  features.arb_shader_storage_buffer_object = static_cast<bool>(ARB_shader_storage_buffer_object);
  features.ext_gpu_shader4 = static_cast<bool>(EXT_gpu_shader4);
  features.ext_texture_array = static_cast<bool>(EXT_texture_array);
  // The shader features use the same binding counts that size the binding record below.
  features.uniform_binding_range = limits.max_uniform_bindings;
  features.texture_binding_range = limits.max_texture_bindings;
  features.storage_texture_binding_range = limits.max_storage_texture_bindings;

  // New entries start at 0, meaning nothing bound; entries already present are kept if fill_info
  // runs again.
  bound_tex_targets.resize(limits.max_texture_bindings, 0);
  bound_storage_textures.resize(limits.max_storage_texture_bindings, 0);
  bound_uniform_blocks.resize(limits.max_uniform_bindings, 0);
  bound_storage_buffers.resize(limits.max_storage_buffer_bindings, 0);
}

}  // namespace Qel::GL
