#ifndef QEL_DATAFILE_LOADER_ACTIONS_H
#define QEL_DATAFILE_LOADER_ACTIONS_H

#include "datafile/argument_store.h"
#include "datafile/loader.h"
#include "datafile/statement.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Qel::DataFile {

// Ready-made keyword actions: a call of a loader's member function with the statement's
// arguments, or the storing of arguments into members of the loaded object. The letter of
// a declared argument type:
//
//   integer types                       'i'
//   float, double                       'f'
//   bool                                'b'
//   std::string                         's'
//   pointer to a class                  's'  a collection item, by name
//   std::vector<E>                      E's letter and '*', every argument in order
//   Symbol, enumerations, anything else 'e'  read by name through lexical_cast
//
// Each action casts the loader it is given to the class it was made for (dynamic_cast:
// std::bad_cast for a loader of another class) and reads its arguments from a Statement or,
// in direct loading, from an ArgumentStore, with the same conversions.

namespace action_detail {

template <typename T>
struct is_vector : std::false_type {};
template <typename E, typename A>
struct is_vector<std::vector<E, A>> : std::true_type {};

template <typename T>
inline constexpr bool is_item_pointer = std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>>;

template <typename A>
void append_letters(std::string &signature) {
  using T = std::remove_cvref_t<A>;
  if constexpr (is_vector<T>::value) {
    static_assert(!is_vector<typename T::value_type>::value, "vectors of vectors have no signature");
    append_letters<typename T::value_type>(signature);
    signature += '*';
  } else if constexpr (std::is_same_v<T, bool>)
    signature += 'b';
  else if constexpr (std::is_integral_v<T>)
    signature += 'i';
  else if constexpr (std::is_floating_point_v<T>)
    signature += 'f';
  else if constexpr (std::is_same_v<T, std::string> || is_item_pointer<T>)
    signature += 's';
  else
    signature += 'e';
}

// The arguments of a parsed statement.
struct StatementArgs {
  const Statement &statement;
  std::size_t size() const { return statement.args.size(); }
  template <typename T>
  T get(std::size_t i) const {
    return statement.args.at(i).template get<T>();
  }
  Symbol symbol(std::size_t i) const { return statement.args.at(i).value.template value<Symbol>(); }
};

// The arguments of a directly loaded statement; the loader matched their letters already.
struct StoreArgs {
  const ArgumentStore &store;
  std::size_t size() const { return store.get_definition().signature.size(); }
  template <typename T>
  T get(std::size_t i) const {
    return store.get<T>(i);
  }
  Symbol symbol(std::size_t i) const { return Symbol{store.string_slot(i)}; }
};

// The address of a collection item, whether the collection hands out a pointer or a
// reference.
template <typename U, typename Coll>
U *item_address(Coll &collection, const std::string &name) {
  decltype(auto) item = collection.template get<U>(name);
  if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(item)>>)
    return item;
  else
    return &item;
}

// Argument `index` as a T; a vector takes that argument and all after it. `loader`
// provides the collection for item pointers.
template <typename T, typename L, typename Args>
T read(L &loader, const Args &args, std::size_t index) {
  if constexpr (is_vector<T>::value) {
    T values;
    const std::size_t size = args.size();
    values.reserve(size > index ? size - index : 0);
    for (std::size_t i = index; i < size; ++i)
      values.push_back(read<typename T::value_type>(loader, args, i));
    return values;
  } else if constexpr (is_item_pointer<T>) {
    using U = std::remove_cv_t<std::remove_pointer_t<T>>;
    return item_address<U>(loader.get_collection(), args.template get<std::string>(index));
  } else if constexpr (std::is_same_v<T, Symbol>)
    return args.symbol(index);
  else
    return args.template get<T>(index);
}

template <typename L, typename F, typename Args, typename... A, std::size_t... I>
void call(L &loader, F func, const Args &args, std::index_sequence<I...>) {
  (loader.*func)(read<std::remove_cvref_t<A>>(loader, args, I)...);
}

template <typename L, typename F, typename B, typename Args, typename... A, std::size_t... I>
void call_bound(L &loader, F func, const B &bound, const Args &args, std::index_sequence<I...>) {
  (loader.*func)(bound, read<std::remove_cvref_t<A>>(loader, args, I)...);
}

}  // namespace action_detail

