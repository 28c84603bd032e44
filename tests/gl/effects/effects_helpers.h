#ifndef QEL_TESTS_GL_EFFECTS_EFFECTS_HELPERS_H
#define QEL_TESTS_GL_EFFECTS_EFFECTS_HELPERS_H

#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"

namespace QelTest {

// Global resources for the test's life, holding the built-in library and a magenta
// placeholder texture in place of the grey one, so that a pass reading the placeholder
// instead of its input shows.
class EffectsTest: public GLTest {
protected:
  EffectsTest();

  Qel::GL::Resources resources{true};
};

}  // namespace QelTest

#endif
