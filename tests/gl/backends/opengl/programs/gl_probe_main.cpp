// Makes a device in the environment it is given and prints what the back end decided,
// one "key value" line each, so that tests can look at per-process decisions made
// under other environments.
//
//   gl_probe_main core|compat [command]...
//
// Commands: decisions, slots, limits, features, records, versions,
// at-least <required> <removed>, require <extension name>, pixelformat <code>
// (require_pixelformat), type <code> (require_type), early (before the device: test an
// extension, then make the device and test it again). Codes are hexadecimal.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>
#include "core/demangle.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/core/device.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/support/profile_options.h"

namespace GL = Qel::GL;

namespace {

// Each result is one "key value" line on stdout, the form the calling tests parse.
void print(const std::string &key, const std::string &value) {
  std::printf("%s %s\n", key.c_str(), value.c_str());
}

// Formats a version as major.minor, for example 4.5.
std::string text(const GL::Version &v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor);
}

// The demangled dynamic type goes first, so the output tells exception types apart as well as
// messages.
std::string error_text(const std::exception &e) {
  return Qel::Debug::demangle(typeid(e).name()) + ": " + e.what();
}

// Linear search by exact name over every known extension; nullptr when none matches.
const GL::Extension *find_extension(const std::string &name) {
  for (const GL::Extension *e: GL::get_extensions())
    if (name == e->get_name())
      return e;
  return nullptr;
}

void print_limits(const GL::DeviceLimits &l) {
  print("max_clip_planes", std::to_string(l.max_clip_planes));
  print("max_vertex_attributes", std::to_string(l.max_vertex_attributes));
  print("max_texture_bindings", std::to_string(l.max_texture_bindings));
  print("max_storage_texture_bindings", std::to_string(l.max_storage_texture_bindings));
  print("max_storage_buffer_bindings", std::to_string(l.max_storage_buffer_bindings));
  print("max_color_attachments", std::to_string(l.max_color_attachments));
  print("max_samples", std::to_string(l.max_samples));
  print("max_texture_size", std::to_string(l.max_texture_size));
  print("max_array_texture_layers", std::to_string(l.max_array_texture_layers));
  print("max_uniform_bindings", std::to_string(l.max_uniform_bindings));
  print("uniform_buffer_alignment", std::to_string(l.uniform_buffer_alignment));
  print("max_uniform_block_size", std::to_string(l.max_uniform_block_size));
  print("max_anisotropy", std::to_string(l.max_anisotropy));
}

// The flags become one string of '1' and '0' in the array's order, so position i stands for
// flags[i]: "10000000000" means only arb_enhanced_layouts is set. The five ranges follow on one
// space-separated line.
void print_features(const GL::SL::Features &f) {
  print("target_api", std::to_string(f.target_api));
  print("glsl_version", text(f.glsl_version));
  const bool flags[] = {f.arb_enhanced_layouts, f.arb_explicit_attrib_location, f.arb_explicit_uniform_location,
                        f.arb_gpu_shader5, f.arb_separate_shader_objects, f.arb_shader_image_load_store,
                        f.gl40_es32_feature, f.arb_uniform_buffer_object, f.arb_shader_storage_buffer_object,
                        f.ext_gpu_shader4, f.ext_texture_array};
  std::string flag_text;
  for (bool flag: flags)
    flag_text += flag ? '1' : '0';
  print("flags", flag_text);
  print("ranges", std::to_string(f.constant_id_range) + " " + std::to_string(f.uniform_binding_range) + " " +
                      std::to_string(f.texture_binding_range) + " " + std::to_string(f.storage_texture_binding_range) +
                      " " + std::to_string(f.storage_buffer_binding_range));
}

// Prints the sizes of the four binding records, then records_empty, which is 1 only when every
// entry of bound_tex_targets is zero; the other three records are not checked for emptiness.
void print_records(const GL::Device &d) {
  print("bound_tex_targets", std::to_string(d.bound_tex_targets.size()));
  print("bound_storage_textures", std::to_string(d.bound_storage_textures.size()));
  print("bound_uniform_blocks", std::to_string(d.bound_uniform_blocks.size()));
  print("bound_storage_buffers", std::to_string(d.bound_storage_buffers.size()));
  bool all_zero = true;
  for (auto t: d.bound_tex_targets)
    all_zero = all_zero && t == 0;
  print("records_empty", all_zero ? "1" : "0");
}

// What a call throws, or "ok".
template<typename F>
std::string outcome(F f) {
  // Only std::exception is caught; anything else thrown leaves outcome.
  try {
    f();
    return "ok";
  } catch (const std::exception &error) {
    return error_text(error);
  }
}

