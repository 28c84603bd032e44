// Instance arrays: places in blocks, the free list and the elements, one instanced draw
// for every instance, and the data files of arrays.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/core/mesh.h"
#include "gl/materials/technique.h"
#include "gl/render/instance_array.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/render/renderer.h"
#include "tests/gl/render/object_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/module_program.h"
#include "tests/support/data_file_text.h"

namespace {
namespace instance_array_test {

namespace GL = Qel::GL;
using QelTest::expect_exception;
using Array = GL::InstanceArray<GL::ObjectInstance>;

namespace {

// The same attribute at another location.
const char *const elsewhere_module = "#version 450\n"
                                     "#pragma QEL stage(vertex)\n"
                                     "layout(location = 0) in vec2 position;\n"
                                     "layout(location = 5) in vec4 instance_transform[3];\n"
                                     "void main() { gl_Position = vec4(position, 0.0, 1.0) * instance_transform[0].x; }\n"
                                     "#pragma QEL stage(fragment)\n"
                                     "out vec4 frag_color;\n"
                                     "void main() { frag_color = vec4(1.0); }\n";

// Places by hand, with an instance size of 100 bytes: 40 places a block.
class Places: public GL::InstanceArrayBase {
public:
  // Each instance takes 100 bytes, so the tests can count places per block. The using lines make
  // the protected index calls reachable.
  explicit Places(const GL::Object &object) : InstanceArrayBase(object, 100) {}
  using InstanceArrayBase::allocate_index;
  using InstanceArrayBase::get_address;
  using InstanceArrayBase::release_index;
};

// A 20 x 20 target and an object of a square smaller than a pixel, drawn by instances.
class InstanceArrayTest: public QelTest::ObjectTest {
protected:
  // The dot is 0.08 across in clip space, less than a pixel's 0.1 on the 20 x 20 target. Each
  // instance therefore lights at most one pixel, and only when its centre sits near a pixel
  // centre.
  InstanceArrayTest():
    program(QelTest::program_from(QelTest::instanced_module)),
    technique(QelTest::technique_for(GL::Tag(), *program)),
    dot(QelTest::mesh_from("vertices VERTEX2 { vertex -0.04 0.04; vertex -0.04 -0.04; vertex 0.04 0.04; "
                           "vertex 0.04 -0.04; }; batch TRIANGLE_STRIP { indices 0 1 2 3; };")),
    object(dot.get(), technique.get())
  { }

  // The pixel centre (x, y) in clip space.
  static GL::Matrix at_pixel(int x, int y) {
    // A pixel is 2 / 20 = 0.1 wide in clip space, so pixel (3, 7) gives (0.35 - 1, 0.75 - 1) =
    // (-0.65, -0.25).
    return GL::Matrix::translation({(static_cast<float>(x) + 0.5f) / 10 - 1, (static_cast<float>(y) + 0.5f) / 10 - 1, 0});
  }

  // The lit pixels as y * 20 + x.
  std::set<int> draw(const GL::Renderable &thing, GL::Tag tag = {}) {
    // Each draw uses a fresh target cleared to black, and a pixel counts as lit when its first
    // channel is nonzero.
    QelTest::Target target(20, 20);
    GL::Renderer renderer;
    renderer.begin();
    renderer.set_framebuffer(&target.framebuffer);
    const GL::ClearValue black(GL::Color(0, 0, 0, 1));
    renderer.clear(&black);
    thing.render(renderer, tag);
    renderer.end();
    std::set<int> lit;
    const auto pixels = target.read_color();
    // 400 = 20 x 20 pixels.
    for (int i = 0; i < 400; ++i)
      if (pixels[static_cast<std::size_t>(i)][0])
        lit.insert(i);
    return lit;
  }

