/*
 * Builds and inspects GL program objects: shader stages are created per slot, compiled from a GLSL
 * module, linked, and then queried to fill the program reflection with uniforms, blocks, storage
 * blocks and attributes. add_glsl_stages drives this in a fixed order: stages, link, uniform and
 * block queries, block and texture bindings, sorting, then the layout hash. Reflection entries
 * point into each other (uniforms to blocks, blocks to uniforms), so the vectors are reserved
 * before those pointers are taken and remapped when blocks are reordered. finalize_uniforms then
 * turns the default block into a list of glUniform calls that upload_uniforms replays from a
 * buffer of 16-byte slots.
 */
#include "gl/backends/opengl/program.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include "gl/backends/opengl/device.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_enums.h"
#include "gl/core/device.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/except.h"
#include "gl/glsl/compiler.h"

namespace Qel::GL {

namespace {

// GL cuts longer names to 127 characters plus the terminator, so reflected names and their tags
// come from the cut name.
constexpr GLsizei name_buffer_size = 128;

// Extensions are held by reference to the static objects named in the table, so an entry costs no
// copy.
struct SlotInfo {
  GLenum shader_type;
  const Extension &extension;
};

// There is no range check: add_stage rejects a slot past stage_shaders before anything reaches
// here.
const SlotInfo &get_slot(unsigned slot) {
  static const SlotInfo slots[6] = {
    {GL_VERTEX_SHADER, ARB_vertex_shader},
    {GL_TESS_CONTROL_SHADER, ARB_tessellation_shader},
    {GL_TESS_EVALUATION_SHADER, ARB_tessellation_shader},
    {GL_GEOMETRY_SHADER, ARB_geometry_shader4},
    {GL_FRAGMENT_SHADER, ARB_fragment_shader},
    {GL_COMPUTE_SHADER, ARB_compute_shader},
  };
  // Entry 5 is the compute slot that add_glsl_stages reads back for the work group size.
  return slots[slot];
}

// Each slot has its own guard, so that a program of two stages checks two extensions.
void require_slot(unsigned slot) {
  switch (slot) {
  case 0: { static const RequireOnce check{get_slot(0).extension}; break; }
  case 1: { static const RequireOnce check{get_slot(1).extension}; break; }
  case 2: { static const RequireOnce check{get_slot(2).extension}; break; }
  case 3: { static const RequireOnce check{get_slot(3).extension}; break; }
  case 4: { static const RequireOnce check{get_slot(4).extension}; break; }
  // Only slot 5 lands here in practice, since add_stage has already thrown for slots past
  // stage_shaders.
  default: { static const RequireOnce check{get_slot(5).extension}; break; }
  }
}

// Built-in variables are skipped (an empty result); arrays are named without "[0]".
std::string reflected_name(const char *buffer, GLsizei length) {
  // A negative length is treated as zero, giving an empty name that callers then skip.
  std::string name(buffer, static_cast<std::size_t>(std::max<GLsizei>(length, 0)));
  if (name.starts_with("gl_"))
    return {};
  // The size test keeps a bare "[0]" whole. For example, "lights[0]" becomes "lights".
  if (name.size() >= 4 && name.ends_with("[0]"))
    name.resize(name.size() - 3);
  return name;
}

// Works for both shaders and programs by taking the matching length and log getters.
template <typename GetLength, typename GetLog>
std::string read_log(std::uint32_t object, GetLength get_length, GetLog get_log) {
  GLint length = 0;
  get_length(object, GL_INFO_LOG_LENGTH, &length);
  // One byte more than the reported length, so a zero length still leaves GL room for its
  // terminator.
  std::string log(static_cast<std::size_t>(length) + 1, '\0');
  GLsizei written = 0;
  get_log(object, length + 1, &written, log.data());
  // Cut back to what GL reports as written, which leaves out the terminator.
  log.resize(static_cast<std::size_t>(std::max<GLsizei>(written, 0)));
  return log;
}

// These read bit fields of DataType as they are: for example, a type whose low byte is 64 and
// whose bits 14 and 15 are both set gives type_size 64 and column_count 4.
bool is_matrix(DataType type) { return (type & 0xC000) != 0; }
bool is_texture(DataType type) { return (type & 0x70000) != 0; }
std::uint32_t type_size(DataType type) { return type & 0xFF; }
std::uint32_t column_count(DataType type) { return ((type >> 14) & 3) + 1; }

// The template takes a reference to the loaded entry point, so the pointer is read at call time.
// Each instantiation is a plain function that fits the Setter signature.
template <void (*&Function)(GLint, GLsizei, const GLfloat *)>
void set_floats(std::uint32_t location, std::uint32_t count, const void *data) {
  Function(static_cast<GLint>(location), static_cast<GLsizei>(count), static_cast<const GLfloat *>(data));
}
template <void (*&Function)(GLint, GLsizei, const GLint *)>
void set_ints(std::uint32_t location, std::uint32_t count, const void *data) {
  Function(static_cast<GLint>(location), static_cast<GLsizei>(count), static_cast<const GLint *>(data));
}
template <void (*&Function)(GLint, GLsizei, const GLuint *)>
void set_uints(std::uint32_t location, std::uint32_t count, const void *data) {
  Function(static_cast<GLint>(location), static_cast<GLsizei>(count), static_cast<const GLuint *>(data));
}
// Column-major data, so never transposed.
template <void (*&Function)(GLint, GLsizei, GLboolean, const GLfloat *)>
void set_matrices(std::uint32_t location, std::uint32_t count, const void *data) {
  Function(static_cast<GLint>(location), static_cast<GLsizei>(count), GL_FALSE, static_cast<const GLfloat *>(data));
}

}  // namespace

// Checks the shader-object extension once per process, then creates the program name that every
// later call uses.
OpenGLProgram::OpenGLProgram() {
  static const RequireOnce check{ARB_shader_objects};
  id = glCreateProgram();
}

// The moved-from program is left with id 0 and no stages, so its destructor deletes no shaders,
// and deleting program 0 is ignored by GL.
OpenGLProgram::OpenGLProgram(OpenGLProgram &&other) noexcept:
  id{std::exchange(other.id, 0)},
  stage_shaders{std::exchange(other.stage_shaders, {})},
  linked{other.linked},
  uniform_calls{std::move(other.uniform_calls)}
{
  // The moved-from vector is cleared explicitly so it holds no calls afterwards.
  other.uniform_calls.clear();
}

OpenGLProgram::~OpenGLProgram() {
  // With no current device there is no context to delete in, so the GL names are left alone.
  if (!Device::find_current())
    return;
  for (std::uint32_t shader : stage_shaders)
    if (shader)
      glDeleteShader(shader);
  if (glDeleteProgram)
    glDeleteProgram(id);
}

bool OpenGLProgram::has_stages() const {
  return std::any_of(stage_shaders.begin(), stage_shaders.end(), [](std::uint32_t s) { return s != 0; });
}

ProgramReflection &OpenGLProgram::reflection() {
  return static_cast<Program &>(*this).reflection;
}

// The slot is bounds-checked first, then its extension is required, then a second stage in the
// same slot is refused. The new shader is attached at once and returned for the caller to source
// and compile.
std::uint32_t OpenGLProgram::add_stage(unsigned slot) {
  if (slot >= stage_shaders.size())
    throw std::invalid_argument("OpenGLProgram::add_stage");
  require_slot(slot);
  if (stage_shaders[slot])
    throw invalid_operation("OpenGLProgram::add_stage");
  std::uint32_t shader = glCreateShader(get_slot(slot).shader_type);
  stage_shaders[slot] = shader;
  glAttachShader(id, shader);
  return shader;
}

void OpenGLProgram::compile_stage(const GlslModule &module, std::uint32_t shader) {
  glCompileShader(shader);
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  // The log is read and translated even on success, so errors are reported against the module's
  // own source.
  std::string log = module.get_source_map().translate_errors(read_log(shader, glGetShaderiv, glGetShaderInfoLog));
  if (!status)
    throw compile_error(log);
}

void OpenGLProgram::link(const Module &module) {
  glLinkProgram(id);
  GLint status = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &status);
  // linked is set before the throw, so a failed link leaves it false.
  linked = status != 0;
  std::string log = read_log(id, glGetProgramiv, glGetProgramInfoLog);
  if (module.get_format() == Module::GLSL)
    log = static_cast<const GlslModule &>(module).get_source_map().translate_errors(log);
  if (!linked)
    throw compile_error(log);
}

