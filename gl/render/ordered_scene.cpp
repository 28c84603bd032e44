/*
 * Members are kept as a vector of pointers in placement order, with duplicates allowed.
 */
#include "gl/render/ordered_scene.h"

#include <algorithm>

namespace Qel::GL {

void OrderedScene::remove(Renderable &member) { std::erase(content, &member); }

void OrderedScene::prepend(Renderable &member) { content.insert(content.begin(), &member); }

void OrderedScene::insert(unsigned index, Renderable &member) {
  content.insert(content.begin() + std::min<std::size_t>(index, content.size()), &member);
}

void OrderedScene::insert_before(Renderable &before, Renderable &member) {
  // find yields end() when before is no member, so the insert then appends.
  content.insert(std::find(content.begin(), content.end(), &before), &member);
}

}  // namespace Qel::GL
