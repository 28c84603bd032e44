#ifndef QEL_BENCH_SUPPORT_LIT_SHADER_H
#define QEL_BENCH_SUPPORT_LIT_SHADER_H

// The shader the compiler benchmarks measure: a textured surface lit by one light, as a
// two-stage module or as each stage's own GLSL text.

#include <string>

namespace QelBench {

struct LitShader {
  // The light's uniforms in a block of their own rather than loose in the default block.
  bool light_block = true;
  // Bindings and locations written out, as SPIR-V needs them.
  bool explicit_layout = false;

  std::string module() const {
    return "#version 450\n" + shared() + "#pragma QEL stage(vertex)\n" + vertex() + "#pragma QEL stage(fragment)\n" +
           fragment();
  }
  std::string vertex_text() const { return "#version 450\n" + shared() + vertex(); }
  std::string fragment_text() const { return "#version 450\n" + shared() + fragment(); }

private:
  // Gives "layout(q) " with explicit_layout and nothing otherwise, so each declaration is written
  // once for both modes; layout("binding = 2") becomes "layout(binding = 2) ".
  std::string layout(const char *qualifiers) const {
    return explicit_layout ? std::string("layout(") + qualifiers + ") " : std::string();
  }

  std::string shared() const {
    std::string light = "vec3 light_direction; vec3 light_color; float ambient;";
    return layout("std140, binding = 0") +
           "uniform Transform { mat4 projection; mat4 model_view; mat3 normal_matrix; };\n" +
           (light_block ? layout("std140, binding = 1") + "uniform Light { " + light + " };\n"
                        : "uniform vec3 light_direction;\nuniform vec3 light_color;\nuniform float ambient;\n") +
           layout("binding = 2") + "uniform sampler2D albedo_map;\n";
  }

  // The vertex inputs keep their locations in both modes; only the outputs go through layout(),
  // and their locations 0, 1 and 2 match the fragment inputs that fragment() declares.
  std::string vertex() const {
    return "layout(location = 0) in vec3 position;\n"
           "layout(location = 1) in vec3 normal;\n"
           "layout(location = 2) in vec2 texcoord;\n" +
           layout("location = 0") + "out vec3 world_normal;\n" + layout("location = 1") + "out vec2 uv;\n" +
           layout("location = 2") +
           "out vec3 eye_position;\n"
           "void main() {\n"
           "  vec4 eye = model_view * vec4(position, 1.0);\n"
           "  eye_position = eye.xyz;\n"
           "  world_normal = normalize(normal_matrix * normal);\n"
           "  uv = texcoord;\n"
           "  gl_Position = projection * eye;\n"
           "}\n";
  }

  std::string fragment() const {
    std::string inputs = explicit_layout ? "layout(location = 0) in vec3 world_normal;\n"
                                           "layout(location = 1) in vec2 uv;\n"
                                           "layout(location = 2) in vec3 eye_position;\n"
                                         : "";
    return inputs + layout("location = 0") +
           "out vec4 frag_color;\n"
           "float specular(vec3 n, vec3 l, vec3 v) {\n"
           "  vec3 h = normalize(l + v);\n"
           "  return pow(max(dot(n, h), 0.0), 32.0);\n"
           "}\n"
           "void main() {\n"
           "  vec3 n = normalize(world_normal);\n"
           "  vec3 l = normalize(light_direction);\n"
           "  vec3 v = normalize(-eye_position);\n"
           "  float diffuse = max(dot(n, l), 0.0);\n"
           "  vec4 albedo = texture(albedo_map, uv);\n"
           "  vec3 lit = albedo.rgb * (ambient + diffuse * light_color) + specular(n, l, v) * light_color;\n"
           "  frag_color = vec4(lit, albedo.a);\n"
           "}\n";
  }
};

}  // namespace QelBench

#endif