  std::unique_ptr<GL::Program> program;
  std::unique_ptr<GL::Technique> technique;
  std::unique_ptr<GL::Mesh> dot;
  GL::Object object;
};

TEST_F(InstanceArrayTest, AHundredInstancesShowAtTheirHundredPlaces) {
  Array array(object);
  std::set<int> want;
  for (int i = 0; i < 100; ++i) {
    // Rows alternate by parity so that no two instances land on one pixel: i = 13 gives x 6, y 3,
    // pixel 66.
    const int x = 2 * (i % 10), y = 2 * (i / 10) + (i % 2);
    array.append().set_matrix(at_pixel(x, y));
    want.insert(y * 20 + x);
  }
  EXPECT_EQ(draw(array), want);
}

TEST_F(InstanceArrayTest, InstancesAddedAfterADrawGetARoomierBuffer) {
  Array array(object);
  array.append().set_matrix(at_pixel(0, 0));
  EXPECT_EQ(draw(array), (std::set<int>{0}));
  std::set<int> want{0};
  // Nineteen more instances are added after a draw, and all twenty must show.
  for (int x = 1; x < 20; ++x) {
    array.append().set_matrix(at_pixel(x, 5));
    want.insert(5 * 20 + x);
  }
  EXPECT_EQ(draw(array), want);
}

TEST_F(InstanceArrayTest, AnInstanceShowsOnlyOncePlaced) {
  Array array(object);
  Array::Loader loader(array);
  // The first instance keeps the identity, so its dot spans -0.04..0.04 around the origin. That
  // lies between the pixel centres at ±0.05 and lights nothing, while the second instance lands on
  // pixel 0.
  QelTest::load_text(loader, "instance { };\ninstance { transform { position -0.95 -0.95 0; }; };\n");
  ASSERT_EQ(array.size(), 2u);
  EXPECT_EQ(draw(array), (std::set<int>{0}));
  array.append().set_matrix(at_pixel(4, 4));
  // Appended without a matrix, it lights no pixel until it is placed: (4, 4) is pixel 84 and (6,
  // 6) becomes 126.
  Array::Instance &later = array.append();
  EXPECT_EQ(draw(array), (std::set<int>{0, 84}));
  later.set_matrix(at_pixel(6, 6));
  EXPECT_EQ(draw(array), (std::set<int>{0, 84, 126}));
}

TEST_F(InstanceArrayTest, AnEmptyArrayDrawsNothingAndNeedsNoTechnique) {
  Array array(object);
  // With no instances the draw needs no technique, but one instance makes it throw "no technique".
  object.set_technique(0, nullptr);
  EXPECT_EQ(draw(array), std::set<int>{});
  array.append();
  expect_exception<std::logic_error>([&] { draw(array); }, "no technique");
}

TEST_F(InstanceArrayTest, ATagWithoutMethodDrawsNothing) {
  Array array(object);
  array.append().set_matrix(at_pixel(3, 3));
  // The technique has a method for the default tag only.
  EXPECT_EQ(draw(array, GL::Tag("shadow")), std::set<int>{});
}

TEST_F(InstanceArrayTest, BlocksHoldTheirPlacesInARow) {
  Array array(object);
  const std::size_t size = sizeof(Array::Instance);
  // Places per block are 4096 bytes divided by the instance size, with at least 8. The entry past
  // the last place starts another block.
  const std::size_t block_size = std::max<std::size_t>(8, 4096 / size);
  std::vector<const char *> addresses;
  for (std::size_t i = 0; i <= block_size; ++i)
    addresses.push_back(reinterpret_cast<const char *>(&array.append()));
  for (std::size_t i = 1; i < block_size; ++i)
    EXPECT_EQ(addresses[i], addresses[0] + i * size) << i;
  // find_index maps any address inside an instance, even halfway through it, to that instance's
  // index. An address outside every block gives out_of_range.
  EXPECT_EQ(array.find_index(addresses[block_size - 1]), block_size - 1);
  EXPECT_EQ(array.find_index(addresses[block_size]), block_size);
  EXPECT_EQ(array.find_index(addresses[block_size] + size / 2), block_size);
  int elsewhere = 0;
  expect_exception<std::out_of_range>([&] { array.find_index(&elsewhere); }, "InstanceArrayBase::find_index");
}

TEST_F(InstanceArrayTest, AReleasedPlaceGoesToTheTailOfTheFreeList) {
  Places places(object);
  // 4096 / 100 = 40 places in the first block.
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_EQ(places.allocate_index(), i);
  // The freed place 1 waits behind the unused places 3..39 of the first block, and it comes back
  // before the second block opens at 40.
  places.release_index(1);
  EXPECT_EQ(places.allocate_index(), 3u);
  for (unsigned i = 4; i < 40; ++i)
    EXPECT_EQ(places.allocate_index(), i);
  EXPECT_EQ(places.allocate_index(), 1u);
  EXPECT_EQ(places.allocate_index(), 40u);
  EXPECT_EQ(places.find_index(places.get_address(40)), 40u);
  // Releasing a place never handed out, or one already released, throws invalid_argument.
  expect_exception<std::invalid_argument>([&] { places.release_index(41); }, "InstanceArrayBase::release_index");
  places.release_index(40);
  expect_exception<std::invalid_argument>([&] { places.release_index(40); }, "InstanceArrayBase::release_index");
}

// The element of the released instance takes the last element's matrix, and the next
// instance the element past the live ones.
TEST_F(InstanceArrayTest, AReleasedElementTakesTheLastOne) {
  Places places(object);
  // Three instances light pixels 0, 1 and 2. After index 0 is released only 1 and 2 show, and a
  // new instance at 7 joins them.
  for (int x = 0; x < 3; ++x)
    places.update_instance_matrix(places.allocate_index(), at_pixel(x, 0));
  places.release_index(0);
  EXPECT_EQ(draw(places), (std::set<int>{1, 2}));
  places.update_instance_matrix(places.allocate_index(), at_pixel(7, 0));
  EXPECT_EQ(draw(places), (std::set<int>{1, 2, 7}));
}

TEST_F(InstanceArrayTest, TheSixtyFiveThousandFiveHundredThirtySeventhInstanceIsRefused) {
  Places places(object);
  // Indices 0..65535 all fit. The next allocation throws length_error, and freeing 65535 makes it
  // the next index handed out.
  for (std::size_t i = 0; i < 65536; ++i)
    places.allocate_index();
  expect_exception<std::length_error>([&] { places.allocate_index(); }, "InstanceArrayBase::allocate_index");
  places.release_index(65535);
  EXPECT_EQ(places.allocate_index(), 65535u);
}

TEST_F(InstanceArrayTest, AnObjectItCannotDrawIsRefused) {
  auto elsewhere = QelTest::program_from(elsewhere_module);
  auto plain = QelTest::placed_program(1, 1, 1);

  GL::Technique disagreeing;
  disagreeing.add_method(GL::Tag()).set_shader_program(program.get());
  // The two methods' programs place the instance attribute differently, and the constructor
  // refuses that with invalid_argument, as it does a method with no program.
  disagreeing.add_method(GL::Tag("shadow")).set_shader_program(elsewhere.get());
  GL::Technique without_program;
  without_program.add_method(GL::Tag());
  GL::Technique without_attribute;
  without_attribute.add_method(GL::Tag()).set_shader_program(plain.get());

  for (const GL::Technique *t : {&disagreeing, &without_program}) {
    GL::Object o(dot.get(), t);
    expect_exception<std::invalid_argument>([&] { Array a(o); }, "InstanceArray::InstanceArray");
  }
  GL::Object no_attribute(dot.get(), &without_attribute);
  // A program without the instance attribute fails in make_indexed_attribute with out_of_range,
  // while no mesh or an empty object gives invalid_argument.
  expect_exception<std::out_of_range>([&] { Array a(no_attribute); }, "make_indexed_attribute");
  GL::Object no_mesh(nullptr, technique.get());
  expect_exception<std::invalid_argument>([&] { Array a(no_mesh); }, "InstanceArray::InstanceArray");
  GL::Object empty;
  expect_exception<std::invalid_argument>([&] { Array a(empty); }, "InstanceArray::InstanceArray");
}

// Traced in a run of its own.
class InstanceArrayTraced: public InstanceArrayTest {
protected:
  void SetUp() override {
    // Skipped in the normal run, because InstanceArrayCalls reruns this test under the trace.
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in InstanceArrayCalls under apitrace";
    InstanceArrayTest::SetUp();
  }
};

TEST_F(InstanceArrayTraced, AHundred) {
  Array array(object);
  for (int i = 0; i < 100; ++i)
    array.append().set_matrix(at_pixel(i % 20, i / 20));
  // The marks bracket the draw so that only its GL calls are counted.
  QelTest::mark_trace("draw");
  draw(array);
  QelTest::mark_trace("done");
}

TEST(InstanceArrayCalls, AHundredInstancesAreOneDrawCall) {
  const auto calls =
      QelTest::calls_after(QelTest::trace_tests("InstanceArrayTraced.AHundred", QelTest::gl_paths[0]), "draw");
  // A hundred instances must make one instanced draw call and no plain one.
  EXPECT_EQ(QelTest::count_calls(calls, "glDrawElementsInstanced("), 1);
  EXPECT_EQ(QelTest::count_calls(calls, "glDrawElements("), 0);
}

}  // namespace

}  // namespace instance_array_test
}  // namespace
