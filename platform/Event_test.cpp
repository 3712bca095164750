/*
 * Tests Event as a manual-reset signal: a second Set changes nothing, the event stays set through
 * any number of waits until Reset, and its descriptor polls readable exactly while set. WaitAny
 * gives the index of a set event, the lower index when both are, or kTimeout, and a Set on another
 * thread ends a wait in progress.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

namespace {

using platform::Event;

TEST(EventTest, StaysSignalledUntilReset) {
  Event event;
  EXPECT_FALSE(event.IsSet());
  // A zero timeout only looks at the state and returns at once.
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(Event::kInfinite));  // manual reset: still set
  // Ready for reading as long as the event is set, so the event can join a poll loop beside other
  // descriptors.
  pollfd p{event.Descriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1);
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_EQ(poll(&p, 1, 0), 0);
}

TEST(EventTest, WaitAnyPrefersTheEarlierEventAndTimesOut) {
  Event stop;
  Event data;
  Event* both[] = {&stop, &data};
  EXPECT_EQ(Event::WaitAny(both, 2, 50), Event::kTimeout);
  data.Set();
  EXPECT_EQ(Event::WaitAny(both, 2, 0), 1);
  stop.Set();
  EXPECT_EQ(Event::WaitAny(both, 2, 0), 0);
}

TEST(EventTest, SetFromAnotherThreadEndsAWait) {
  Event event;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    event.Set();
  });
  // The long timeout only bounds a failing run; the setter ends the wait after about 100 ms.
  EXPECT_TRUE(event.Wait(10000));
  setter.join();
}

}  // namespace
