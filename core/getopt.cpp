/*
 * Parses a command line into the stores the program declared. Each option or positional argument
 * owns a clone of its store and turns any std::exception from it into a usage_error naming the
 * option or argument. process sorts the words of argv: options go to process_long or
 * process_short, which report how many words they used, and every other word is collected in args_
 * until process_arguments shares them out in order of declaration. A usage_error gets the usage
 * line attached, unless --help was seen, in which case the full help text is thrown instead.
 */
#include "core/getopt.h"

#include <algorithm>
#include <stdexcept>

#include "core/except.h"

namespace Qel {

namespace {

// The value part of an option's form: "[=SIZE]", "=NUM" or nothing.
std::string metavar_form(GetOpt::ArgType type, const std::string &metavar) {
  // For "SIZE" an optional value gives "[=SIZE]", a required one "=SIZE", and NO_ARG an empty
  // string.
  if (type == GetOpt::OPTIONAL_ARG)
    return "[=" + metavar + "]";
  if (type == GetOpt::REQUIRED_ARG)
    return "=" + metavar;
  return std::string();
}

}  // namespace

// Keeps a clone of the store, so the SimpleStore that the template add_option builds on its own
// stack may go away once the option is added.
class GetOpt::OptionImpl : public GetOpt::Option {
public:
  OptionImpl(char short_name, const std::string &long_name, const Store &store, ArgType type)
      : short_name_(short_name), long_name_(long_name), type_(type), store_(store.clone()) {}

  OptionImpl &set_help(const std::string &help) override {
    help_ = help;
    return *this;
  }
  OptionImpl &set_help(const std::string &help, const std::string &metavar) override {
    help_ = help;
    metavar_ = metavar;
    return *this;
  }
  OptionImpl &bind_seen_count(unsigned &counter) override {
    counter_ = &counter;
    return *this;
  }
  unsigned get_seen_count() const override { return seen_; }

  char short_name() const { return short_name_; }
  const std::string &long_name() const { return long_name_; }
  ArgType type() const { return type_; }
  const std::string &help() const { return help_; }
  // "--fullscreen[=SIZE]", without the short name.
  std::string long_form() const { return "--" + long_name_ + metavar_form(type_, metavar_); }

  void process() {
    if (type_ == REQUIRED_ARG)
      throw usage_error("--" + long_name_ + " requires an argument");
    // Counted before storing, so an option whose value fails to convert has still been seen.
    count();
    try {
      store_->store();
    } catch (const std::exception &e) {
      throw usage_error("Invalid argument for --" + long_name_ + " (" + e.what() + ")");
    }
  }

  void process(const std::string &value) {
    if (type_ == NO_ARG)
      throw usage_error("--" + long_name_ + " takes no argument");
    count();
    try {
      store_->store(value);
    } catch (const std::exception &e) {
      throw usage_error("Invalid argument for --" + long_name_ + " (" + e.what() + ")");
    }
  }

private:
  // The bound counter is set to the total rather than raised, so a counter bound after earlier
  // uses still shows the full count.
  void count() {
    ++seen_;
    if (counter_)
      *counter_ = seen_;
  }

  char short_name_;
  std::string long_name_;
  ArgType type_;
  unsigned seen_ = 0;
  unsigned *counter_ = nullptr;
  std::string help_;
  std::string metavar_ = "ARG";
  std::unique_ptr<Store> store_;
};

class GetOpt::ArgumentImpl : public GetOpt::Argument {
public:
  ArgumentImpl(const std::string &name, const Store &store, ArgType type)
      : name_(name), type_(type), store_(store.clone()) {}

  ArgumentImpl &set_help(const std::string &help) override {
    help_ = help;
    return *this;
  }

  const std::string &name() const { return name_; }
  ArgType type() const { return type_; }
  bool is_list() const { return store_->is_list(); }
  const std::string &help() const { return help_; }

