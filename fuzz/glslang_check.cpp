/*
 * Parses a GLSL text of one stage with glslang, mapping the compiler's stage type to glslang's
 * language, and returns glslang's info log when it refuses the text, or an empty string when it
 * accepts it.
 */
#include "fuzz/glslang_check.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

namespace QelFuzz {

namespace {

EShLanguage language_of(Qel::GL::SL::Stage::Type type) {
  using Qel::GL::SL::Stage;
  switch (type) {
  case Stage::TESS_CONTROL:
    return EShLangTessControl;
  case Stage::TESS_EVAL:
    return EShLangTessEvaluation;
  case Stage::GEOMETRY:
    return EShLangGeometry;
  case Stage::FRAGMENT:
    return EShLangFragment;
  case Stage::COMPUTE:
    return EShLangCompute;
  // Vertex and any other stage type parse as a vertex shader.
  default:
    return EShLangVertex;
  }
}

}  // namespace

std::string glslang_errors(const std::string &text, Qel::GL::SL::Stage::Type type, Qel::GL::GraphicsApi api) {
  // A function-local static, so glslang's process setup runs once, before the first shader.
  static const bool initialized = glslang::InitializeProcess();
  (void)initialized;
  glslang::TShader shader(language_of(type));
  const char *strings[] = {text.c_str()};
  shader.setStrings(strings, 1);
  const bool es = api == Qel::GL::OPENGL_ES;
  // Versions 100 and 110 apply only to a text without a #version line.
  if (shader.parse(GetDefaultResources(), es ? 100 : 110, es ? EEsProfile : ENoProfile, false, false, EShMsgDefault))
    return {};
  return shader.getInfoLog();
}

}  // namespace QelFuzz
