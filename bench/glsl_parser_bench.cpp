// Tokenising and parsing a fragment shader of about 25 KB, beside glslang compiling the
// same text in-process (its process set-up outside the timed loop).

#include <benchmark/benchmark.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <string>

#include "gl/glsl/module_cache.h"

namespace {

// One light's shading functions; the text repeats them under numbered names.
std::string light_functions(const std::string &k) {
  // Every declared name carries the suffix k, so repeated copies declare distinct symbols; k also
  // appears as an integer literal inside sin, so each copy's text differs slightly.
  return "struct Light_" + k + " { vec3 position; vec3 color; float radius; };\n\n"
         "float attenuation_" + k + "(float dist, float radius) {\n"
         "  float x = clamp(1.0 - pow(dist / radius, 4.0), 0.0, 1.0);\n"
         "  return x * x / (dist * dist + 1.0);\n"
         "}\n\n"
         "vec3 shade_" + k + "(Light_" + k + " light, vec3 position, vec3 normal, vec3 view) {\n"
         "  vec3 to_light = light.position - position;\n"
         "  float dist = length(to_light);\n"
         "  vec3 l = to_light / max(dist, 0.0001);\n"
         "  vec3 h = normalize(l + view);\n"
         "  float n_dot_l = max(dot(normal, l), 0.0);\n"
         "  float n_dot_h = max(dot(normal, h), 0.0);\n"
         "  float specular = pow(n_dot_h, 32.0) * (n_dot_l > 0.0 ? 1.0 : 0.0);\n"
         "  vec3 result = light.color * (n_dot_l + specular * 0.5);\n"
         "  for (int i = 0; i < 4; ++i) {\n"
         "    float weight = float(i) * 0.25 + 0.125;\n"
         "    result += light.color * weight * (0.5 + 0.5 * sin(position.x * float(i + " + k + ")));\n"
         "    if (result.x > 10.0) {\n"
         "      break;\n"
         "    }\n"
         "  }\n"
         "  result *= attenuation_" + k + "(dist, light.radius);\n"
         "  return result;\n"
         "}\n\n";
}

// The header declares the stage's inputs, its output, a sampler and a std140 uniform block, all of
// which main reads or writes.
std::string make_shader() {
  std::string text =
      "#version 450\n"
      "layout(location = 0) in vec3 world_position;\n"
      "layout(location = 1) in vec3 world_normal;\n"
      "layout(location = 2) in vec2 texcoord;\n"
      "layout(location = 0) out vec4 frag_color;\n"
      "uniform sampler2D albedo_map;\n"
      "layout(std140, binding = 0) uniform Material { vec4 base_color; vec3 eye_position; float roughness; } "
      "material;\n\n";
  std::string calls;
  // Each pass appends one light's functions and one call to them until text and calls reach 25,000
  // bytes; the check comes before the append, so the final text runs past that, plus main's lines.
  for (int i = 0; text.size() + calls.size() < 25000; ++i) {
    const std::string k = std::to_string(i);
    text += light_functions(k);
    // Each call builds Light_k with position (1, 2, k), so every generated function is reached
    // from main.
    calls += "  color += shade_" + k + "(Light_" + k + "(vec3(1.0, 2.0, " + k + ".0), vec3(1.0, 0.9, 0.8), 5.0), " +
             "world_position, n, v);\n";
  }
  return text + "void main() {\n  vec3 n = normalize(world_normal);\n"
                "  vec3 v = normalize(material.eye_position - world_position);\n  vec3 color = vec3(0.0);\n" +
         calls +
         "  vec4 albedo = texture(albedo_map, texcoord) * material.base_color;\n"
         "  frag_color = vec4(color * albedo.rgb, albedo.a);\n}\n";
}

// Built once per process and shared by both benchmarks.
const std::string &shader() {
  static const std::string text = make_shader();
  return text;
}

void BM_ParseFragmentShader_Qel(benchmark::State &state) {
  // The built-in module is parsed once per process, before any shader.
  Qel::GL::SL::get_builtins_module();
  for (auto _ : state) {
    // A new cache each iteration, so no module from an earlier iteration is present and the text
    // is parsed again.
    Qel::GL::SL::ModuleCache cache;
    benchmark::DoNotOptimize(&cache.add_module(shader(), "shader.glsl"));
  }
  // Throughput is measured in shader source bytes.
  state.SetBytesProcessed(state.iterations() * shader().size());
}
BENCHMARK(BM_ParseFragmentShader_Qel);

// Parses the text as a fragment shader with default version 450, without linking; the info log is
// kept only on failure.
bool compile_with_glslang(const char *text, std::string &log) {
  glslang::TShader compiled(EShLangFragment);
  compiled.setStrings(&text, 1);
  bool ok = compiled.parse(GetDefaultResources(), 450, false, EShMsgDefault);
  if (!ok)
    log = compiled.getInfoLog();
  return ok;
}

void BM_ParseFragmentShader_glslang(benchmark::State &state) {
  // glslang needs InitializeProcess before any TShader is used and FinalizeProcess after the last;
  // both calls lie outside the timed loop.
  glslang::InitializeProcess();
  std::string log;
  // The first compile builds glslang's built-in symbol tables, which it keeps for the
  // process as we keep our built-in module.
  if (!compile_with_glslang(shader().c_str(), log))
    state.SkipWithError(log.c_str());
  // If the warm-up compile failed, SkipWithError has been called and the library does not enter
  // this loop.
  for (auto _ : state)
    benchmark::DoNotOptimize(compile_with_glslang(shader().c_str(), log));
  glslang::FinalizeProcess();
  state.SetBytesProcessed(state.iterations() * shader().size());
}
BENCHMARK(BM_ParseFragmentShader_glslang);

}  // namespace
