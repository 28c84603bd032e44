/*
 * Runs a conversion and turns its result, or the exception it threw, into one comparable string
 * that names the exception class.
 */
#include "tests/strings/edge_cases_helpers.h"

#include "strings/format.h"

std::string outcome(const std::function<std::string()> &run) {
  try {
    return run();
  } catch (const Qel::format_mismatch &e) {
    return std::string("format_mismatch: ") + e.what();
  } catch (const Qel::lexical_error &e) {
    return std::string("lexical_error: ") + e.what();
  } catch (const Qel::format_error &e) {
    return std::string("format_error: ") + e.what();
  } catch (const std::logic_error &) {
    return "logic_error";
  }
}
