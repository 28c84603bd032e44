/*
 * Registers the four animation item types, with keywords for nested statements and suffixes for
 * loading by file name, and attaches the in-memory source that serves the texts.
 */
#include "tests/gl/animation/animation_helpers.h"

#include "gl/animation/animation.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"

namespace QelTest {

AnimationCollection::AnimationCollection() {
  collection.add_type<Qel::GL::Armature>().keyword("armature").suffix(".arma");
  collection.add_type<Qel::GL::Pose>().keyword("pose");
  collection.add_type<Qel::GL::KeyFrame>().keyword("keyframe").suffix(".kframe");
  collection.add_type<Qel::GL::Animation>().suffix(".anim");
  collection.add_source(source);
}

}  // namespace QelTest
