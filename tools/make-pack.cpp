// make-pack: writes a pack file, an index in the data-file text syntax followed by the
// packed files' bytes, as the pack source reads it.
//
//   make-pack [options] OUTPUT [[NAME=]PATH]...
//
// Each PATH is packed under NAME, or under its last component. A later entry of the
// same name replaces an earlier one, so directories given in priority order end with
// the last one's files. The index lists the files in name order:
//
//   base_offset 123;
//   file "a.mesh" { slice 0 1042; };
//   file "defs.qdc" { slice 1042 77; object "red.mat" "material"; };
//   __end;
//
// followed by the files' bytes back to back, each at base_offset plus its offset.

#include "core/except.h"
#include "core/getopt.h"
#include "datafile/except.h"
#include "datafile/parser.h"
#include "io/file.h"
#include "strings/utils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Object {
  std::string name;
  std::string keyword;
};

struct Entry {
  std::string path;
  std::uint64_t size = 0;
  std::vector<Object> objects;
};

using Entries = std::map<std::string, Entry>;

// Collects every value of a repeated option, in order.
class ListStore : public Qel::GetOpt::Store {
public:
  explicit ListStore(std::vector<std::string> &target) : target(&target) {}
  ListStore *clone() const override { return new ListStore(*this); }
  bool is_list() const override { return true; }
  void store() override {}
  void store(const std::string &value) override { target->push_back(value); }

private:
  std::vector<std::string> *target;
};

std::string last_component(const std::string &path) {
  std::string name = std::filesystem::path(path).lexically_normal().filename().string();
  if (name.empty())
    throw Qel::usage_error("no file name in " + path);
  return name;
}

void add_file(Entries &entries, const std::string &name, const std::string &path) {
  if (name.empty())
    throw Qel::usage_error("empty name for " + path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    throw std::runtime_error(path + ": not a regular file");
  entries[name] = Entry{path, 0, {}};
}

void add_directory(Entries &entries, const std::string &directory) {
  std::vector<std::string> names;
  for (const auto &item : std::filesystem::directory_iterator(directory))
    if (item.is_regular_file())
      names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string &name : names)
    add_file(entries, name, (std::filesystem::path(directory) / name).string());
}

// A collection file defines one item per top-level statement: a keyword and the item's
// name. Each becomes an object of the packed file.
void scan_collection(Entry &entry, const std::string &name) {
  Qel::IO::BufferedFile file(entry.path, Qel::IO::READ, Qel::IO::File::C_NONE);
  Qel::DataFile::Parser parser(file, name);
  while (parser) {
    Qel::DataFile::Statement statement = parser.parse();
    if (!statement.valid)
      break;
    if (statement.get_signature() != "s")
      throw Qel::DataFile::data_error(statement.source, statement.line, "not an item definition: " + statement.keyword.str());
    entry.objects.push_back({statement.args[0].get<std::string>(), statement.keyword});
  }
}

// FILE:NAME:KEYWORD, the keyword possibly empty.
void add_object(Entries &entries, const std::string &spec) {
  std::vector<std::string> parts = Qel::split_keep_empty(spec, ':');
  if (parts.size() != 3 || parts[0].empty() || parts[1].empty())
    throw Qel::usage_error("--object wants FILE:NAME:KEYWORD, not " + spec);
  auto found = entries.find(parts[0]);
  if (found == entries.end())
    throw Qel::usage_error("--object names no packed file: " + parts[0]);
  found->second.objects.push_back({parts[1], parts[2]});
}

std::string quoted(const std::string &text) { return "\"" + Qel::c_escape(text) + "\""; }

std::string index_body(const Entries &entries) {
  std::string body;
  std::uint64_t offset = 0;
  for (const auto &[name, entry] : entries) {
    body += "file " + quoted(name) + "\n{\n";
    body += "  slice " + std::to_string(offset) + " " + std::to_string(entry.size) + ";\n";
    for (const Object &object : entry.objects)
      body += "  object " + quoted(object.name) + " " + quoted(object.keyword) + ";\n";
    body += "};\n";
    offset += entry.size;
  }
  return body + "__end;\n";
}

// The index states where the data begins, which depends on the index's own length.
std::string make_index(const Entries &entries) {
  const std::string body = index_body(entries);
  std::string head;
  std::size_t base = body.size();
  for (;;) {
    head = "base_offset " + std::to_string(base) + ";\n";
    if (head.size() + body.size() == base)
      return head + body;
    base = head.size() + body.size();
  }
}

void write_pack(const std::string &output, Entries &entries) {
  for (auto &[name, entry] : entries)
    entry.size = std::filesystem::file_size(entry.path);
  std::string temporary = output + ".tmp";
  try {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out)
      throw std::runtime_error(temporary + ": cannot create");
    out << make_index(entries);
    for (const auto &[name, entry] : entries) {
      std::ifstream in(entry.path, std::ios::binary);
      if (!in)
        throw std::runtime_error(entry.path + ": cannot open");
      std::streamoff before = out.tellp();
      if (entry.size)
        out << in.rdbuf();
      if (static_cast<std::uint64_t>(out.tellp() - before) != entry.size)
        throw std::runtime_error(entry.path + ": changed while it was packed");
    }
    out.flush();
    if (!out)
      throw std::runtime_error(temporary + ": write failed");
  } catch (...) {
    std::remove(temporary.c_str());
    throw;
  }
  // A pack is replaced whole or not at all.
  std::filesystem::rename(temporary, output);
}

int run(int argc, char **argv) {
  std::string output;
  std::vector<std::string> inputs, directories, objects, suffixes;
  Qel::GetOpt getopt;
  getopt.add_option('d', "directory", ListStore(directories), Qel::GetOpt::REQUIRED_ARG)
      .set_help("Pack every regular file in DIR (before the PATH arguments)", "DIR");
  getopt.add_option('s', "scan", ListStore(suffixes), Qel::GetOpt::REQUIRED_ARG)
      .set_help("Read packed files whose names end in SUFFIX as collection files and list their items as "
                "objects; an item of such a file may name only items defined before it in that file",
                "SUFFIX");
  getopt.add_option('o', "object", ListStore(objects), Qel::GetOpt::REQUIRED_ARG)
      .set_help("Declare the object NAME of packed file FILE, loaded as KEYWORD (may be empty)",
                "FILE:NAME:KEYWORD");
  getopt.add_argument("OUTPUT", output, Qel::GetOpt::REQUIRED_ARG).set_help("The pack to write");
  getopt.add_argument("PATH", ListStore(inputs), Qel::GetOpt::OPTIONAL_ARG)
      .set_help("A file to pack, as NAME=PATH or PATH (packed under its last component)");
  getopt.process(argc, argv);

  Entries entries;
  for (const std::string &directory : directories)
    add_directory(entries, directory);
  for (const std::string &input : inputs) {
    std::size_t equals = input.find('=');
    if (equals == std::string::npos)
      add_file(entries, last_component(input), input);
    else
      add_file(entries, input.substr(0, equals), input.substr(equals + 1));
  }
  for (auto &[name, entry] : entries)
    for (const std::string &suffix : suffixes)
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        scan_collection(entry, name);
        break;
      }
  for (const std::string &spec : objects)
    add_object(entries, spec);
  write_pack(output, entries);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const Qel::usage_error &error) {
    std::cerr << error.what() << "\n" << error.help() << "\n";
    return 1;
  } catch (const std::exception &error) {
    std::cerr << "make-pack: " << error.what() << "\n";
    return 2;
  }
}
