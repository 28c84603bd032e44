// Mesa's shader compiler keeps allocations for the life of the process, reachable from the
// driver's globals. Mesa unloads the driver when the display closes, before the leak check at
// exit, which then reports those allocations as leaks with frames it cannot name. A GL test
// program therefore never unloads a module; the leak check still sees every leak of our own.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int dlclose(void *) {
  return 0;
}
#endif
