#ifndef QEL_TESTS_GL_SUPPORT_PROFILE_OPTIONS_H
#define QEL_TESTS_GL_SUPPORT_PROFILE_OPTIONS_H

// The context options of a test program's "core" or "compat" argument.

#include <optional>
#include <string>
#include "graphics/gl_context.h"

namespace QelTest {

// Empty for any other argument.
inline std::optional<Qel::Graphics::GLOptions> profile_options(const std::string &profile) {
  if (profile != "core" && profile != "compat")
    return std::nullopt;
  Qel::Graphics::GLOptions options;
  // A context made without a version request is the driver's compatibility profile.
  options.core_profile = profile == "core";
  if (!options.core_profile)
    options.gl_version = Qel::Graphics::GLVersion::DEFAULT;
  return options;
}

}  // namespace QelTest

#endif
