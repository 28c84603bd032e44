// Post-processor templates: the size divisor and its loading, in the base loader and in
// the loader of a kind derived from it.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "datafile/except.h"
#include "datafile/loader_actions.h"
#include "gl/render/post_processor.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

namespace {
namespace post_processor_test {

namespace GL = Qel::GL;
namespace DataFile = Qel::DataFile;

namespace {

// A kind that works at a reduced size, as bloom does; no GL needed.
struct SizedKind: GL::PostProcessor {
  class Template;

  // Keeps the reduced size and gain that the template computed; the renderer and both textures are
  // ignored.
  SizedKind(unsigned w, unsigned h, float g): width(w), height(h), gain(g) { }
  void render(GL::Renderer &, const GL::Texture &, const GL::Texture &) override { }

  // Already divided by the template, so the tests read back the reduced size from here.
  unsigned width;
  unsigned height;
  float gain;
};

class SizedKind::Template: public GL::PostProcessor::Template {
public:
  class Loader;

  // Unsigned integer division drops any remainder in each dimension, and the gain is passed on;
  // the caller owns the returned object, which the tests keep in a unique_ptr.
  GL::PostProcessor *create(unsigned w, unsigned h) const override {
    return new SizedKind(w / get_size_divisor(), h / get_size_divisor(), gain);
  }

  // Defaults to 1, so text with no gain keyword still makes a kind with unit gain.
  float gain = 1;
};

// Deriving from the base template loader keeps its size_divisor keyword available next to the gain
// keyword that this constructor adds.
class SizedKind::Template::Loader: public DataFile::DerivedObjectLoader<SizedKind::Template, GL::PostProcessor::Template::Loader> {
public:
  explicit Loader(SizedKind::Template &t): DerivedObjectLoader(t) {
    add_keyword("gain", new DataFile::LoadValue1<SizedKind::Template, float>(&SizedKind::Template::gain));
  }
};

TEST(PostProcessorTemplate, TheSizeDivisorIsOneUntilSet) {
  SizedKind::Template tmpl;
  EXPECT_EQ(tmpl.get_size_divisor(), 1u);
  tmpl.set_size_divisor(4);
  EXPECT_EQ(tmpl.get_size_divisor(), 4u);
  // A zero divisor would make create divide by zero, so the setter must throw invalid_argument
  // naming size_divisor, and the earlier 4 must survive the refused call.
  QelTest::expect_exception<std::invalid_argument>([&] { tmpl.set_size_divisor(0); }, "size_divisor");
  EXPECT_EQ(tmpl.get_size_divisor(), 4u);
}

TEST(PostProcessorTemplate, TheBaseLoaderReadsTheSizeDivisor) {
  SizedKind::Template tmpl;
  // The base loader is used directly on a derived template, which shows that size_divisor belongs
  // to the base keyword set.
  GL::PostProcessor::Template::Loader loader(tmpl);
  QelTest::load_text(loader, "size_divisor 3;\n");
  EXPECT_EQ(tmpl.get_size_divisor(), 3u);
}

TEST(PostProcessorTemplate, EveryKindAcceptsTheSizeDivisorBesideItsOwnKeywords) {
  SizedKind::Template tmpl;
  SizedKind::Template::Loader loader(tmpl);
  QelTest::load_text(loader, "gain 2.5;\nsize_divisor 2;\n");
  EXPECT_EQ(tmpl.gain, 2.5f);
  EXPECT_EQ(tmpl.get_size_divisor(), 2u);
}

struct ReducedSizeCase {
  unsigned divisor, width, height, want_width, want_height;
};
// Integer division, the remainder dropped: 1000 / 3 = 333 rest 1.
const ReducedSizeCase reduced_size_cases[] = {
  {1, 1920, 1080, 1920, 1080},
  {2, 1920, 1080, 960, 540},
  {3, 1000, 600, 333, 200},
};

TEST(PostProcessorTemplate, ASizedKindIsMadeAtTheSizeDividedByTheDivisor) {
  // Each case loads its divisor through the derived loader and casts the product back to
  // SizedKind; the reference dynamic_cast throws bad_cast if create made another kind.
  for (const ReducedSizeCase &c: reduced_size_cases) {
    SCOPED_TRACE(c.divisor);
    SizedKind::Template tmpl;
    SizedKind::Template::Loader loader(tmpl);
    QelTest::load_text(loader, "size_divisor " + std::to_string(c.divisor) + ";\n");
    std::unique_ptr<GL::PostProcessor> made(tmpl.create(c.width, c.height));
    const auto &sized = dynamic_cast<const SizedKind &>(*made);
    EXPECT_EQ(sized.width, c.want_width);
    EXPECT_EQ(sized.height, c.want_height);
  }
}

// Creating twice must not change the template, so the second product of 100 by 100 with divisor 2
// is still 50 wide.
TEST(PostProcessorTemplate, TheTemplateStaysAsItWasAfterCreating) {
  SizedKind::Template tmpl;
  tmpl.set_size_divisor(2);
  std::unique_ptr<GL::PostProcessor> first(tmpl.create(100, 100));
  std::unique_ptr<GL::PostProcessor> second(tmpl.create(100, 100));
  EXPECT_EQ(dynamic_cast<const SizedKind &>(*second).width, 50u);
  EXPECT_EQ(tmpl.get_size_divisor(), 2u);
}

struct RefusedCase {
  const char *text;
  const char *message;
};
const RefusedCase refused_cases[] = {
  {"gain 2;\nsize_divisor 0;\n", "blur.seq:2: std::invalid_argument (size_divisor)"},
  {"size_divisor 1.5;\n", "blur.seq:1: Qel::DataFile::invalid_signature (size_divisor f)"},
};

TEST(PostProcessorTemplate, ADivisorOfZeroOrNotAnIntegerIsRefusedWithFileAndLine) {
  for (const RefusedCase &c: refused_cases) {
    SCOPED_TRACE(c.text);
    SizedKind::Template tmpl;
    SizedKind::Template::Loader loader(tmpl);
    QelTest::expect_exception<DataFile::data_error>([&] { QelTest::load_text(loader, c.text, "blur.seq"); },
                                                    c.message);
    // Neither refusal leaves a divisor behind, so the template keeps its default of 1.
    EXPECT_EQ(tmpl.get_size_divisor(), 1u);
  }
}

}  // namespace

}  // namespace post_processor_test
}  // namespace
