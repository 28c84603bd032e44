// Linked into every program of the sanitizer build (see the top CMakeLists.txt): what the
// leak check at exit needs in a program that loads a GL driver.

// GCC 12's leak checker misreads the bounds of a thread-local block that a module loaded at
// run time (a GL driver's) gets from the heap, and its tracer then crashes at exit (signal 11,
// "DTLS ... at 0x2ff0-..."). Without following __tls_get_addr the checker still reaches such a
// block through the thread's own TLS, as it reaches any heap block, so leaks stay reported.
extern "C" const char *__lsan_default_options() {
  return "intercept_tls_get_addr=0";
}

// Mesa's shader compiler keeps allocations for the life of the process, reachable from the
// driver's globals. Mesa unloads the driver when the display closes, before the leak check,
// which then reports those allocations as leaks with frames it cannot name. So no module is
// ever unloaded; the leak check still sees every leak of our own.
extern "C" int dlclose(void *) {
  return 0;
}