// The stages are compiled from the module with the device's GLSL features and the given
// specialization values. Each stage goes to slot type - 1, and SHARED or anything past COMPUTE is
// refused.
void OpenGLProgram::add_glsl_stages(const GlslModule &module, const SpecializationValues &values) {
  SL::Compiler compiler(Device::get_current().get_info().glsl_features);
  compiler.set_source(module.get_prepared_source(), "<module>");
  compiler.specialize(std::map<std::string, std::int32_t>(values.begin(), values.end()));
  compiler.compile(SL::Compiler::PROGRAM);

  std::vector<SL::Stage::Type> stages = compiler.get_stages();
  if (stages.empty())
    throw std::invalid_argument("OpenGLProgram::add_glsl_stages");
  for (SL::Stage::Type type : stages) {
    if (type == SL::Stage::SHARED || type > SL::Stage::COMPUTE)
      throw invalid_operation("OpenGLProgram::add_glsl_stages");
    std::uint32_t shader = add_stage(type - 1);
    std::string text = compiler.get_stage_glsl(type);
    const GLchar *text_pointer = text.data();
    GLint text_length = static_cast<GLint>(text.size());
    glShaderSource(shader, 1, &text_pointer, &text_length);
    // Attribute and fragment output locations only take effect at link, so they are bound before
    // link runs.
    if (type == SL::Stage::VERTEX)
      for (const auto &[name, location] : compiler.get_vertex_attributes())
        glBindAttribLocation(id, static_cast<GLuint>(location), name.c_str());
    if (type == SL::Stage::FRAGMENT && EXT_gpu_shader4)
      for (const auto &[name, location] : compiler.get_fragment_outputs())
        glBindFragDataLocation(id, static_cast<GLuint>(location), name.c_str());
    compile_stage(module, shader);
  }

  // Reflection needs a linked program, and the queries must run in this order: query_uniforms
  // reserves the block room that query_storage_blocks later fills.
  ProgramReflection &refl = reflection();
  refl.n_clip_distances = compiler.get_n_clip_distances();
  link(module);

  query_uniforms();
  query_attributes();
  if (ARB_shader_storage_buffer_object && ARB_program_interface_query)
    query_storage_blocks();

  if (stage_shaders[5]) {
    GLint size[3] = {};
    glGetProgramiv(id, GL_COMPUTE_WORK_GROUP_SIZE, size);
    for (int i = 0; i < 3; ++i)
      refl.compute_wg_size[i] = static_cast<std::uint32_t>(size[i]);
  }

  // Bindings use GL block indices, which still match the vector positions here. sort_blocks must
  // come after, because it reorders the blocks.
  bind_blocks(compiler.get_uniform_block_bindings());
  bind_textures(compiler.get_texture_bindings());
  sort_blocks();
  refl.update_layout_hash();
}

