// Preloaded into the production's program by its tests. Mesa unloads its driver when the
// display closes, before the leak check at exit, which then takes the blocks the driver's
// globals held for leaks of a module it can no longer name; the test programs keep their
// modules loaded the same way (tests/gl/support/keep_modules_loaded.cpp). Built without the
// sanitizers, so that a program without them (the tests' Python driver) loads it too.
extern "C" int dlclose(void *) {
  return 0;
}
