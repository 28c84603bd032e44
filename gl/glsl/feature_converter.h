#ifndef QEL_GL_GLSL_FEATURE_CONVERTER_H
#define QEL_GL_GLSL_FEATURE_CONVERTER_H

#include <string>

#include "gl/glsl/builtin_availability.h"
#include "gl/glsl/features.h"
#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// Base of the passes that adapt a stage to the target's language version and api. Each
// check tells whether the target has a construct and, when it has, records in the stage's
// required features the lowest version and the extensions the construct needs; the GLSL
// formatter writes "#version" and "#extension" from that record. Problems become error
// diagnostics of the stage at the node that needs what the target lacks, or at the
// stage's main function; nothing is thrown.
class FeatureConverter : protected TraversingVisitor {
public:
  // A stage without a required version yet starts at 1.00 for OpenGL ES, else 1.10.
  void apply(Stage &stage, const Features &features);

protected:
  // The converter's own pass over the stage.
  virtual void visit_stage() = 0;

  // An error at the stage's main function, or its first statement of a source.
  void add_error(const std::string &message);
  void add_error(const Node &node, const std::string &message);
  bool check_version(const Version &version);
  bool check_extension(bool Features::*flag);

  bool supports_stage(Stage::Type type);
  bool supports_unified_interface_syntax();
  bool supports_unified_sampling_functions();
  bool supports_interface_blocks(const std::string &interface);
  bool supports_explicit_attrib_location();
  bool supports_interface_location();
  bool supports_centroid_sampling();
  bool supports_sample_sampling();
  bool supports_uniform_location();
  bool supports_binding();
  bool supports_interface_block_location();

  bool is_es() const { return features.target_api == OPENGL_ES; }
  // check_version of the api's version, then, on desktop, check_extension of the flag
  // when one is given.
  bool check_api(const Version &es, const Version &other, bool Features::*flag = nullptr);
  bool check_availability(const Availability &availability);

  Stage *stage = nullptr;
  Features features;
};

}  // namespace Qel::GL::SL

#endif
