#ifndef QEL_CORE_GETOPT_H
#define QEL_CORE_GETOPT_H

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/noncopyable.h"
#include "strings/lexical.h"

namespace Qel {

// Parses a command line into typed variables. The program declares its options and
// positional arguments, then calls process once. Every problem, and the request for
// help ("--help", built in), leaves process as a usage_error whose help text is the
// usage line or the full help.
//
// Syntax: "-abc" is a group of short options, where an option that takes a value
// takes the rest of the word ("-p60"), or the next word when it is the last letter
// and its value is required ("-p 60"); "--name=value" or, for a required value,
// "--name value"; "--" makes every following word positional. An optional value is
// only taken in the attached forms.
class GetOpt : private NonCopyable {
public:
  enum ArgType {
    NO_ARG,        // an option without a value (not for positional arguments)
    OPTIONAL_ARG,  // a value only when attached; a positional argument that may be missing
    REQUIRED_ARG,  // an option whose value must follow; a positional argument that must be present
  };

  // Receives the values of one option or argument.
  class Store {
  public:
    virtual ~Store();
    virtual Store *clone() const = 0;
    // True for a store that collects every value it is given.
    virtual bool is_list() const = 0;
    // The option was given without a value.
    virtual void store() = 0;
    virtual void store(const std::string &value) = 0;
  };

  // Stores into one variable: a string takes the text as it is, other types convert it
  // with lexical_cast (bool takes "1", "true", "yes", "on", "0", "false", "no", "off").
  // Without a value a bool becomes true and other types stay as they are.
  template <typename T>
  class SimpleStore : public Store {
  public:
    explicit SimpleStore(T &target) : target_(&target) {}

    SimpleStore *clone() const override { return new SimpleStore(*this); }
    bool is_list() const override { return false; }
    void store() override {
      if constexpr (std::is_same_v<T, bool>)
        *target_ = true;
    }
    void store(const std::string &value) override {
      if constexpr (std::is_same_v<T, std::string>)
        *target_ = value;
      else
        *target_ = lexical_cast<T>(value);
    }

  private:
    T *target_;
  };

  class Option {
  public:
    virtual ~Option();
    virtual Option &set_help(const std::string &help) = 0;
    // The metavariable names the value in the usage line and the help ("ARG" by default).
    virtual Option &set_help(const std::string &help, const std::string &metavar) = 0;
    // The counter follows the number of times the option was given.
    virtual Option &bind_seen_count(unsigned &counter) = 0;
    virtual unsigned get_seen_count() const = 0;
  };

  class Argument {
  public:
    virtual ~Argument();
    virtual Argument &set_help(const std::string &help) = 0;
  };

  GetOpt();
  ~GetOpt() override;

  // Declares an option (short name 0 for none) with a copy of the store. An earlier
  // option with the same short or long name is replaced. Throws std::invalid_argument
  // "GetOpt::add_option" for an empty long name, or a list store whose value is not
  // required.
  Option &add_option(char short_name, const std::string &long_name, const Store &store, ArgType arg_type);
  template <typename T>
    requires(!std::is_base_of_v<Store, T>)
  Option &add_option(char short_name, const std::string &long_name, T &target, ArgType arg_type) {
    return add_option(short_name, long_name, SimpleStore<T>(target), arg_type);
  }

  // Declares the next positional argument. After an optional argument only optional
  // single ones may follow, after a list argument only required single ones; anything
  // else, and NO_ARG, throws std::invalid_argument "GetOpt::add_argument".
  Argument &add_argument(const std::string &name, const Store &store, ArgType arg_type);
  template <typename T>
    requires(!std::is_base_of_v<Store, T>)
  Argument &add_argument(const std::string &name, T &target, ArgType arg_type) {
    return add_argument(name, SimpleStore<T>(target), arg_type);
  }

  // Parses argv[1] to argv[argc - 1]; argv[0] is the command name of the texts.
  // Variables stored before a problem keep their new values.
  void process(unsigned argc, const char *const *argv);

  // "cmd [--help] [-f|--fullscreen[=SIZE]] <FILE>", or "cmd [options] <FILE>" when compact.
  std::string generate_usage(const std::string &command, bool compact = false) const;
  // The "Options:" table and, when there are any, the "Arguments:" table.
  std::string generate_help() const;

private:
  class OptionImpl;
  class ArgumentImpl;

  OptionImpl &find_long(const std::string &name);
  OptionImpl &find_short(char letter);
  unsigned process_long(unsigned argc, const char *const *argv, unsigned index);
  unsigned process_short(unsigned argc, const char *const *argv, unsigned index);
  void process_arguments();

  bool help_;
  std::vector<std::unique_ptr<OptionImpl>> options_;
  std::vector<std::unique_ptr<ArgumentImpl>> arguments_;
  std::vector<std::string> args_;
};

}  // namespace Qel

#endif