// Only blocks the map names are rebound. Their bind_point is updated to match, and unnamed blocks,
// such as the default block, are skipped.
void OpenGLProgram::bind_blocks(const std::map<std::string, std::int32_t> &bindings) {
  if (bindings.empty())
    return;
  std::vector<ProgramReflection::UniformBlockInfo> &blocks = reflection().uniform_blocks;
  std::size_t first_storage = blocks.size();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    ProgramReflection::UniformBlockInfo &block = blocks[i];
    // Storage blocks are recognised by a binding with no data size, since query_storage_blocks
    // sets only the binding. The default block's bind_point of -1 keeps it out.
    bool storage = block.bind_point >= 0 && block.data_size == 0;
    // The storage blocks follow the default block in GL order: the first one met
    // counts from there whether or not the map names it.
    if (storage && first_storage == blocks.size())
      first_storage = i;
    auto found = bindings.find(block.name);
    if (found == bindings.end() || block.name.empty())
      continue;
    GLuint binding = static_cast<GLuint>(found->second);
    if (storage)
      glShaderStorageBlockBinding(id, static_cast<GLuint>(i - first_storage), binding);
    else
      glUniformBlockBinding(id, static_cast<GLuint>(i), binding);
    block.bind_point = found->second;
  }
}

// Sets each named sampler uniform to its unit and records the unit in the reflection. Names that
// are not found, or that have no location, are skipped.
void OpenGLProgram::bind_textures(const std::map<std::string, std::int32_t> &bindings) {
  if (bindings.empty())
    return;
  bool separate = static_cast<bool>(ARB_separate_shader_objects);
  if (!separate) {
    // Without program-level uniform calls, glUniform1i needs this program in use.
    glUseProgram(id);
    // The applied state no longer knows which program is current: let the next one
    // send its own.
    Device::get_current().last_pipeline = nullptr;
  }
  std::vector<ProgramReflection::UniformInfo> &uniforms = reflection().uniforms;
  for (const auto &[name, unit] : bindings) {
    Tag tag(name);
    // uniforms were sorted by tag in query_uniforms, which makes this binary search valid.
    auto found = std::lower_bound(uniforms.begin(), uniforms.end(), tag,
                                  [](const ProgramReflection::UniformInfo &u, Tag t) { return u.tag < t; });
    if (found == uniforms.end() || !(found->tag == tag) || found->location < 0)
      continue;
    if (separate)
      glProgramUniform1i(id, found->location, unit);
    else
      glUniform1i(found->location, unit);
    found->binding = unit;
  }
}

