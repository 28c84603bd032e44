#ifndef QEL_CORE_APPLICATION_H
#define QEL_CORE_APPLICATION_H

#include <string>

#include "core/noncopyable.h"

namespace Qel {

// The program's one application object and the frame around it. An application class
// derives from RegisteredApplication<itself>; that alone makes run() create it. run()
// records the start-up command, creates the application, calls its main (by default a
// loop calling tick until exit is called), deletes it and turns the outcome into the
// process exit code: a usage error prints its message and help (1), any other standard
// exception the uncaught-error report (124), no registered class gives 126.
class Application : private NonCopyable {
public:
  // Makes the one application object; registered by RegisteredApplication<T>.
  class Starter {
  public:
    // Throws already_called when a starter is registered already.
    Starter();
    virtual ~Starter();
    virtual Application *create_app(int argc, char **argv) = 0;
  };

  // The program's whole life; the entry point returns its result as the exit code.
  // The callback, when given, is called with data once the application exists.
  static int run(int argc, char **argv, void *data = nullptr, void (*callback)(void *) = nullptr);

  // Records the start-up command as an absolute real path (a bare name is searched
  // along PATH; null or empty stands for ./application) and the start-up data. Once only.
  static void set_startup_info(const char *argv0, void *data);
  // The recorded start-up command; null before set_startup_info.
  static const char *get_argv0();
  static void *get_data();
  // Empty until an application is constructed.
  static const std::string &get_name();

  // An empty name takes the last component of the start-up command. Throws
  // already_called while another application is current.
  explicit Application(const std::string &name);
  ~Application() override;

  // The main loop: calls tick until exit is called, then returns the exit code. The
  // done flag is cleared first, so tick runs at least once.
  virtual int main();
  // Ends the main loop after the current tick; the last code given wins.
  void exit(int code);

protected:
  virtual void tick();
  // Called for a signal installed with catch_signal.
  virtual void sighandler(int signum);
  // Routes the signal to the current application's sighandler.
  static void catch_signal(int signum);

private:
  static void signal_handler(int signum);

  bool done;
  int exit_code;
};

// Base of the program's application class T, which needs a constructor taking the
// argument count and vector. The static starter registers T during static
// initialisation.
template <typename T>
class RegisteredApplication : public Application {
public:
  class Starter : public Application::Starter {
  public:
    Application *create_app(int argc, char **argv) override { return new T(argc, argv); }
  };

protected:
  explicit RegisteredApplication(const std::string &name = std::string()) : Application(name) {
    // Naming the starter here instantiates it for every class that is constructed.
    (void)&starter;
  }

private:
  static Starter starter;
};

template <typename T>
typename RegisteredApplication<T>::Starter RegisteredApplication<T>::starter;

}  // namespace Qel

#endif
