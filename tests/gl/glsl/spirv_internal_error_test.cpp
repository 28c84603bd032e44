// Trees that no accepted source gives, made by editing a compiled module: the generator
// must stop with an internal_error saying what is wrong instead of writing a bad module.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gl/glsl/compiler.h"
#include "gl/glsl/except.h"
#include "gl/glsl/spirv_generator.h"
#include "gl/glsl/traversing_visitor.h"

namespace {
namespace spirv_internal_error_test {

namespace {

using namespace Qel::GL::SL;

// The last call of the name in the module, or the definition of the function.
class Finder : public TraversingVisitor {
public:
  explicit Finder(const std::string &name) : name(name) {}
  using TraversingVisitor::visit;

  void visit(FunctionCall &call) override {
    if (call.name == name)
      found_call = &call;
    TraversingVisitor::visit(call);
  }
  void visit(FunctionDeclaration &function) override {
    if (function.name == name && function.definition == &function)
      found_function = &function;
    TraversingVisitor::visit(function);
  }

  std::string name;
  FunctionCall *found_call = nullptr;
  FunctionDeclaration *found_function = nullptr;
};

const char stages[] =
    "layout(rgba32f, binding=0) uniform image2D img;\n"
    "#pragma QEL stage(vertex)\n"
    "layout(location=0) out vec4 tint;\n"
    "void main() { tint = vec4(0.5); gl_Position = vec4(0.0); }\n"
    "#pragma QEL stage(fragment)\n"
    "layout(location=0) in vec4 tint;\n"
    "layout(location=0) out vec4 color;\n"
    // An out parameter keeps the function from being inlined.
    "float pick(float v, out float w) { w = v; if (v > 0.5) return 1.0; return 2.0; }\n"
    "void main() {\n"
    "  float w;\n"
    "  imageStore(img, ivec2(gl_FragCoord.xy), tint);\n"
    "  color = interpolateAtOffset(tint, vec2(0.25)) + vec4(sin(tint.x), pick(tint.y, w), w, 1.0);\n"
    "}\n";

struct ErrorCase {
  const char *name;
  std::function<void(Finder &)> edit;
  const char *message;
};

const ErrorCase error_cases[] = {
    {"pick", [](Finder &f) { f.found_function->body.body.pop_back(); }, "missing return in non-void function"},
    {"imageStore", [](Finder &f) { f.found_call->arguments.pop_back(); }, "invalid texture store call"},
    {"interpolateAtOffset", [](Finder &f) { f.found_call->arguments[0] = f.found_call->arguments[1]; },
     "invalid interpolate call"},
    {"sin", [](Finder &f) { f.found_call->name = "wobble"; }, "unknown builtin function wobble"},
};

TEST(SpirVInternalError, NamesWhatIsWrongWithTheTree) {
  const Features target = Features::latest(Qel::GL::VULKAN);
  for (const ErrorCase &c : error_cases) {
    Compiler compiler(target);
    compiler.set_source(stages, "main");
    compiler.compile(Compiler::SPIRV);
    Finder finder(c.name);
    for (Stage &stage : compiler.get_module()->stages)
      stage.content.visit(finder);
    ASSERT_TRUE(finder.found_call || finder.found_function) << c.name;
    c.edit(finder);
    SpirVGenerator generator;
    try {
      generator.apply(*compiler.get_module(), target);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const internal_error &error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
  }
}

TEST(SpirVInternalError, LeavesTheUneditedTreeAlone) {
  // The same module unedited gives words, so each error above comes from its edit.
  Compiler compiler(Features::latest(Qel::GL::VULKAN));
  compiler.set_source(stages, "main");
  compiler.compile(Compiler::SPIRV);
  EXPECT_FALSE(compiler.get_combined_spirv().empty());
}

}  // namespace

}  // namespace spirv_internal_error_test
}  // namespace
