#ifndef QEL_DATAFILE_LOADER_H
#define QEL_DATAFILE_LOADER_H

#include "core/noncopyable.h"
#include "datafile/statement.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qel::DataFile {

class ArgumentStore;
class KeywordDefinition;
class Loader;
class Parser;

// What a keyword does: performs one statement on a loader (and through it on the loaded
// object), from a parsed Statement or from the arguments of a directly loaded one.
class LoaderAction {
public:
  virtual ~LoaderAction();
  virtual void execute(Loader &loader, const Statement &statement) const = 0;
  virtual void execute(Loader &loader, const ArgumentStore &arguments) const = 0;
  // The argument letters the action takes, e.g. "sff", or a letter and '*' for any number.
  virtual std::string get_signature() const = 0;
};

// How well a statement's signature fits an action's: 4 exact, 3 a repeated letter exactly,
// 2 exact length with integers for floats, 1 a repeated letter with integers for floats,
// 0 no fit.
int match_signature(std::string_view statement, std::string_view action);

// Applies the statements of a data file to an object through a table of keyword actions,
// chosen by keyword and the best-fitting argument signature. Every failure inside a
// statement leaves as a data_error naming the source and the innermost statement's line.
class Loader : private NonCopyable {
public:
  struct Key {
    std::string keyword;
    std::string signature;
  };
  // Orders by keyword, then signature; looks up all entries of a keyword without a copy.
  struct KeyLess {
    using is_transparent = void;
    bool operator()(const Key &a, const Key &b) const {
      int c = a.keyword.compare(b.keyword);
      return c < 0 || (c == 0 && a.signature < b.signature);
    }
    bool operator()(const Key &a, std::string_view keyword) const { return a.keyword < keyword; }
    bool operator()(std::string_view keyword, const Key &b) const { return keyword < b.keyword; }
  };
  // A keyword table; owns its actions. A null action accepts and ignores its keyword.
  using ActionMap = std::map<Key, std::unique_ptr<LoaderAction>, KeyLess>;

  Loader();
  ~Loader() override;

  // Adds an action for a keyword under the action's signature ('*' for a null action),
  // taking ownership; an action of the same keyword and signature is replaced.
  void add_keyword(const std::string &keyword, LoaderAction *action);
  // Uses a table shared by all loaders of a class, filling it through init_actions when
  // it is still empty. std::logic_error "actions already set" when a table is in use.
  void set_actions(ActionMap &table);
  // Offers statements this loader has no action for to another loader, which the caller
  // keeps alive.
  void add_auxiliary_loader(Loader &loader);

  // Applies every statement of a data file, then finishes. Binary statements whose
  // keyword this loader knows are loaded directly, without building a Statement.
  void load(Parser &parser);
  // Applies the sub-statements of a statement, then finishes.
  void load(const Statement &statement);
  // For a running action: applies the running statement's block with another loader.
  void load_sub(Loader &sub_loader);

  // The source name of the running statement (or of the file read in direct mode).
  const std::string &get_source() const;
  // The running statement; not available in direct mode.
  const Statement &get_statement() const;

protected:
  // The table shared by all loaders of class Self, created empty on first use; a loader
  // class binds it with set_actions(shared_actions<Self>()) in its constructors.
  template <typename Self>
  static ActionMap &shared_actions() {
    static ActionMap table;
    return table;
  }
  // For DerivedObjectLoader: trades the shared table a base loader's constructor bound for
  // the derived class's own, filling it through init_actions when empty. A loader that
  // filled its own table through add_keyword keeps "actions already set".
  void rebind_actions(ActionMap &table);

  // Fills a shared table on its first use; an override calls its base's first.
  virtual void init_actions();
  // Called once the loader has applied a file or block.
  virtual void finish();

  // Makes a block that no action loaded an error ("substatements ignored").
  bool check_sub_statements = false;

private:
  struct Match {
    bool keyword_known = false;
    int score = 0;  // 0: no action fits
    const LoaderAction *action = nullptr;
  };

  void load_statement(const Statement &statement);
  Match best_action(std::string_view keyword, std::string_view signature) const;
  bool has_action(std::string_view keyword, std::string_view signature) const;
  const LoaderAction *find_action(std::string_view keyword, std::string_view signature) const;
  void load_direct(Parser &parser, std::uint32_t level);
  // With `match` null, the action is looked up here.
  void load_direct_statement(Parser &parser, std::uint32_t level, const KeywordDefinition &definition,
                             const Match *match);
  void finish_all();

  ActionMap own_actions;
  ActionMap *actions = nullptr;
  Parser *direct_parser = nullptr;
  std::uint32_t direct_level = 0;
  const Statement *cur_statement = nullptr;
  bool sub_loaded = false;
  bool direct_mode = false;
  std::vector<Loader *> aux_loaders;
};

}  // namespace Qel::DataFile

#endif