// A name with no matching extension prints "unknown" instead of an outcome.
void require(const std::string &name) {
  const GL::Extension *e = find_extension(name);
  if (!e) {
    print("require", name + " unknown");
    return;
  }
  print("require", name + " " + outcome([e] { e->require(); }));
}

// Runs the commands from index i on; returns false for an unknown one.
bool run(const GL::Device &device, const std::vector<std::string> &args, std::size_t i) {
  // Commands that take arguments move i past them. Their size checks mean a command given without
  // its argument, such as a final "require", falls through to the unknown-command branch and
  // returns false.
  for (; i < args.size(); ++i) {
    const std::string &c = args[i];
    if (c == "decisions") {
      for (const GL::Extension *e: GL::get_extensions())
        print(e->get_name(), std::to_string(e->get_support()));
    } else if (c == "slots") {
      // Each entry point is printed with the name of its owning extension and whether its pointer
      // is set.
      for (const GL::EntryPoint &p: GL::get_entry_points())
        print(p.name, std::string(p.owner->get_name()) + (p.value() ? " set" : " null"));
    } else if (c == "limits") {
      print_limits(device.get_info().limits);
    } else if (c == "features") {
      print_features(device.get_info().glsl_features);
    } else if (c == "records") {
      print_records(device);
    } else if (c == "versions") {
      print("api", std::to_string(device.get_info().api));
      print("api_version", text(device.get_info().api_version));
      print("glsl_version", text(GL::get_glsl_version()));
      print("compatibility", GL::is_compatibility_profile() ? "1" : "0");
    } else if (c == "at-least" && i + 2 < args.size()) {
      // The two arguments are parsed as versions, and i += 2 skips them so they are not read as
      // commands.
      bool answer = GL::is_version_at_least(GL::Version(args[i + 1]), GL::Version(args[i + 2]));
      print("at_least", args[i + 1] + " " + args[i + 2] + " " + (answer ? "1" : "0"));
      i += 2;
    } else if (c == "require" && i + 1 < args.size()) {
      require(args[++i]);
    } else if (c == "pixelformat" && i + 1 < args.size()) {
      // The code is parsed as hexadecimal, so "1908" becomes 0x1908.
      auto format = static_cast<GL::PixelFormat>(std::stoul(args[++i], nullptr, 16));
      print("pixelformat", args[i] + " " + outcome([&] { GL::require_pixelformat(format); }));
    } else if (c == "type" && i + 1 < args.size()) {
      auto type = static_cast<GL::DataType>(std::stoul(args[++i], nullptr, 16));
      print("type", args[i] + " " + outcome([&] { GL::require_type(type); }));
    } else {
      std::fprintf(stderr, "unknown command %s\n", c.c_str());
      return false;
    }
  }
  return true;
}

// Prints "this" when the current device is the given one and "other" when it is not; with nullptr,
// any current device reads as "other". If get_current throws, the error text is printed instead.
std::string current_text(const GL::Device *device) {
  try {
    return &GL::Device::get_current() == device ? "this" : "other";
  } catch (const std::exception &e) {
    return error_text(e);
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // An empty or unknown profile name yields no options; exit code 2 is also what run's unknown
  // commands lead to.
  const auto options = QelTest::profile_options(args.empty() ? std::string() : args[0]);
  if (!options) {
    std::fprintf(stderr, "usage: gl_probe_main core|compat [command]...\n");
    return 2;
  }
  Qel::Graphics::Display display;
  Qel::Graphics::Window window(display, 64, 64);

  // first is the index where commands begin: after the profile name, and after "early" when it is
  // given.
  std::size_t first = 1;
  if (args.size() > 1 && args[1] == "early") {
    try {
      // ARB_texture_storage is read before any device exists, and its test may throw; the error is
      // printed instead of a value.
      print("early", GL::ARB_texture_storage ? "1" : "0");
    } catch (const std::exception &e) {
      print("early", error_text(e));
    }
    first = 2;
  }

  std::unique_ptr<GL::Device> device;
  try {
    // If the device cannot be made, the probe reports whether any device is still current and then
    // exits 1 without running commands.
    device = std::make_unique<GL::Device>(window, *options);
  } catch (const std::exception &e) {
    print("device", error_text(e));
    print("current", current_text(nullptr));
    return 1;
  }
  print("current", current_text(device.get()));
  // The same test as "early", now with a device, so the two lines can be compared.
  if (first == 2)
    print("after", GL::ARB_texture_storage ? "1" : "0");
  // Exit code 0 means every command ran, and 2 means an unknown command stopped the run.
  return run(*device, args, first) ? 0 : 2;
}
