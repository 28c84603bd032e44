// Compiles and links GLSL stages in a context of the profile it is given, where a test
// program's own 4.5 core context refuses the language versions before 1.40.
//
//   glsl_compile_main core|compat PROGRAM...
//
// PROGRAM is a comma-separated list of stage files, whose suffix (.vert, .geom, .frag)
// names the stage. Prints "FILE compiled" or "FILE failed: LOG" for each file; a program
// of several files is linked too: "PROGRAM linked" or "PROGRAM failed: LOG". Logs are
// written on one line.

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gl/backends/opengl/extension.h"
#include "gl/core/device.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/support/profile_options.h"

namespace GL = Qel::GL;

namespace {

// Looks up the named GL function each time it is called and casts it to the given pointer type. A
// null lookup throws, and main reports that with exit code 1.
template <typename Function>
Function entry(const char *name) {
  auto function = reinterpret_cast<Function>(GL::get_proc_address(name));
  if (!function)
    throw std::runtime_error(std::string("no entry point ") + name);
  return function;
}

// Trailing newlines are dropped and inner ones become '|': "a\nb\n" turns into "a|b".
std::string one_line(std::string log) {
  while (!log.empty() && log.back() == '\n')
    log.pop_back();
  for (char &c : log)
    if (c == '\n')
      c = '|';
  return log;
}

// The first suffix that ends the name picks the stage; a file with none of them throws.
GLenum stage_of(const std::string &file) {
  const std::pair<const char *, GLenum> suffixes[] = {
      {".vert", GL_VERTEX_SHADER}, {".geom", GL_GEOMETRY_SHADER}, {".frag", GL_FRAGMENT_SHADER}};
  for (const auto &[suffix, stage] : suffixes)
    if (file.ends_with(suffix))
      return stage;
  throw std::runtime_error("no stage suffix in " + file);
}

std::string read_text(const std::string &file) {
  std::ifstream in(file);
  if (!in)
    throw std::runtime_error("cannot read " + file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on every comma and keeps empty pieces. "a.vert,,b.frag" gives three entries with an empty
// middle one, and "a.vert," gives an empty last entry. The <= lets the loop take the piece after a
// final comma.
std::vector<std::string> split_files(const std::string &program) {
  std::vector<std::string> files;
  std::size_t start = 0;
  while (start <= program.size()) {
    std::size_t end = program.find(',', start);
    if (end == std::string::npos)
      end = program.size();
    files.push_back(program.substr(start, end - start));
    start = end + 1;
  }
  return files;
}

// The shader, or 0 after printing why it did not compile.
GLuint compile(const std::string &file) {
  // stage_of is evaluated before glCreateShader is called, so a file without a suffix throws
  // before any shader exists.
  GLuint shader = entry<PFNGLCREATESHADERPROC>("glCreateShader")(stage_of(file));
  std::string text = read_text(file);
  const char *pointer = text.c_str();
  entry<PFNGLSHADERSOURCEPROC>("glShaderSource")(shader, 1, &pointer, nullptr);
  entry<PFNGLCOMPILESHADERPROC>("glCompileShader")(shader);
  GLint compiled = GL_FALSE;
  entry<PFNGLGETSHADERIVPROC>("glGetShaderiv")(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) {
    std::printf("%s compiled\n", file.c_str());
    return shader;
  }
  // The zero-filled 4096-byte buffer bounds the log; GL writes at most that many bytes, including
  // the terminator, so longer logs are cut.
  char log[4096] = {};
  entry<PFNGLGETSHADERINFOLOGPROC>("glGetShaderInfoLog")(shader, sizeof(log), nullptr, log);
  std::printf("%s failed: %s\n", file.c_str(), one_line(log).c_str());
  // The failed shader is deleted here, and the caller sees only the 0.
  entry<PFNGLDELETESHADERPROC>("glDeleteShader")(shader);
  return 0;
}

// Only prints the link result; build deletes the program afterwards either way.
void link(GLuint program, const std::string &name) {
  entry<PFNGLLINKPROGRAMPROC>("glLinkProgram")(program);
  GLint linked = GL_FALSE;
  entry<PFNGLGETPROGRAMIVPROC>("glGetProgramiv")(program, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) {
    std::printf("%s linked\n", name.c_str());
    return;
  }
  char log[4096] = {};
  entry<PFNGLGETPROGRAMINFOLOGPROC>("glGetProgramInfoLog")(program, sizeof(log), nullptr, log);
  std::printf("%s failed: %s\n", name.c_str(), one_line(log).c_str());
}

// Compiles each file of one comma-separated program; a program of a single file is only compiled,
// never linked.
void build(const std::string &name) {
  GLuint program = entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
  std::vector<std::string> files = split_files(name);
  bool compiled = true;
  for (const std::string &file : files) {
    GLuint shader = compile(file);
    compiled = compiled && shader;
    if (shader) {
      entry<PFNGLATTACHSHADERPROC>("glAttachShader")(program, shader);
      // Deleting right after attaching is fine, because GL keeps a shader that is still attached
      // until the program is deleted.
      entry<PFNGLDELETESHADERPROC>("glDeleteShader")(shader);
    }
  }
  // Linking happens only when there are several files and every one of them compiled; otherwise a
  // single failure line is printed for the program.
  if (files.size() > 1 && !compiled)
    std::printf("%s failed: a stage did not compile\n", name.c_str());
  else if (files.size() > 1)
    link(program, name);
  entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")(program);
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto options = QelTest::profile_options(args.empty() ? std::string() : args[0]);
  if (!options) {
    std::fprintf(stderr, "usage: glsl_compile_main core|compat PROGRAM...\n");
    return 2;
  }
  Qel::Graphics::Display display;
  Qel::Graphics::Window window(display, 64, 64);
  try {
    GL::Device device(window, *options);
    // Each argument after the profile is one program; an exception from entry, stage_of or
    // read_text ends the remaining builds.
    for (std::size_t i = 1; i < args.size(); ++i)
      build(args[i]);
  } catch (const std::exception &error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
