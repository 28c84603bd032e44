#ifndef QEL_CORE_TYPE_REGISTRY_H
#define QEL_CORE_TYPE_REGISTRY_H

#include <map>
#include <memory>
#include <string>

#include "core/except.h"
#include "core/maputils.h"

namespace Qel {

// Maps keywords to classes, so that a name read from a data file can create (or otherwise
// act on) an object of the class registered under it. What happens for a class T is
// CreateType's business:
//
//   struct CreateType {
//     template <typename T> static void create_type(const std::string &keyword, CreateArg arg);
//   };
//
// CreateArg is passed along unchanged, typically a reference to the loader asking.
template <typename CreateType, typename CreateArg>
class TypeRegistry {
public:
  class TypeBase {
  public:
    explicit TypeBase(const std::string &keyword) : keyword(keyword) {}
    virtual ~TypeBase() = default;
    virtual void invoke(CreateArg arg) const = 0;

    // The key it was registered under.
    const std::string keyword;
  };

  template <typename T>
  class RegisteredType : public TypeBase {
  public:
    using TypeBase::TypeBase;
    void invoke(CreateArg arg) const override { CreateType::template create_type<T>(this->keyword, arg); }
  };

  TypeRegistry() = default;
  TypeRegistry(const TypeRegistry &) = delete;
  TypeRegistry &operator=(const TypeRegistry &) = delete;

  // A keyword registered before is a key_error; the class registered first stays.
  template <typename T>
  void register_type(const std::string &keyword) {
    if (types.count(keyword))
      throw key_error(keyword);
    types.emplace(keyword, std::make_unique<RegisteredType<T>>(keyword));
  }

  // An unknown keyword is a key_error.
  void invoke(const std::string &keyword, CreateArg arg) const { get_item(types, keyword)->invoke(arg); }

  // Runs every registered class, in keyword order.
  void invoke_all(CreateArg arg) const {
    for (const auto &entry : types)
      entry.second->invoke(arg);
  }

private:
  std::map<std::string, std::unique_ptr<TypeBase>> types;
};

}  // namespace Qel

#endif