  void process(const std::string &value) {
    try {
      store_->store(value);
    } catch (const std::exception &e) {
      throw usage_error("Invalid " + name_ + " (" + e.what() + ")");
    }
  }

private:
  std::string name_;
  ArgType type_;
  std::string help_;
  std::unique_ptr<Store> store_;
};

GetOpt::Store::~Store() = default;
GetOpt::Option::~Option() = default;
GetOpt::Argument::~Argument() = default;

GetOpt::GetOpt() : help_(false) {
  // help_ is declared before options_, so it exists when its SimpleStore<bool> takes its address;
  // "--help" then sets it to true.
  add_option(0, "help", help_, NO_ARG).set_help("Displays this help");
}

GetOpt::~GetOpt() = default;

GetOpt::Option &GetOpt::add_option(char short_name, const std::string &long_name, const Store &store,
                                   ArgType arg_type) {
  // A list option without a value would have nothing to add to its list.
  if (long_name.empty() || (store.is_list() && arg_type != REQUIRED_ARG))
    throw std::invalid_argument("GetOpt::add_option");
  // A short name of 0 never matches, because of the short_name test. References returned earlier
  // for a removed option are no longer valid.
  std::erase_if(options_, [&](const std::unique_ptr<OptionImpl> &opt) {
    return (short_name && opt->short_name() == short_name) || opt->long_name() == long_name;
  });
  options_.push_back(std::make_unique<OptionImpl>(short_name, long_name, store, arg_type));
  return *options_.back();
}

GetOpt::Argument &GetOpt::add_argument(const std::string &name, const Store &store, ArgType arg_type) {
  bool list = store.is_list();
  bool after_optional = false;
  bool after_list = false;
  // after_optional tracks an earlier optional single argument, and after_list tracks an earlier
  // list. For example, once <OUT> is optional, a required <X> or any list throws. These limits let
  // process_arguments know how many words each list must leave for the arguments after it.
  for (const auto &arg : arguments_) {
    after_optional |= !arg->is_list() && arg->type() == OPTIONAL_ARG;
    after_list |= arg->is_list();
  }
  if (arg_type == NO_ARG || (after_optional && (list || arg_type == REQUIRED_ARG || after_list)) ||
      (after_list && (list || arg_type == OPTIONAL_ARG)))
    throw std::invalid_argument("GetOpt::add_argument");
  arguments_.push_back(std::make_unique<ArgumentImpl>(name, store, arg_type));
  return *arguments_.back();
}

GetOpt::OptionImpl &GetOpt::find_long(const std::string &name) {
  for (const auto &opt : options_)
    if (opt->long_name() == name)
      return *opt;
  throw usage_error("Unknown option --" + name);
}

GetOpt::OptionImpl &GetOpt::find_short(char letter) {
  for (const auto &opt : options_)
    if (opt->short_name() == letter)
      return *opt;
  throw usage_error(std::string("Unknown option -") + letter);
}

void GetOpt::process(unsigned argc, const char *const *argv) {
  // An argc of 0 or a null argv[0] gives an empty command name in the texts.
  const std::string command = argc > 0 && argv[0] ? argv[0] : "";
  try {
    unsigned i = 1;
    while (i < argc) {
      std::string word = argv[i];
      if (word == "--") {
        // Words after "--" are taken as they are, even those that begin with "-".
        args_.insert(args_.end(), argv + i + 1, argv + argc);
        break;
      }
      if (word.starts_with("--"))
        i += process_long(argc, argv, i);
      else if (word.starts_with("-"))
        i += process_short(argc, argv, i);
      else {
        args_.push_back(word);
        ++i;
      }
    }
    // Positional arguments are stored only after every option in argv has been stored.
    process_arguments();
  } catch (const usage_error &e) {
    // A request for help made before the problem wins over it.
    if (!help_)
      throw usage_error(e.what(), "Usage: " + generate_usage(command, false));
  }
  // Also reached after a parse with no problem, so help ends process even on a valid command line.
  if (help_)
    throw usage_error("Help for " + command + ":",
                      "\nUsage:\n  " + generate_usage(command, true) + "\n\n" + generate_help());
}

unsigned GetOpt::process_long(unsigned argc, const char *const *argv, unsigned index) {
  // Skips the "--". Without an '=', substr(0, npos) is the whole word. For example, "--size=10"
  // looks up "size" and stores "10", while "--size=" stores an empty value.
  std::string word = argv[index] + 2;
  std::string::size_type equals = word.find('=');
  OptionImpl &opt = find_long(word.substr(0, equals));
  if (equals != std::string::npos) {
    opt.process(word.substr(equals + 1));
    return 1;
  }
  // Only a required value takes the next word. An optional one given as "--size 10" is stored
  // without a value, and "10" becomes positional.
  if (opt.type() == REQUIRED_ARG) {
    if (index + 1 >= argc)
      throw usage_error("--" + word + " requires an argument");
    opt.process(argv[index + 1]);
    return 2;
  }
  opt.process();
  return 1;
}

unsigned GetOpt::process_short(unsigned argc, const char *const *argv, unsigned index) {
  // Letters are handled left to right. With v as NO_ARG and p taking a value, "-vp60" stores v,
  // then "60" for p, and uses 1 word. "-vp 60" with p required uses 2 words. A lone "-" has no
  // letters and is used up without effect.
  const char *letters = argv[index] + 1;
  for (const char *p = letters; *p; ++p) {
    OptionImpl &opt = find_short(*p);
    if (p[1]) {
      if (opt.type() == NO_ARG)
        opt.process();
      else {
        opt.process(p + 1);
        return 1;
      }
    } else if (opt.type() == REQUIRED_ARG) {
      if (index + 1 >= argc)
        throw usage_error(std::string("-") + *p + " requires an argument");
      opt.process(argv[index + 1]);
      return 2;
    } else
      opt.process();
  }
  return 1;
}

void GetOpt::process_arguments() {
  // pos is the next unused word in args_. A single argument takes one word if any is left.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < arguments_.size(); ++i) {
    ArgumentImpl &arg = *arguments_[i];
    if (!arg.is_list()) {
      if (pos < args_.size())
        arg.process(args_[pos++]);
      else if (arg.type() == REQUIRED_ARG)
        throw usage_error(arg.name() + " is required");
      continue;
    }
    // A list leaves one word for each argument declared after it.
    std::size_t after = arguments_.size() - i - 1;
    // after words are kept for the arguments declared after this list. With <SRC> ... <DEST> and
    // words a b c, the list takes a and b, and DEST takes c. With only "a", end is 0, the list
    // takes nothing and DEST takes a. The test keeps the unsigned subtraction from wrapping.
    std::size_t end = args_.size() > after ? args_.size() - after : 0;
    if (end <= pos) {
      if (arg.type() == REQUIRED_ARG)
        throw usage_error(arg.name() + " is required");
      continue;
    }
    for (; pos < end; ++pos)
      arg.process(args_[pos]);
  }
}