// Blocks are reordered by tag with a stable sort, so equal tags keep GL order. new_place maps each
// old index to its new one.
void OpenGLProgram::sort_blocks() {
  ProgramReflection &refl = reflection();
  std::vector<ProgramReflection::UniformBlockInfo> &blocks = refl.uniform_blocks;
  std::vector<std::size_t> order(blocks.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&blocks](std::size_t a, std::size_t b) { return blocks[a].tag < blocks[b].tag; });
  std::vector<std::size_t> new_place(blocks.size());
  std::vector<ProgramReflection::UniformBlockInfo> sorted;
  sorted.reserve(blocks.size());
  for (std::size_t i : order) {
    new_place[i] = sorted.size();
    sorted.push_back(std::move(blocks[i]));
  }
  // Block pointers are rewritten while blocks still owns the old storage, which the pointer
  // subtraction needs. A vector's move assignment keeps sorted's buffer, so the new pointers stay
  // valid after the move.
  for (ProgramReflection::UniformInfo &u : refl.uniforms)
    if (u.block)
      u.block = &sorted[new_place[static_cast<std::size_t>(u.block - blocks.data())]];
  blocks = std::move(sorted);
}

void OpenGLProgram::query_uniforms() {
  ProgramReflection &refl = reflection();
  GLint count = 0;
  glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
  refl.uniforms.reserve(static_cast<std::size_t>(count));
  // Keeps each GL uniform index's name, left empty for skipped built-ins, so block member indices
  // can be matched after the sort moves entries.
  std::vector<std::string> names_by_index(static_cast<std::size_t>(count));
  for (GLint i = 0; i < count; ++i) {
    char buffer[name_buffer_size] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum gl_type = 0;
    glGetActiveUniform(id, static_cast<GLuint>(i), name_buffer_size, &length, &size, &gl_type, buffer);
    std::string name = reflected_name(buffer, length);
    if (name.empty())
      continue;
    ProgramReflection::UniformInfo &info = refl.uniforms.emplace_back();
    info.tag = Tag(name);
    info.name = name;
    info.array_size = static_cast<std::uint32_t>(size);
    info.type = from_gl_type(gl_type);
    names_by_index[static_cast<std::size_t>(i)] = std::move(name);
  }
  // Sorted by tag so lookups can use lower_bound. Pointers into uniforms are taken only after
  // this, and the vector is not added to afterwards.
  std::stable_sort(refl.uniforms.begin(), refl.uniforms.end(),
                   [](const ProgramReflection::UniformInfo &a, const ProgramReflection::UniformInfo &b) {
                     return a.tag < b.tag;
                   });

  auto find = [&refl](const std::string &name) {
    Tag tag(name);
    return std::lower_bound(refl.uniforms.begin(), refl.uniforms.end(), tag,
                            [](const ProgramReflection::UniformInfo &u, Tag t) { return u.tag < t; });
  };
  // The uniforms keep pointers to their blocks: room for the named blocks, the default
  // block and the storage blocks is reserved before the first pointer is taken.
  GLint n_blocks = 0;
  if (ARB_uniform_buffer_object)
    glGetProgramiv(id, GL_ACTIVE_UNIFORM_BLOCKS, &n_blocks);
  GLint n_storage_blocks = 0;
  if (ARB_shader_storage_buffer_object && ARB_program_interface_query)
    glGetProgramInterfaceiv(id, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &n_storage_blocks);
  refl.uniform_blocks.reserve(refl.uniform_blocks.size() + static_cast<std::size_t>(n_blocks) + 1 +
                              static_cast<std::size_t>(n_storage_blocks));
  if (ARB_uniform_buffer_object) {
    std::vector<ProgramReflection::UniformInfo *> by_gl_index(names_by_index.size(), nullptr);
    for (std::size_t i = 0; i < names_by_index.size(); ++i)
      if (!names_by_index[i].empty())
        by_gl_index[i] = &*find(names_by_index[i]);
    query_uniform_blocks(by_gl_index);
  }

  // Every uniform not claimed by a named block goes into this unnamed block, with a location from
  // GL and strides taken from its type.
  ProgramReflection::UniformBlockInfo &default_block = refl.uniform_blocks.emplace_back();
  for (ProgramReflection::UniformInfo &u : refl.uniforms) {
    if (u.block)
      continue;
    u.location = glGetUniformLocation(id, u.name.c_str());
    u.block = &default_block;
    u.array_stride = type_size(u.type);
    if (is_matrix(u.type))
      u.matrix_stride = type_size(u.type) / column_count(u.type);
    default_block.uniforms.push_back(&u);
    if (is_texture(u.type) && u.location >= 0)
      glGetUniformiv(id, u.location, &u.binding);
  }
  default_block.sort_uniforms();
  default_block.update_layout_hash();
}

