#ifndef QEL_CORE_MAPUTILS_H
#define QEL_CORE_MAPUTILS_H

#include "core/except.h"

namespace Qel {

// Map look-up, insertion and removal for which a missing or an already present key is an
// error (key_error built from the key), not a silent default.

template <typename Map>
typename Map::mapped_type &get_item(Map &map, const typename Map::key_type &key) {
  auto i = map.find(key);
  if (i == map.end())
    throw key_error(key);
  return i->second;
}

template <typename Map>
const typename Map::mapped_type &get_item(const Map &map, const typename Map::key_type &key) {
  auto i = map.find(key);
  if (i == map.end())
    throw key_error(key);
  return i->second;
}

// Stores a copy of the value; a key already present leaves the map unchanged.
template <typename Map>
void insert_unique(Map &map, const typename Map::key_type &key, const typename Map::mapped_type &value) {
  if (!map.emplace(key, value).second)
    throw key_error(key);
}

template <typename Map>
void remove_existing(Map &map, const typename Map::key_type &key) {
  auto i = map.find(key);
  if (i == map.end())
    throw key_error(key);
  map.erase(i);
}

}  // namespace Qel

#endif
