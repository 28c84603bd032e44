/*
 * Drives the resolver passes for one stage as a worklist of ResolveBits. Each pass runs on a fresh
 * resolver, and a pass that changes the tree sets the bits of the passes that read its results.
 * The loop ends when no bit is left, and the run counter bounds it.
 */
#include "gl/glsl/resolve.h"

#include "gl/glsl/block_hierarchy_resolver.h"
#include "gl/glsl/except.h"
#include "gl/glsl/expression_resolver.h"
#include "gl/glsl/function_resolver.h"
#include "gl/glsl/type_resolver.h"
#include "gl/glsl/variable_resolver.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

class ResolveStep {
public:
  ResolveStep(Stage &stage, std::uint32_t bits) : stage(stage), bits(bits) {}

  void run() {
    // After a change the continue restarts at the blocks pass, so earlier passes in this order
    // settle before later ones. For example, RESOLVE_ALL with a changing type pass runs blocks,
    // types, then blocks again before variables.
    while (bits) {
      if (take(RESOLVE_BLOCKS))
        run_pass<BlockHierarchyResolver>();
      if (take(RESOLVE_TYPES) && run_pass<TypeResolver>()) {
        bits |= RESOLVE_BLOCKS | RESOLVE_VARIABLES | RESOLVE_EXPRESSIONS;
        continue;
      }
      if (take(RESOLVE_VARIABLES) && run_variable_pass()) {
        bits |= RESOLVE_EXPRESSIONS;
        continue;
      }
      if (take(RESOLVE_FUNCTIONS) && run_pass<FunctionResolver>()) {
        bits |= RESOLVE_EXPRESSIONS;
        continue;
      }
      if (take(RESOLVE_EXPRESSIONS) && run_expression_pass())
        bits |= RESOLVE_VARIABLES | RESOLVE_FUNCTIONS;
    }
  }

private:
  // Clears the bit whether or not it was set, so a pass runs once per request.
  bool take(ResolveBits bit) {
    bool present = bits & bit;
    bits &= ~static_cast<std::uint32_t>(bit);
    return present;
  }

  template <typename Pass>
  bool run_pass() {
    count_run();
    return Pass().apply(stage);
  }

  bool run_variable_pass() {
    count_run();
    VariableResolver resolver;
    bool changed = resolver.apply(stage);
    // A tree rewrite is remembered until the next expression pass, which then asks for relinking
    // only if it typed something.
    relink_after_typing = relink_after_typing || resolver.rewrote_tree();
    // The function pass selects overloads by the types of the arguments.
    if (resolver.retyped())
      bits |= RESOLVE_FUNCTIONS | RESOLVE_EXPRESSIONS;
    return changed;
  }

  // New expression types alone need no other pass unless the other passes read them or
  // typed the nodes that the variable pass put in.
  bool run_expression_pass() {
    count_run();
    ExpressionResolver resolver;
    bool changed = resolver.apply(stage);
    // Only relinking reruns the variable and function passes; the flag is reset so that one
    // rewrite is answered once.
    bool relink = resolver.changed_links_input() || (changed && relink_after_typing);
    relink_after_typing = false;
    return relink;
  }

  void count_run() {
    // Counts every pass run across the whole step, not per pass.
    if (++runs > max_resolve_runs)
      throw internal_error(
          format("resolve step did not converge in stage %s", Stage::get_stage_name(stage.type)));
  }

  Stage &stage;
  std::uint32_t bits;
  unsigned runs = 0;
  bool relink_after_typing = false;
};

}  // namespace

void resolve(Stage &stage, std::uint32_t bits) {
  ResolveStep(stage, bits).run();
}

}  // namespace Qel::GL::SL