std::string GetOpt::generate_usage(const std::string &command, bool compact) const {
  std::string text = command;
  // Compact replaces the list of every option with " [options]".
  if (compact)
    text += " [options]";
  else
    for (const auto &opt : options_) {
      text += " [";
      if (opt->short_name())
        text += std::string("-") + opt->short_name() + "|";
      text += opt->long_form() + "]";
    }
  for (const auto &arg : arguments_) {
    bool optional = arg->type() == OPTIONAL_ARG;
    // An optional list shows as " [<FILES> ...]".
    text += optional ? " [" : " ";
    text += "<" + arg->name() + ">";
    if (arg->is_list())
      text += " ...";
    if (optional)
      text += "]";
  }
  return text;
}

std::string GetOpt::generate_help() const {
  // When any option has a short name, options without one are padded with four spaces, the width
  // of "-x, ", so that every long form lines up.
  bool any_short = std::any_of(options_.begin(), options_.end(),
                               [](const std::unique_ptr<OptionImpl> &opt) { return opt->short_name() != 0; });
  std::vector<std::string> option_columns, argument_columns;
  std::size_t width = 0;
  for (const auto &opt : options_) {
    std::string left;
    if (opt->short_name())
      left = std::string("-") + opt->short_name() + ", ";
    else if (any_short)
      left = "    ";
    left += opt->long_form();
    width = std::max(width, left.size());
    option_columns.push_back(std::move(left));
  }
  for (const auto &arg : arguments_) {
    std::string left = "<" + arg->name() + ">";
    width = std::max(width, left.size());
    argument_columns.push_back(std::move(left));
  }
  // width is the longest left column of either table plus 2, so both tables share one help column.
  // For example, "-f, --fullscreen[=SIZE]" is 23 characters, which gives 25. The padding in line
  // never goes negative.
  width += 2;

  auto line = [width](const std::string &left, const std::string &help) {
    return "  " + left + std::string(width - left.size(), ' ') + help + "\n";
  };
  std::string text = "Options:\n";
  for (std::size_t i = 0; i < options_.size(); ++i)
    text += line(option_columns[i], options_[i]->help());
  if (!arguments_.empty()) {
    text += "\nArguments:\n";
    for (std::size_t i = 0; i < arguments_.size(); ++i)
      text += line(argument_columns[i], arguments_[i]->help());
  }
  return text;
}

}  // namespace Qel
