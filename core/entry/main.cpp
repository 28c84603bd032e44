// The entry point of every program of the system. Kept out of the libraries so that
// programs with their own main (the test programs) can link them whole.
#include "core/application.h"

int main(int argc, char **argv) {
  return Qel::Application::run(argc, argv);
}
