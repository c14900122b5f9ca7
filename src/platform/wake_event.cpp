#include "platform/wake_event.h"

#include <ctime>

void Wake_Event_Init(Wake_Event& e) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&e.eCondVar, &attr);
  pthread_condattr_destroy(&attr);
  pthread_mutex_init(&e.eMutex, nullptr);
  e.iVar = 0;
}

void Wake_Event_Destroy(Wake_Event& e) {
  pthread_cond_destroy(&e.eCondVar);
  pthread_mutex_destroy(&e.eMutex);
}

void Wake_Event_Set(Wake_Event& e) {
  pthread_mutex_lock(&e.eMutex);
  e.iVar = 1;
  pthread_cond_broadcast(&e.eCondVar);
  pthread_mutex_unlock(&e.eMutex);
}

void Wake_Event_Reset(Wake_Event& e) {
  pthread_mutex_lock(&e.eMutex);
  e.iVar = 0;
  pthread_mutex_unlock(&e.eMutex);
}

bool Wake_Event_Wait(Wake_Event& e, int ms) {
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  pthread_mutex_lock(&e.eMutex);
  while (!e.iVar)
    if (pthread_cond_timedwait(&e.eCondVar, &e.eMutex, &until) != 0) break;
  const bool set = e.iVar != 0;
  pthread_mutex_unlock(&e.eMutex);
  return set;
}