// Each active uniform block becomes an entry with its name, size, binding and members. Members are
// linked both ways, from block to uniform and from uniform to block.
void OpenGLProgram::query_uniform_blocks(const std::vector<ProgramReflection::UniformInfo *> &by_gl_index) {
  std::vector<ProgramReflection::UniformBlockInfo> &blocks = reflection().uniform_blocks;
  GLint count = 0;
  glGetProgramiv(id, GL_ACTIVE_UNIFORM_BLOCKS, &count);
  blocks.reserve(blocks.size() + static_cast<std::size_t>(count) + 1);
  for (GLint i = 0; i < count; ++i) {
    ProgramReflection::UniformBlockInfo &block = blocks.emplace_back();
    GLuint index = static_cast<GLuint>(i);
    char buffer[name_buffer_size] = {};
    GLsizei length = 0;
    glGetActiveUniformBlockName(id, index, name_buffer_size, &length, buffer);
    block.name.assign(buffer, static_cast<std::size_t>(std::max<GLsizei>(length, 0)));
    block.tag = Tag(block.name);
    GLint value = 0;
    glGetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_DATA_SIZE, &value);
    block.data_size = static_cast<std::uint32_t>(value);
    glGetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_BINDING, &block.bind_point);
    GLint n_members = 0;
    glGetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &n_members);
    std::vector<GLint> members(static_cast<std::size_t>(n_members));
    if (n_members)
      glGetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, members.data());
    // A block with no active members still gets a layout hash, so it is not left without one.
    if (members.empty()) {
      block.update_layout_hash();
      continue;
    }

    std::vector<GLuint> indices;
    std::vector<ProgramReflection::UniformInfo *> infos;
    for (GLint member : members) {
      std::size_t m = static_cast<std::size_t>(member);
      // A member index with no reflected uniform, for example a skipped built-in, throws
      // std::logic_error.
      if (m >= by_gl_index.size() || !by_gl_index[m])
        throw std::logic_error("OpenGLProgram::query_uniform_blocks");
      ProgramReflection::UniformInfo *info = by_gl_index[m];
      info->block = &block;
      block.uniforms.push_back(info);
      indices.push_back(static_cast<GLuint>(member));
      infos.push_back(info);
    }
    // Queries one property in a single GL call for just the members that keep accepts, then stores
    // each value into its matching uniform.
    auto read = [&](GLenum property, auto keep, auto store) {
      std::vector<GLuint> chosen;
      std::vector<ProgramReflection::UniformInfo *> targets;
      for (std::size_t k = 0; k < infos.size(); ++k)
        if (keep(*infos[k])) {
          chosen.push_back(indices[k]);
          targets.push_back(infos[k]);
        }
      if (chosen.empty())
        return;
      std::vector<GLint> values(chosen.size());
      glGetActiveUniformsiv(id, static_cast<GLsizei>(chosen.size()), chosen.data(), property, values.data());
      for (std::size_t k = 0; k < targets.size(); ++k)
        store(*targets[k], values[k]);
    };
    // For block members, location holds the byte offset within the block rather than a GL
    // location.
    read(GL_UNIFORM_OFFSET, [](const auto &) { return true; },
         [](ProgramReflection::UniformInfo &u, GLint v) { u.location = v; });
    // Only arrays longer than one are given a stride here; other members keep whatever
    // array_stride they already have.
    read(GL_UNIFORM_ARRAY_STRIDE, [](const ProgramReflection::UniformInfo &u) { return u.array_size > 1; },
         [](ProgramReflection::UniformInfo &u, GLint v) { u.array_stride = static_cast<std::uint32_t>(v); });
    read(GL_UNIFORM_MATRIX_STRIDE, [](const ProgramReflection::UniformInfo &u) { return is_matrix(u.type); },
         [](ProgramReflection::UniformInfo &u, GLint v) { u.matrix_stride = static_cast<std::uint32_t>(v); });
    read(GL_UNIFORM_IS_ROW_MAJOR, [](const ProgramReflection::UniformInfo &u) { return is_matrix(u.type); },
         [](ProgramReflection::UniformInfo &u, GLint v) { u.row_major = v != 0; });
    block.sort_uniforms();
    block.update_layout_hash();
  }
}

