#ifndef QEL_TESTS_STRINGS_EDGE_CASES_HELPERS_H
#define QEL_TESTS_STRINGS_EDGE_CASES_HELPERS_H

#include <functional>
#include <string>

// The text a conversion produced, or "<exception class>: <message>" when it threw.
std::string outcome(const std::function<std::string()> &run);

struct OutcomeCase {
  const char *label;
  std::function<std::string()> run;
  const char *want;
};

#endif
