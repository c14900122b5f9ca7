#include "platform/worker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::atomic<Gui_Dispatcher*> installed_dispatcher{nullptr};

// The worker state whose body the current thread runs (null on every other thread).
thread_local const void* current_worker = nullptr;

}  // namespace

void Install_Gui_Dispatcher(Gui_Dispatcher* d) { installed_dispatcher.store(d); }
Gui_Dispatcher* Installed_Gui_Dispatcher() { return installed_dispatcher.load(); }

// Everything the two threads share, under one mutex. The worker's thread and the serve calls
// posted to the GUI hold it by shared_ptr, so neither depends on the Worker_Thread object.
struct Worker_Thread::State : std::enable_shared_from_this<State> {
  mutable std::mutex m;
  std::condition_variable worker_cv;  // the worker waits: parked, sleeping, in Synchronize
  std::condition_variable gui_cv;     // the GUI waits for the worker to park or end
  std::thread thread;
  std::atomic<bool> stopping{false};  // written under m, read without it by Terminated()
  bool running = false;               // the body has started and not yet ended
  bool parked = false;                // the worker waits at a check point
  int pauses = 0;
  const std::function<void()>* pending = nullptr;  // the worker waits in Synchronize for it
  bool in_service = false;                         // pending is running on the GUI thread
  std::thread::id server;                          // the thread running it
  std::function<void()> waker;

  bool On_Worker() const { return current_worker == this; }
  bool Servable() const { return pending && !in_service && pauses == 0; }
  bool Parked_Or_Gone() const { return !running || parked || pending; }

  void Wake() {
    std::function<void()> w;
    {
      std::lock_guard lk(m);
      w = waker;
    }
    if (w) w();
  }

  // Has the GUI thread serve the pending call. A serve that finds nothing to do (served
  // already, paused, or the worker gone) does nothing.
  void Post_Serve() {
    Gui_Dispatcher* d = Installed_Gui_Dispatcher();
    if (!d) return;
    d->Post([w = weak_from_this()] {
      if (auto s = w.lock()) s->Serve();
    });
  }

  void Serve() {
    std::unique_lock lk(m);
    if (!Servable() || On_Worker()) return;
    const std::function<void()>* fn = pending;
    in_service = true;
    server = std::this_thread::get_id();
    lk.unlock();
    (*fn)();
    lk.lock();
    in_service = false;
    server = {};
    pending = nullptr;
    worker_cv.notify_all();
  }

  bool Check_Point() {
    if (!On_Worker()) return !stopping;
    std::unique_lock lk(m);
    if (pauses > 0 && !stopping) {
      parked = true;
      gui_cv.notify_all();
      worker_cv.wait(lk, [&] { return pauses == 0 || stopping; });
      parked = false;
    }
    return !stopping;
  }

  bool Synchronize(const std::function<void()>& fn) {
    std::unique_lock lk(m);
    if (stopping) return false;
    pending = &fn;
    gui_cv.notify_all();  // a worker waiting here counts as parked
    lk.unlock();
    Post_Serve();
    lk.lock();
    // Once the GUI runs fn, the worker waits for it to finish even when stopping: fn may use
    // what lives on the worker's stack.
    worker_cv.wait(lk, [&] { return !pending || (stopping && !in_service); });
    if (!pending) return true;
    pending = nullptr;
    return false;
  }

  void Run(const std::function<void()>& execute) {
    current_worker = this;
    while (Check_Point()) execute();
    std::lock_guard lk(m);
    running = false;
    gui_cv.notify_all();
  }
};

Worker_Thread::Worker_Thread() : s_(std::make_shared<State>()) {}

Worker_Thread::~Worker_Thread() {
  Stop();
  // Only when destroyed by its own body or inside a call it waits for: the thread owns its
  // state and ends by itself.
  if (s_->thread.joinable()) s_->thread.detach();
}

void Worker_Thread::Start(std::function<void()> execute) {
  State& s = *s_;
  std::unique_lock lk(s.m);
  if (s.running || s.On_Worker()) return;
  std::thread ended = std::move(s.thread);  // a body that ended after a Stop that could not join
  lk.unlock();
  if (ended.joinable()) ended.join();
  lk.lock();
  s.stopping = false;
  s.running = true;
  s.thread = std::thread([state = s_, execute = std::move(execute)] { state->Run(execute); });
}

bool Worker_Thread::Running() const {
  std::lock_guard lk(s_->m);
  return s_->running;
}

bool Worker_Thread::Terminated() const { return s_->stopping; }

bool Worker_Thread::Check_Point() { return s_->Check_Point(); }

bool Worker_Thread::Synchronize(const std::function<void()>& fn) {
  if (!s_->On_Worker()) {
    fn();
    return true;
  }
  return s_->Synchronize(fn);
}

bool Worker_Thread::Sleep(int ms) {
  State& s = *s_;
  std::unique_lock lk(s.m);
  const bool cut = s.worker_cv.wait_for(lk, std::chrono::milliseconds(ms),
                                        [&] { return s.stopping || s.pauses > 0; });
  return !cut;
}

void Worker_Thread::Pause_Worker() {
  State& s = *s_;
  std::unique_lock lk(s.m);
  ++s.pauses;
  s.worker_cv.notify_all();
  if (s.On_Worker()) return;  // the worker cannot wait for itself to park
  lk.unlock();
  s.Wake();
  lk.lock();
  s.gui_cv.wait(lk, [&] { return s.Parked_Or_Gone(); });
}

void Worker_Thread::Resume_Worker() {
  State& s = *s_;
  std::unique_lock lk(s.m);
  if (s.pauses == 0 || --s.pauses > 0) return;
  s.worker_cv.notify_all();
  // A serve posted during the pause found it paused; the waiting call needs a new one.
  const bool repost = s.Servable();
  lk.unlock();
  if (repost) s.Post_Serve();
}

void Worker_Thread::Serve_Pending() { s_->Serve(); }

void Worker_Thread::Stop() {
  State& s = *s_;
  std::unique_lock lk(s.m);
  s.stopping = true;
  s.worker_cv.notify_all();
  const bool serving_here = s.in_service && s.server == std::this_thread::get_id();
  std::thread t;
  if (!serving_here && !s.On_Worker()) t = std::move(s.thread);
  lk.unlock();
  s.Wake();
  if (t.joinable()) t.join();
}

void Worker_Thread::Set_Waker(std::function<void()> wake) {
  std::lock_guard lk(s_->m);
  s_->waker = std::move(wake);
}
