#ifndef QEL_PRODUCTION_RESOURCES_H
#define QEL_PRODUCTION_RESOURCES_H

#include "demoscene/resources.h"

// The production's collection: "data" with its subdirectory "exported" when there is a
// "data" directory, else the pack "hvr.qdp".
class Resources : public Qel::DemoScene::Resources {
public:
  Resources();
};

#endif