// The signature followed by the letters of A...
template <typename... A>
std::string append_signature(std::string signature) {
  (action_detail::append_letters<A>(signature), ...);
  return signature;
}

// The two execute forms and the signature of an action: the loader is cast to L, then
// Self::run gets the arguments from the statement or the store; A are the declared types.
template <typename Self, typename L, typename... A>
class TypedLoaderAction : public LoaderAction {
public:
  void execute(Loader &loader, const Statement &statement) const override {
    self().run(dynamic_cast<L &>(loader), action_detail::StatementArgs{statement});
  }
  void execute(Loader &loader, const ArgumentStore &arguments) const override {
    self().run(dynamic_cast<L &>(loader), action_detail::StoreArgs{arguments});
  }
  std::string get_signature() const override { return append_signature<A...>(""); }

private:
  const Self &self() const { return static_cast<const Self &>(*this); }
};

// Calls a member function of loader class L with the statement's arguments.
template <typename L, typename... A>
class LoaderFuncN : public TypedLoaderAction<LoaderFuncN<L, A...>, L, A...> {
public:
  using Func = void (L::*)(A...);
  explicit LoaderFuncN(Func func) : func(func) {}

private:
  friend TypedLoaderAction<LoaderFuncN<L, A...>, L, A...>;
  template <typename Args>
  void run(L &loader, const Args &args) const {
    action_detail::call<L, Func, Args, A...>(loader, func, args, std::index_sequence_for<A...>());
  }

  Func func;
};

template <typename L>
class LoaderFunc0 : public LoaderFuncN<L> {
public:
  using LoaderFuncN<L>::LoaderFuncN;
};

template <typename L, typename A>
class LoaderFunc1 : public LoaderFuncN<L, A> {
public:
  using LoaderFuncN<L, A>::LoaderFuncN;
};

// Calls a member function of L with a value bound at construction first, then the
// statement's arguments; the bound value is not part of the signature. For a family of
// keywords that share one function, told apart by the bound value.
template <typename L, typename B, typename... A>
class LoaderFuncNBound1 : public TypedLoaderAction<LoaderFuncNBound1<L, B, A...>, L, A...> {
public:
  using Func = void (L::*)(B, A...);
  LoaderFuncNBound1(Func func, const std::remove_cvref_t<B> &bound) : func(func), bound(bound) {}

private:
  friend TypedLoaderAction<LoaderFuncNBound1<L, B, A...>, L, A...>;
  template <typename Args>
  void run(L &loader, const Args &args) const {
    action_detail::call_bound<L, Func, std::remove_cvref_t<B>, Args, A...>(loader, func, bound, args,
                                                                           std::index_sequence_for<A...>());
  }

  Func func;
  std::remove_cvref_t<B> bound;
};

// Stores argument 0 into a member of the object that T's loader (T::Loader) loads.
template <typename T, typename V>
class LoadValue1 : public TypedLoaderAction<LoadValue1<T, V>, typename T::Loader, V> {
public:
  using Member = V T::*;
  explicit LoadValue1(Member member) : member(member) {}

private:
  friend TypedLoaderAction<LoadValue1<T, V>, typename T::Loader, V>;
  template <typename Args>
  void run(typename T::Loader &loader, const Args &args) const {
    loader.get_object().*member = action_detail::read<V>(loader, args, 0);
  }

  Member member;
};

// Stores arguments 0 and 1 into two members of the loaded object.
template <typename T, typename V1, typename V2>
class LoadValue2 : public TypedLoaderAction<LoadValue2<T, V1, V2>, typename T::Loader, V1, V2> {
public:
  using Member1 = V1 T::*;
  using Member2 = V2 T::*;
  LoadValue2(Member1 member1, Member2 member2) : member1(member1), member2(member2) {}

private:
  friend TypedLoaderAction<LoadValue2<T, V1, V2>, typename T::Loader, V1, V2>;
  template <typename Args>
  void run(typename T::Loader &loader, const Args &args) const {
    // Both read before either is stored, so a bad second argument changes nothing.
    V1 first = action_detail::read<V1>(loader, args, 0);
    V2 second = action_detail::read<V2>(loader, args, 1);
    T &object = loader.get_object();
    object.*member1 = std::move(first);
    object.*member2 = std::move(second);
  }

  Member1 member1;
  Member2 member2;
};

}  // namespace Qel::DataFile

#endif
