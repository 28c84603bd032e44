#ifndef QEL_GL_GLSL_MAP_REFILL_H
#define QEL_GL_GLSL_MAP_REFILL_H

#include <utility>
#include <vector>

namespace Qel::GL::SL {

// Refills maps that a pass empties and rebuilds on every run with the nodes they held,
// so that a rebuild of the same size neither frees nor allocates.
template <typename Map>
class MapRefill {
public:
  // Empties the map, keeping its nodes.
  void take(Map &map) {
    while (!map.empty())
      spare.push_back(map.extract(map.begin()));
  }

  // As map.emplace(key, value): a present key keeps its entry.
  std::pair<typename Map::iterator, bool> emplace(Map &map, const typename Map::key_type &key,
                                                  const typename Map::mapped_type &value) {
    if (spare.empty())
      return map.emplace(key, value);
    spare.back().key() = key;
    spare.back().mapped() = value;
    auto result = map.insert(std::move(spare.back()));
    if (result.inserted)
      spare.pop_back();
    else
      spare.back() = std::move(result.node);
    return {result.position, result.inserted};
  }

private:
  std::vector<typename Map::node_type> spare;
};

}  // namespace Qel::GL::SL

#endif
