/*
 * Implements the parts of item types that are not templates: keyword and suffix bookkeeping, the
 * suffix test on names, and storage of extractors.
 */
#include "datafile/collection_item_type.h"

namespace Qel::DataFile {

CollectionItemTypeBase::ExtractorBase::~ExtractorBase() = default;

CollectionItemTypeBase::CollectionItemTypeBase() = default;
CollectionItemTypeBase::~CollectionItemTypeBase() = default;

void CollectionItemTypeBase::set_keyword(const std::string &word) {
  keyword = word;
  // Only a keyword set while no suffix exists adds the default, so a suffix added earlier
  // suppresses ".keyword", and a later keyword keeps the old suffix.
  if (suffixes.empty())
    suffixes.push_back("." + word);
}

void CollectionItemTypeBase::add_suffix(const std::string &suffix) { suffixes.push_back(suffix); }

bool CollectionItemTypeBase::match_name(std::string_view name) const {
  // A name that is all suffix (".mesh") names no item.
  for (const auto &suffix : suffixes)
    if (suffix.size() < name.size() && name.ends_with(suffix))
      return true;
  return false;
}

void CollectionItemTypeBase::add_extractor(std::unique_ptr<ExtractorBase> extractor) {
  extractors.push_back(std::move(extractor));
}

}  // namespace Qel::DataFile
