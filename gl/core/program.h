#ifndef QEL_GL_CORE_PROGRAM_H
#define QEL_GL_CORE_PROGRAM_H

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "datafile/object_loader.h"
#include "gl/backends/opengl/program.h"
#include "gl/core/program_reflection.h"
#include "gl/core/spirv_module.h"
#include "gl/core/tag.h"

namespace Qel::GL {

class Module;

// A linked shader program built from one module and a set of specialization values, with
// the reflection through which uniforms, blocks, textures and attributes are found.
class Program: public OpenGLProgram {
  friend class OpenGLProgram;

public:
  class Loader;
  class SpecializationLoader;

  Program() = default;
  // Exceptions of add_stages leave the constructor.
  Program(const Module &module, const SpecializationValues &values);
  // Leaves the other program without stages and with empty tables.
  Program(Program &&other) noexcept;
  ~Program() override;

  // invalid_operation "Program::add_stages" once stages exist; std::invalid_argument
  // "Program::add_stages" for a module format it cannot build.
  void add_stages(const Module &module, const SpecializationValues &values);

  const ProgramReflection &get_reflection() const { return reflection; }
  // The copy of a SPIR-V module made for the values; null unless the module had blocks
  // guarded by specialization constants.
  const SpirVModule *get_specialized_module() const { return specialized_module.get(); }

  // -1 when absent.
  std::int32_t get_uniform_block_binding(Tag tag) const;
  // -1 unless the uniform lies in the default block or push constants.
  // std::invalid_argument "Program::get_uniform_location" for an element name ("...]").
  std::int32_t get_uniform_location(const std::string &name) const;
  std::int32_t get_uniform_location(Tag tag) const {
    std::size_t i = find_tag(tag);
    return i < uniform_tags.size() ? uniform_locations[i] : -1;
  }
  // The texture or image unit; -1 when absent or unbound.
  std::int32_t get_uniform_binding(Tag tag) const;
  bool uses_binding(std::int32_t binding) const;
  // -1 when absent; std::invalid_argument "Program::get_attribute_location" for "...]".
  std::int32_t get_attribute_location(const std::string &name) const;
  // key_error when absent.
  const ProgramReflection::UniformInfo &get_uniform_info(Tag tag) const;
  const ProgramReflection::AttributeInfo &get_attribute_info(const std::string &name) const;

private:
  // The reflection of a SPIR-V program, read from its module rather than the driver.
  void collect_uniforms(const SpirVModule &module);
  void collect_block_uniforms(const SpirVModule::Structure &structure, const std::string &prefix,
                              std::uint32_t base_offset, std::vector<std::string> &names);
  void collect_attributes(const SpirVModule &module);
  void collect_builtins(const SpirVModule &module);
  void index_uniforms();
  // The index of the uniform with the tag; the number of uniforms when none has it.
  std::size_t find_tag(Tag tag) const {
    auto found = std::lower_bound(uniform_tags.begin(), uniform_tags.end(), tag);
    return found != uniform_tags.end() && *found == tag ? static_cast<std::size_t>(found - uniform_tags.begin())
                                                        : uniform_tags.size();
  }
  const ProgramReflection::UniformInfo *find_uniform(Tag tag) const;
  const ProgramReflection::AttributeInfo *find_attribute(const std::string &name) const;

  ProgramReflection reflection;
  std::unique_ptr<SpirVModule> specialized_module;
  // The uniforms' tags and default-block locations (-1 for other blocks) in table order:
  // the per-draw lookups by tag search these compact arrays rather than the records.
  std::vector<Tag> uniform_tags;
  std::vector<std::int32_t> uniform_locations;
};

// Reads a program definition: "module" names the module in the collection, and its
// sub-statements give the specialization values.
class Program::Loader: public DataFile::CollectionObjectLoader<Program> {
public:
  explicit Loader(Program &program, DataFile::Collection *collection = nullptr);
  Loader(Program &program, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void module(const std::string &name);
};

// "specialize <name> <bool or int>": booleans as 1 and 0; a later value of a name
// replaces the earlier one.
class Program::SpecializationLoader: public DataFile::ObjectLoader<SpecializationValues> {
public:
  explicit SpecializationLoader(SpecializationValues &values);

protected:
  void init_actions() override;

private:
  void specialize_bool(const std::string &name, bool value);
  void specialize_int(const std::string &name, int value);
};

}  // namespace Qel::GL

#endif
