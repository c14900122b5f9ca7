// The worker's wake event: a manual-reset event laid out as the block that a D2XX driver
// signals on received bytes when given it through FT_SetEventNotification on Linux
// ({condition, mutex, flag}). Set = lock, flag := 1, broadcast, unlock. A wake is only a hint:
// waits always end after their time-out, and the queue query decides what to do.
#pragma once

#include <pthread.h>

struct Wake_Event {
  pthread_cond_t eCondVar;
  pthread_mutex_t eMutex;
  int iVar;
};

// Creates the event not signalled (monotonic clock for the timed waits).
void Wake_Event_Init(Wake_Event& e);
void Wake_Event_Destroy(Wake_Event& e);
void Wake_Event_Set(Wake_Event& e);
void Wake_Event_Reset(Wake_Event& e);
// Waits until the event is set or `ms` milliseconds passed; true when it was set.
bool Wake_Event_Wait(Wake_Event& e, int ms);
