// The worker thread and its hand-over to the GUI thread.
//
// The worker runs one body (`Execute`) on a std::thread. It meets the GUI thread in three ways:
//  - Synchronize(fn): fn runs on the GUI thread while the worker waits. The GUI thread serves it
//    from a posted call (Gui_Dispatcher) and from every GUI-side wait (Serve_Pending).
//  - Pause_Worker / Resume_Worker: the GUI thread parks the worker between two driver calls
//    (a reset pulse, a re-open of the link, a close). The worker parks at its next Check_Point;
//    a worker blocked in Synchronize already counts as parked, and a pause does not serve the
//    pending Synchronize (no painter runs nested inside a close or a recovery).
//  - Stop: ends the worker and joins it. Synchronize and Check_Point return false at once while
//    stopping, so a worker blocked in either can always be stopped.
#pragma once

#include <functional>
#include <memory>

// Posts work to the GUI thread's event loop. The program installs a Qt implementation; tests
// install a queue they pump themselves.
class Gui_Dispatcher {
 public:
  virtual ~Gui_Dispatcher() = default;
  // Queues fn to run on the GUI thread; callable from any thread.
  virtual void Post(std::function<void()> fn) = 0;
};
// The dispatcher must outlive every worker that may still post to it (stop the workers first).
void Install_Gui_Dispatcher(Gui_Dispatcher* d);
Gui_Dispatcher* Installed_Gui_Dispatcher();

class Worker_Thread {
 public:
  Worker_Thread();
  ~Worker_Thread();  // stops and joins
  Worker_Thread(const Worker_Thread&) = delete;
  Worker_Thread& operator=(const Worker_Thread&) = delete;

  // Starts the thread running `execute`; the body loops until Terminated(): `execute` is
  // called again and again, each call after a Check_Point, until that check point returns
  // false (a body that loops by itself returns only when terminated). Does nothing while the
  // thread runs; after a Stop it starts afresh.
  void Start(std::function<void()> execute);
  bool Running() const;

  // --- worker side ---
  // True once Stop was asked for; the body returns when it sees it.
  bool Terminated() const;
  // Parks here while paused. False when stopping (the caller leaves its loop).
  bool Check_Point();
  // Runs fn on the GUI thread and waits for it. False (fn not run) when stopping. Called from
  // the GUI thread itself (any thread but the worker) it runs fn directly.
  bool Synchronize(const std::function<void()>& fn);
  // Sleeps up to `ms`, returning early (false) when a stop or a pause is asked for.
  bool Sleep(int ms);

  // --- GUI side ---
  // Returns when the worker is parked (at a check point or inside Synchronize) or not running.
  // Pauses nest; each needs its Resume_Worker.
  void Pause_Worker();
  void Resume_Worker();
  // Runs the pending Synchronize call, if any and not paused. Every GUI-side wait calls it.
  void Serve_Pending();
  // Asks the body to end, wakes it and joins. Safe to call more than once. Called from inside
  // a served Synchronize call (a close in a nested event loop) it cannot join the worker that
  // waits for that call: it only asks, and a later Stop (or the destructor) joins.
  void Stop();
  // What wakes the worker out of its own waits (e.g. a setter of its wake event): Stop and
  // Pause_Worker call it so that a worker waiting for data parks or ends promptly.
  void Set_Waker(std::function<void()> wake);

 private:
  struct State;
  std::shared_ptr<State> s_;  // shared with posted serve calls that may outlive the worker
};

// Keeps the worker paused for a scope (every way out resumes it).
class Worker_Pause {
 public:
  explicit Worker_Pause(Worker_Thread& w) : w_(w) { w_.Pause_Worker(); }
  ~Worker_Pause() { w_.Resume_Worker(); }
  Worker_Pause(const Worker_Pause&) = delete;
  Worker_Pause& operator=(const Worker_Pause&) = delete;

 private:
  Worker_Thread& w_;
};
