// Two application classes in one program: the second starter's registration fails
// during static initialisation.
#include "core/application.h"

class FirstApp : public Qel::RegisteredApplication<FirstApp> {
public:
  FirstApp(int, char **) {}
};

class SecondApp : public Qel::RegisteredApplication<SecondApp> {
public:
  SecondApp(int, char **) {}
};
