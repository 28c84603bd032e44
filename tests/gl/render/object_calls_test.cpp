// The GL calls of many instances of one object, counted in a trace of a rerun under
// apitrace: the method's program and texture go once, each instance only its matrix and
// its draw.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/render/renderer.h"
#include "tests/gl/render/object_helpers.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/module_program.h"

namespace {
namespace object_calls_test {

namespace GL = Qel::GL;

namespace {

using Calls = std::vector<std::string>;

// The count is both the number of instances drawn and what the trace check expects: 1000 matrix
// uploads, 1000 draws, and 2 × 999 = 1998 calls after the first draw.
const int instance_count = 1000;

class ObjectTraced: public QelTest::ObjectTest {
protected:
  void SetUp() override {
    QelTest::ObjectTest::SetUp();
    // In an ordinary run this test only skips. It draws only in the rerun that ObjectCalls starts
    // under apitrace, so the traced calls come from this test alone.
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in ObjectCalls under apitrace";
  }
};

TEST_F(ObjectTraced, Instances) {
  QelTest::Target target(4, 4);
  auto square = QelTest::small_square();
  auto program = QelTest::program_from("#version 450\n"
                                       "#pragma QEL stage(vertex)\n"
                                       "layout(location = 0) in vec2 position;\n"
                                       "uniform mat4 world_obj_matrix;\n"
                                       "void main() { gl_Position = world_obj_matrix * vec4(position, 0.0, 1.0); }\n"
                                       "#pragma QEL stage(fragment)\n"
                                       "uniform sampler2D tex;\n"
                                       "out vec4 color;\n"
                                       "void main() { color = texture(tex, vec2(0.5)); }\n");
  auto texture = QelTest::one_color_texture({255, 255, 255, 255});
  GL::Technique technique;
  GL::RenderMethod &method = technique.add_method("main");
  method.set_shader_program(program.get());
  method.set_texture("tex", texture.get());
  const GL::Object object(square.get(), &technique);
  // Every element is a copy of one instance of the same object, so all share its technique,
  // program and texture. Only the matrices set next differ: instance i moves 0.001 × i along x, so
  // instance 999 sits at 0.999.
  std::vector<GL::ObjectInstance> instances(instance_count, GL::ObjectInstance(object));
  for (int i = 0; i < instance_count; ++i)
    instances[i].set_matrix(GL::Matrix::translation({0.001f * static_cast<float>(i), 0, 0}));

  GL::Renderer renderer;
  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  // calls_after keeps only what follows this mark, so the check never counts the calls made by
  // creating the target, program, texture and renderer.
  QelTest::mark_trace("instances");
  for (const GL::ObjectInstance &instance : instances)
    instance.render(renderer, "main");
  QelTest::mark_trace("done");
  renderer.end();
}

TEST(ObjectCalls, InstancesOfOneObjectSendOnlyTheirMatricesAndDraws) {
  const Calls calls = QelTest::trace_tests("ObjectTraced.Instances", QelTest::gl_paths[0]);
  const Calls drawn = QelTest::calls_after(calls, "instances");
  // The program and the texture are expected to be bound exactly once for all 1000 draws, not once
  // per instance.
  for (const char *call : {"glUseProgram(", "glBindTextureUnit("})
    EXPECT_EQ(QelTest::count_calls(drawn, call), 1) << call;
  EXPECT_EQ(QelTest::count_calls(drawn, "glUniformMatrix4fv("), instance_count);
  EXPECT_EQ(QelTest::count_calls(drawn, "glDrawElements("), instance_count);
  // After the first draw, which sets everything up, each instance sends two calls.
  auto first_draw = std::find_if(drawn.begin(), drawn.end(),
                                 [](const std::string &c) { return c.find("glDrawElements(") != std::string::npos; });
  // The distance from the first glDrawElements to the end, minus that draw itself, counts the
  // calls of the 999 later instances. At one matrix and one draw each this must be 1998, so any
  // extra bind or uniform between instances fails the check.
  EXPECT_EQ(drawn.end() - first_draw - 1, 2 * (instance_count - 1));
}

}  // namespace

}  // namespace object_calls_test
}  // namespace