// Storage blocks get only a name, a tag and their buffer binding. data_size is left unset, which
// bind_blocks uses to tell them apart from uniform blocks.
void OpenGLProgram::query_storage_blocks() {
  std::vector<ProgramReflection::UniformBlockInfo> &blocks = reflection().uniform_blocks;
  GLint count = 0;
  glGetProgramInterfaceiv(id, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
  // Within the room query_uniforms reserved: no block moves.
  blocks.reserve(blocks.size() + static_cast<std::size_t>(count));
  for (GLint i = 0; i < count; ++i) {
    ProgramReflection::UniformBlockInfo &block = blocks.emplace_back();
    GLuint index = static_cast<GLuint>(i);
    char buffer[name_buffer_size] = {};
    GLsizei length = 0;
    glGetProgramResourceName(id, GL_SHADER_STORAGE_BLOCK, index, name_buffer_size, &length, buffer);
    block.name.assign(buffer, static_cast<std::size_t>(std::max<GLsizei>(length, 0)));
    block.tag = Tag(block.name);
    const GLenum property = GL_BUFFER_BINDING;
    glGetProgramResourceiv(id, GL_SHADER_STORAGE_BLOCK, index, 1, &property, 1, nullptr, &block.bind_point);
  }
}

// Attributes are located by name after link and then sorted by name, not by tag.
void OpenGLProgram::query_attributes() {
  std::vector<ProgramReflection::AttributeInfo> &attributes = reflection().attributes;
  GLint count = 0;
  glGetProgramiv(id, GL_ACTIVE_ATTRIBUTES, &count);
  attributes.reserve(static_cast<std::size_t>(count));
  for (GLint i = 0; i < count; ++i) {
    char buffer[name_buffer_size] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum gl_type = 0;
    glGetActiveAttrib(id, static_cast<GLuint>(i), name_buffer_size, &length, &size, &gl_type, buffer);
    std::string name = reflected_name(buffer, length);
    if (name.empty())
      continue;
    ProgramReflection::AttributeInfo &info = attributes.emplace_back();
    info.location = glGetAttribLocation(id, name.c_str());
    info.name = std::move(name);
    info.array_size = static_cast<std::uint32_t>(size);
    info.type = from_gl_type(gl_type);
  }
  std::sort(attributes.begin(), attributes.end(),
            [](const ProgramReflection::AttributeInfo &a, const ProgramReflection::AttributeInfo &b) {
              return a.name < b.name;
            });
}

// Every type not listed returns nullptr, and finalize_uniforms then records no call for it.
OpenGLProgram::Setter OpenGLProgram::get_uniform_setter(DataType type) {
  switch (type) {
  case FLOAT: return set_floats<glUniform1fv>;
  case FLOAT_VEC2: return set_floats<glUniform2fv>;
  case FLOAT_VEC3: return set_floats<glUniform3fv>;
  case FLOAT_VEC4: return set_floats<glUniform4fv>;
  case INT: return set_ints<glUniform1iv>;
  case INT_VEC2: return set_ints<glUniform2iv>;
  case INT_VEC3: return set_ints<glUniform3iv>;
  case INT_VEC4: return set_ints<glUniform4iv>;
  case UNSIGNED_INT: return set_uints<glUniform1uiv>;
  case UNSIGNED_INT_VEC2: return set_uints<glUniform2uiv>;
  case UNSIGNED_INT_VEC3: return set_uints<glUniform3uiv>;
  case UNSIGNED_INT_VEC4: return set_uints<glUniform4uiv>;
  case FLOAT_MAT2: return set_matrices<glUniformMatrix2fv>;
  case FLOAT_MAT3: return set_matrices<glUniformMatrix3fv>;
  case FLOAT_MAT4: return set_matrices<glUniformMatrix4fv>;
  case FLOAT_MAT2x3: return set_matrices<glUniformMatrix2x3fv>;
  case FLOAT_MAT3x2: return set_matrices<glUniformMatrix3x2fv>;
  case FLOAT_MAT2x4: return set_matrices<glUniformMatrix2x4fv>;
  case FLOAT_MAT4x2: return set_matrices<glUniformMatrix4x2fv>;
  case FLOAT_MAT3x4: return set_matrices<glUniformMatrix3x4fv>;
  case FLOAT_MAT4x3: return set_matrices<glUniformMatrix4x3fv>;
  default: return nullptr;
  }
}

// Finds the default block by its bind_point of -1 and builds one upload call for each of its
// located uniforms that has a setter. With no default block, nothing is recorded.
void OpenGLProgram::finalize_uniforms() {
  std::vector<ProgramReflection::UniformBlockInfo> &blocks = reflection().uniform_blocks;
  auto found = std::find_if(blocks.begin(), blocks.end(),
                            [](const ProgramReflection::UniformBlockInfo &b) { return b.bind_point == -1; });
  if (found == blocks.end())
    return;
  std::uint32_t slot_count = 0;
  // default_slots maps each location to its slot and reports the number of slots.
  const std::vector<std::uint32_t> slots = found->default_slots(slot_count);
  for (const ProgramReflection::UniformInfo *u : found->uniforms) {
    if (u->location < 0)
      continue;
    const auto location = static_cast<std::uint32_t>(u->location);
    if (Setter setter = get_uniform_setter(u->type))
      uniform_calls.push_back({location, slots[location], u->array_size, setter});
  }
  // Uniforms without a location take no room; with none left the block is empty.
  found->data_size = std::max(found->data_size, 16 * slot_count);
}

// data holds 16 bytes per slot. stored, when given, flags which slots to send, and null sends all
// of them. glUniform calls act on the program current in GL, so this program must be in use.
void OpenGLProgram::upload_uniforms(const void *data, const std::uint8_t *stored) const {
  const auto *bytes = static_cast<const unsigned char *>(data);
  for (const UniformCall &call : uniform_calls)
    if (!stored || stored[call.slot])
      call.setter(call.location, call.count, bytes + 16 * call.slot);
}

}  // namespace Qel::GL
