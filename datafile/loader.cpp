/*
 * Sends statements to the actions of a loader. Actions sit in a map keyed by keyword and
 * signature, either shared through set_actions or the loader's own. best_action scores each
 * candidate with match_signature, and the highest score wins. load(Parser) reads binary statements
 * the loader knows straight into their actions. Everything else becomes a Statement and goes
 * through load_statement, which may pass it to an auxiliary loader. Failures are wrapped into
 * data_error, and finish runs on the loader and its auxiliaries after each load.
 */
#include "datafile/loader.h"

#include "datafile/except.h"
#include "datafile/keyword_definition.h"
#include "datafile/parser.h"

#include <stdexcept>
#include <utility>

namespace Qel::DataFile {

namespace {

// Restores a member on every way out of a scope.
template <typename T>
class Restore {
public:
  // The old value is kept and put back by the destructor, also when an exception leaves the scope.
  Restore(T &member, T value) : member(member), saved(std::exchange(member, std::move(value))) {}
  ~Restore() { member = std::move(saved); }
  Restore(const Restore &) = delete;
  Restore &operator=(const Restore &) = delete;

private:
  T &member;
  T saved;
};

}  // namespace

LoaderAction::~LoaderAction() = default;

// Scores are 4 for an exact match and 3 when every letter fits an "x*" action. They are 2 or 1 for
// the same matches with an integer where a float is taken, and 0 for no match. For example, "if"
// against "ff" gives 2, "iii" against "f*" gives 1, and "is" against "f*" gives 0.
int match_signature(std::string_view statement, std::string_view action) {
  if (action.size() == 2 && action[1] == '*') {
    const char letter = action[0];
    if (statement.empty())
      return 3;
    int score = 3;
    for (char c : statement) {
      if (c == letter)
        continue;
      // An integer is accepted where a float is declared, but at a lower score, so an exact
      // overload is preferred.
      if (c == 'i' && letter == 'f')
        score = 1;
      else
        return 0;
    }
    return score;
  }
  if (statement.size() != action.size())
    return 0;
  int score = 4;
  for (std::size_t i = 0; i < statement.size(); ++i) {
    if (statement[i] == action[i])
      continue;
    if (statement[i] == 'i' && action[i] == 'f')
      score = 2;
    else
      return 0;
  }
  return score;
}

Loader::Loader() = default;
Loader::~Loader() = default;

void Loader::init_actions() {}
void Loader::finish() {}

// Ownership is taken at once, so the action is freed if a later step throws. A null action is
// keyed "*". The same keyword and signature replace the earlier action.
void Loader::add_keyword(const std::string &keyword, LoaderAction *action) {
  std::unique_ptr<LoaderAction> owned(action);
  if (!actions)
    actions = &own_actions;
  Key key{keyword, owned ? owned->get_signature() : std::string("*")};
  auto found = actions->find(key);
  if (found != actions->end())
    found->second = std::move(owned);
  else
    actions->emplace(std::move(key), std::move(owned));
}

void Loader::set_actions(ActionMap &table) {
  if (actions)
    throw std::logic_error("actions already set");
  actions = &table;
  // A shared table is filled by the first loader that uses it; later loaders reuse it without
  // calling init_actions.
  if (table.empty())
    init_actions();
}

void Loader::rebind_actions(ActionMap &table) {
  // Switching is refused only while the loader's own table is in use.
  if (actions == &own_actions)
    throw std::logic_error("actions already set");
  actions = nullptr;
  set_actions(table);
}

void Loader::add_auxiliary_loader(Loader &loader) { aux_loaders.push_back(&loader); }

Loader::Match Loader::best_action(std::string_view keyword, std::string_view signature) const {
  Match match;
  if (!actions)
    return match;
  // keyword_known is set even when no signature fits, so find_action can tell unknown_keyword from
  // invalid_signature. A "*" entry scores 1 and so loses to any real match. On a tie the first
  // entry in map order is kept.
  for (auto it = actions->lower_bound(keyword); it != actions->end() && it->first.keyword == keyword; ++it) {
    match.keyword_known = true;
    const int score = it->first.signature == "*" ? 1 : match_signature(signature, it->first.signature);
    if (score > match.score) {
      match.score = score;
      match.action = it->second.get();
    }
  }
  return match;
}

bool Loader::has_action(std::string_view keyword, std::string_view signature) const {
  return best_action(keyword, signature).score > 0;
}

const LoaderAction *Loader::find_action(std::string_view keyword, std::string_view signature) const {
  if (!actions)
    return nullptr;
  const Match match = best_action(keyword, signature);
  if (!match.keyword_known)
    throw unknown_keyword(std::string(keyword));
  if (match.score == 0)
    throw invalid_signature(std::string(keyword), std::string(signature));
  return match.action;
}

void Loader::load_statement(const Statement &statement) {
  // cur_statement serves load_sub and get_statement during the action, and is restored for the
  // enclosing statement.
  Restore<const Statement *> restore(cur_statement, &statement);
  try {
    const std::string signature = statement.get_signature();
    // Auxiliary loaders are asked only when this loader has no matching action; the first one with
    // a match takes the statement.
    if (!aux_loaders.empty() && !has_action(statement.keyword, signature)) {
      for (Loader *aux : aux_loaders) {
        if (aux->has_action(statement.keyword, signature)) {
          aux->load_statement(statement);
          return;
        }
      }
    }
    const LoaderAction *action = find_action(statement.keyword, signature);
    if (!action)
      return;
    // Cleared so that, with check_sub_statements set, an action that never called load_sub on a
    // statement with sub-statements is caught.
    sub_loaded = false;
    action->execute(*this, statement);
    if (check_sub_statements && !statement.sub.empty() && !sub_loaded)
      throw std::logic_error("substatements ignored");
  } catch (const data_error &error) {
    // A data_error from the same source passes unchanged, keeping the innermost line. One from
    // another source is chained with this statement's location.
    if (error.get_source() == statement.source)
      throw;
    throw data_error(statement.source, statement.line, error);
  } catch (const std::exception &error) {
    throw data_error(statement.source, statement.line, error);
  }
}

void Loader::finish_all() {
  finish();
  for (Loader *aux : aux_loaders)
    aux->finish();
}

void Loader::load(Parser &parser) {
  if (!actions)
    throw std::logic_error("no actions");
  while (parser) {
    // A binary statement this loader knows is read straight into its action; anything
    // else (text, JSON, keywords for the auxiliary loaders) is built as a Statement.
    const KeywordDefinition *definition = nullptr;
    try {
      definition = parser.peek_keyword(0);
    } catch (const data_error &) {
      throw;
    } catch (const std::exception &error) {
      throw data_error(parser.get_source(), 0, error);
    }
    if (definition) {
      // Looked up once: the same match serves the choice and the action.
      const Match match = best_action(definition->keyword, definition->signature);
      if (match.score > 0) {
        // direct_parser and direct_level let load_sub in the action read sub-statements from the
        // same parser at level 1.
        Restore<Parser *> restore_parser(direct_parser, &parser);
        Restore<std::uint32_t> restore_level(direct_level, 0);
        load_direct_statement(parser, 0, *definition, &match);
        continue;
      }
    }
    // The peek may have reached the end of the input.
    if (!parser)
      break;
    Statement statement = parser.parse(true);
    // Invalid statements and control statements are not passed to actions.
    if (statement.valid && !statement.control)
      load_statement(statement);
  }
  finish_all();
}

void Loader::load(const Statement &statement) {
  if (!actions)
    throw std::logic_error("no actions");
  for (const Statement &sub : statement.sub)
    load_statement(sub);
  finish_all();
}

void Loader::load_sub(Loader &sub_loader) {
  if (direct_mode) {
    // The sub-loader reads the next level from the same parser. finish_all is called here because
    // load_direct does not call it.
    sub_loader.load_direct(*direct_parser, direct_level + 1);
    sub_loader.finish_all();
    return;
  }
  if (!cur_statement)
    throw std::logic_error("no current statement");
  sub_loader.load(*cur_statement);
  sub_loaded = true;
}

const std::string &Loader::get_source() const {
  // The statement's source is preferred over the parser's.
  if (cur_statement)
    return cur_statement->source;
  if (direct_parser)
    return direct_parser->get_source();
  throw std::logic_error("no current statement");
}

const Statement &Loader::get_statement() const {
  if (!cur_statement)
    throw std::logic_error("no current statement");
  return *cur_statement;
}

void Loader::load_direct(Parser &parser, std::uint32_t level) {
  Restore<Parser *> restore_parser(direct_parser, &parser);
  Restore<std::uint32_t> restore_level(direct_level, level);
  while (parser) {
    const KeywordDefinition *definition = nullptr;
    try {
      definition = parser.peek_keyword(level);
    } catch (const data_error &) {
      throw;
    } catch (const std::exception &error) {
      throw data_error(parser.get_source(), 0, error);
    }
    // A null peek ends the statements of this level.
    if (!definition)
      break;
    load_direct_statement(parser, level, *definition, nullptr);
  }
}

// One peeked statement in direct mode. Binary statements carry no line, so failures name
// the source alone; those of the same source pass unchanged, so the innermost wins.
void Loader::load_direct_statement(Parser &parser, std::uint32_t level, const KeywordDefinition &definition,
                                   const Match *match) {
  try {
    // A keyword only an auxiliary loader knows (such as one of an object made by a "type"
    // statement) is built as a Statement, so that a binary file loads like its text form.
    const LoaderAction *action = nullptr;
    // Without a match from load(Parser), find_action may throw for an unknown keyword. When only
    // an auxiliary loader knows the keyword, the action stays null and the statement is built and
    // routed through load_statement.
    if (match)
      action = match->action;
    else if (aux_loaders.empty() || has_action(definition.keyword, definition.signature))
      action = find_action(definition.keyword, definition.signature);
    if (action) {
      bool done;
      {
        // direct_mode is true only while load_directly runs, so load_sub calls made by the action
        // read from the parser.
        Restore<bool> restore_mode(direct_mode, true);
        done = parser.load_directly(level, *this, *action);
      }
      if (!done)
        throw std::logic_error("direct load failed");
    } else {
      Statement statement = parser.parse(false);
      load_statement(statement);
    }
  } catch (const data_error &error) {
    if (error.get_source() == parser.get_source())
      throw;
    throw data_error(parser.get_source(), 0, error);
  } catch (const std::exception &error) {
    throw data_error(parser.get_source(), 0, error);
  }
}

}  // namespace Qel::DataFile
