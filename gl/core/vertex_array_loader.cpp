/*
 * Binds each vertex builder operation to a data-file keyword. operation wraps a builder member
 * function in a BuilderCall action. init_actions registers one such action for every argument
 * count an operation takes, all under that operation's keyword. When an action runs, its arguments
 * are read by type and position and passed to the builder part of the loader, so stated values
 * accumulate in the builder and each vertex statement appends to the array.
 */
#include "gl/core/vertex_array_loader.h"

#include <cstddef>
#include <utility>
#include "datafile/loader_actions.h"

namespace Qel::GL {

namespace {

// Calls a builder operation on the loader's builder part; the loader's own member
// pointer type would stand for a base's function only through a conversion that the
// sanitizer's type check does not follow.
template <typename... A>
class BuilderCall: public DataFile::TypedLoaderAction<BuilderCall<A...>, VertexArray::Loader, A...> {
public:
  using Func = void (VertexBuilder::*)(A...);
  explicit BuilderCall(Func func): func(func) { }

  template <typename Args>
  void run(VertexBuilder &builder, const Args &args) const {
    // index_sequence_for numbers the arguments from 0 to n-1, so call can fetch each one.
    call(builder, args, std::index_sequence_for<A...>());
  }

private:
  template <typename Args, std::size_t... I>
  void call(VertexBuilder &builder, const Args &args, std::index_sequence<I...>) const {
    (builder.*func)(args.template get<A>(I)...);
  }

  Func func;
};

template <typename... A>
DataFile::LoaderAction *operation(void (VertexBuilder::*func)(A...)) {
  // The explicit template arguments choose which overload the member pointer names, for overloaded
  // operations such as vertex.
  return new BuilderCall<A...>(func);
}

}  // namespace

VertexArray::Loader::Loader(VertexArray &array):
  VertexArrayBuilder(array)
{
  set_actions(shared_actions<Loader>());
}

void VertexArray::Loader::init_actions() {
  using F = float;
  add_keyword("vertex", operation<F, F>(&VertexBuilder::vertex));
  add_keyword("vertex", operation<F, F, F>(&VertexBuilder::vertex));
  add_keyword("vertex", operation<F, F, F, F>(&VertexBuilder::vertex));
  add_keyword("normal", operation<F, F, F>(&VertexBuilder::normal));
  add_keyword("tangent", operation<F, F, F>(&VertexBuilder::tangent));
  add_keyword("texcoord", operation<F>(&VertexBuilder::texcoord));
  add_keyword("texcoord", operation<F, F>(&VertexBuilder::texcoord));
  add_keyword("texcoord", operation<F, F, F>(&VertexBuilder::texcoord));
  add_keyword("texcoord", operation<F, F, F, F>(&VertexBuilder::texcoord));
  // The index comes first; an index beyond the range VertexBuilder allows makes the call throw
  // std::out_of_range.
  add_keyword("multitexcoord", operation<unsigned, F>(&VertexBuilder::multitexcoord));
  add_keyword("multitexcoord", operation<unsigned, F, F>(&VertexBuilder::multitexcoord));
  add_keyword("multitexcoord", operation<unsigned, F, F, F>(&VertexBuilder::multitexcoord));
  add_keyword("multitexcoord", operation<unsigned, F, F, F, F>(&VertexBuilder::multitexcoord));
  add_keyword("color", operation<F, F, F>(&VertexBuilder::color));
  add_keyword("color", operation<F, F, F, F>(&VertexBuilder::color));
  add_keyword("generic", operation<unsigned, F>(&VertexBuilder::generic));
  add_keyword("generic", operation<unsigned, F, F>(&VertexBuilder::generic));
  add_keyword("generic", operation<unsigned, F, F, F>(&VertexBuilder::generic));
  add_keyword("generic", operation<unsigned, F, F, F, F>(&VertexBuilder::generic));
  // Group takes integers, which the builder stores as floats.
  add_keyword("group", operation<int>(&VertexBuilder::group));
  add_keyword("group", operation<int, int>(&VertexBuilder::group));
  add_keyword("group", operation<int, int, int>(&VertexBuilder::group));
  add_keyword("group", operation<int, int, int, int>(&VertexBuilder::group));
  add_keyword("weight", operation<F>(&VertexBuilder::weight));
  add_keyword("weight", operation<F, F>(&VertexBuilder::weight));
  add_keyword("weight", operation<F, F, F>(&VertexBuilder::weight));
  add_keyword("weight", operation<F, F, F, F>(&VertexBuilder::weight));
}

}  // namespace Qel::GL
