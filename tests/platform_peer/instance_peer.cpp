// A stand-in program start for the single-instance tests, run as a real second process.
//   instance_peer <program path> send [arguments...]
//     starts like the program: takes the lock, and as a second instance hands its command line
//     over; prints the result's name ("First" when it got the lock) and exits 0 when delivered
//     (taken by the running instance), 1 otherwise (busy, refused, no answer, ...).
//   instance_peer <program path> serve
//     takes the lock, prints "ready", then prints "<count> <path>" for every message it receives,
//     until it is killed or nothing arrives for a minute.
#include <poll.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/single_instance.h"

namespace {

int Send(const char* program, int argc, char** argv) {
  Single_Instance instance;
  if (instance.Acquire(program) == Instance_Role::First) {
    std::printf("First\n");
    return 3;
  }
  std::vector<const char*> args{program};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  Hand_Over_Message m = Command_Line_Hand_Over(static_cast<int>(args.size()), args.data());
  // Longer than the program waits: the test that serves it may run on a loaded machine.
  Hand_Over_Result r = instance.Hand_Over(m.arg_count, m.text, 60000);
  std::printf("%s\n", Hand_Over_Result_Name(r));
  return r == Hand_Over_Result::Delivered ? 0 : 1;
}

int Serve(const char* program) {
  Single_Instance instance;
  if (instance.Acquire(program) == Instance_Role::Second) {
    std::printf("Second\n");
    return 4;
  }
  if (instance.Listen_Fd() < 0) {
    std::printf("Error %s\n", instance.Error().c_str());
    return 5;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  pollfd p{instance.Listen_Fd(), POLLIN, 0};
  while (poll(&p, 1, 60000) > 0) {
    instance.Receive([](int count, const std::string& path) {
      std::printf("%d %s\n", count, path.c_str());
      std::fflush(stdout);
      return Hand_Over_Decision{true, {}};
    });
  }
  return 6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[2], "send") == 0) return Send(argv[1], argc - 3, argv + 3);
  if (argc == 3 && std::strcmp(argv[2], "serve") == 0) return Serve(argv[1]);
  std::fprintf(stderr, "usage: instance_peer <program path> send [arguments...] | serve\n");
  return 2;
}
