/*
 * Passes the pack "hvr.qdp" and adds the data subdirectory "exported".
 */
#include "production/resources.h"

Resources::Resources() : Qel::DemoScene::Resources("hvr.qdp") {
  add_data_directory("exported");
}
