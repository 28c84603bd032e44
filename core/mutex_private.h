#ifndef QEL_CORE_MUTEX_PRIVATE_H
#define QEL_CORE_MUTEX_PRIVATE_H

#include <pthread.h>

#include "core/mutex.h"

namespace Qel {

// The system mutex behind a Mutex, shared with the semaphore's condition waits.
struct Mutex::Private {
  pthread_mutex_t mutex;
};

}  // namespace Qel

#endif
