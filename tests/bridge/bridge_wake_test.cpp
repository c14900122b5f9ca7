// The bridge's event notification: the program opens the bridge as it opens the native driver,
// giving it the worker's wake event, and the bridge's receiver signals that event when a
// transfer lands with bytes, so the worker needs no 4 ms poll. The waits only catch a hang.
#include "acquisition/sc_thread.h"
#include "bridge_fixture.h"
#include "platform/wake_event.h"

namespace bridge_test {
namespace {

using Wake = Bridge_Chip;

constexpr int Hang_Ms = 60000;

// The open configured the notification: bytes the source sends wake a waiter that makes no
// driver call, and what woke it is in the queue. Nothing is signalled while nothing arrives.
TEST_F(Wake, ATransferBringingBytesSignalsTheProgramsEvent) {
  Wake_Event_Init(Thread_Wake_Event);
  auto source = std::make_shared<chip::Byte_Source>(30000, 3000);
  Plug_And_Open(source);
  ASSERT_NE(Ft_Entry_Table[Ft_SetEventNotification].load(), nullptr);
  Read_Queued();
  Wake_Event_Reset(Thread_Wake_Event);
  source->Start();
  std::vector<uint8_t> received;
  int wakes = 0;
  while (received.size() < 3000) {
    ASSERT_TRUE(Wake_Event_Wait(Thread_Wake_Event, Hang_Ms)) << "after " << received.size() << " bytes";
    ++wakes;
    Wake_Event_Reset(Thread_Wake_Event);
    const size_t before = received.size();
    ASSERT_TRUE(Wait_Until([&] {
      Read_Into(received);
      return received.size() > before;
    })) << "a wake-up with nothing to read";
  }
  EXPECT_EQ(First_Out_Of_Order(received, 0), received.size());
  EXPECT_GE(wakes, 1);
}

// Notification switched off (mask 0): the receiver no longer signals the event.
TEST_F(Wake, NoSignalOnceTheNotificationIsSwitchedOff) {
  Wake_Event_Init(Thread_Wake_Event);
  auto source = std::make_shared<chip::Byte_Source>(300000, 3000);
  Plug_And_Open(source);
  ASSERT_EQ(Usb_FT_SetEventNotification(Usb_Handle, 0, nullptr), FT_OK);
  Wake_Event_Reset(Thread_Wake_Event);
  source->Start();
  std::vector<uint8_t> received;
  ASSERT_TRUE(Wait_Until([&] {
    Read_Into(received);
    return received.size() >= 3000;
  }));
  EXPECT_FALSE(Wake_Event_Wait(Thread_Wake_Event, 0));
}

}  // namespace
}  // namespace bridge_test
