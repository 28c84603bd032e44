// compile-builtin-modules: compiles every module of a directory (gl/builtin) for each
// target the renderer drives and in each compiler mode, and prints everything the
// compiler gives back: per-stage GLSL, the combined text, SPIR-V words, the reflection
// maps or the diagnostics. Two runs diffed show whether a compiler change kept its output.
//
//   compile-builtin-modules DIRECTORY
//
// Modules are compiled as they are and, for a program, once more with every
// specialization constant named in the directory set to 1.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gl/glsl/compiler.h"

namespace {

using Qel::GL::SL::Compiler;
using Qel::GL::SL::Features;
using Qel::GL::SL::Stage;

// A printed target name and the compiler features that go with it.
struct Target {
  const char *name;
  Features features;
};

std::string read_file(const std::filesystem::path &path) {
  std::ifstream input(path, std::ios::binary);
  std::ostringstream text;
  text << input.rdbuf();
  return text.str();
}

// std::map iterates in name order, so two runs print the same lines in the same order.
void print_map(std::ostream &out, const char *title, const std::map<std::string, std::int32_t> &values) {
  for (const auto &[name, value] : values)
    out << title << ' ' << name << ' ' << value << '\n';
}

void print_results(std::ostream &out, Compiler &compiler, Compiler::Mode mode) {
  // MODULE mode prints only the combined GLSL, with no stages and no maps.
  if (mode == Compiler::MODULE) {
    out << compiler.get_combined_glsl();
    return;
  }
  for (Stage::Type type : compiler.get_stages())
    out << "-- stage " << Stage::get_stage_name(type) << '\n' << compiler.get_stage_glsl(type) << '\n';
  if (mode == Compiler::SPIRV) {
    char word[16];
    std::size_t column = 0;
    for (std::uint32_t value : compiler.get_combined_spirv()) {
      // Each word prints as eight hex digits, eight words to a line; with a multiple of eight
      // words, the final newline adds an empty line.
      std::snprintf(word, sizeof(word), "%08x", value);
      out << word << (++column % 8 ? ' ' : '\n');
    }
    out << '\n';
  }
  const std::vector<Stage::Type> stages = compiler.get_stages();
  // Attributes are printed only when there is a vertex stage, and outputs only when there is a
  // fragment stage.
  if (std::ranges::find(stages, Stage::VERTEX) != stages.end())
    print_map(out, "attribute", compiler.get_vertex_attributes());
  if (std::ranges::find(stages, Stage::FRAGMENT) != stages.end())
    print_map(out, "output", compiler.get_fragment_outputs());
  print_map(out, "texture", compiler.get_texture_bindings());
  print_map(out, "block", compiler.get_uniform_block_bindings());
  out << "clip distances " << compiler.get_n_clip_distances() << '\n';
}

void compile_one(std::ostream &out, const std::string &text, const std::string &name, const Target &target,
                 Compiler::Mode mode, const std::map<std::string, std::int32_t> *values) {
  // The header names the file, target and mode, so a diff points at the case that changed.
  static const char *const mode_names[] = {"module", "program", "spirv"};
  out << "==== " << name << ' ' << target.name << ' ' << mode_names[mode] << (values ? " specialized" : "") << '\n';
  // A failure prints its message and the next case still runs, so the diagnostics are part of the
  // compared output.
  try {
    Compiler compiler(target.features);
    compiler.set_source(text, name);
    // Values are set after the source and before compile.
    if (values)
      compiler.specialize(*values);
    compiler.compile(mode);
    print_results(out, compiler, mode);
  } catch (const std::exception &error) {
    out << "error: " << error.what() << '\n';
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: compile-builtin-modules DIRECTORY\n";
    return 1;
  }
  std::vector<std::filesystem::path> paths;
  // Skips _builtin.glsl. Directory order is unspecified, so the paths are sorted to keep the
  // output stable.
  for (const auto &entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.path().extension() == ".glsl" && entry.path().filename() != "_builtin.glsl")
      paths.push_back(entry.path());
  std::ranges::sort(paths);

  std::map<std::string, std::int32_t> all_constants;
  // Captures the name after a constant_id qualifier: "constant_id = 3) const int fog" gives fog.
  const std::regex constant(R"(constant_id\s*=\s*\w+\s*\)\s*const\s+\w+\s+(\w+))");
  std::map<std::string, std::string> texts;
  for (const auto &path : paths) {
    const std::string text = read_file(path);
    // Every constant found in any file is set to 1, and this one map specializes every program.
    for (std::sregex_iterator match(text.begin(), text.end(), constant), end; match != end; ++match)
      all_constants[(*match)[1].str()] = 1;
    // Keyed by file name, so the texts are iterated in sorted order.
    texts[path.filename().string()] = text;
  }

  using Qel::GL::Version;
  const Target targets[] = {
      {"gl4.5", Features::from_api_version(Qel::GL::OPENGL, Version(4, 5))},
      {"gl3.3", Features::from_api_version(Qel::GL::OPENGL, Version(3, 3))},
      {"es3.0", Features::from_api_version(Qel::GL::OPENGL_ES, Version(3, 0))},
      {"es3.2", Features::from_api_version(Qel::GL::OPENGL_ES, Version(3, 2))},
      {"vulkan", Features::latest(Qel::GL::VULKAN)},
  };
  for (const auto &[name, text] : texts)
    for (const Target &target : targets) {
      compile_one(std::cout, text, name, target, Compiler::MODULE, nullptr);
      compile_one(std::cout, text, name, target, Compiler::PROGRAM, nullptr);
      compile_one(std::cout, text, name, target, Compiler::PROGRAM, &all_constants);
      compile_one(std::cout, text, name, target, Compiler::SPIRV, nullptr);
    }
  // The exit code is 0 even when a compile fails; failures show only as error lines.
  return 0;
}
