// Whether a command's whole process group has stopped: kivo waits for it on
// Ctrl-Z before it stops itself, so that a command still leaving its screen
// (less, an editor) is not written over by the shell kivo returns to.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "exec/shell_spawn.h"

namespace kivo::test {
namespace {

// A group of two: a leader and one member, both sleeping until killed.
struct TwoProcessGroup {
  pid_t leader = -1;
  pid_t member = -1;

  TwoProcessGroup() {
    leader = fork();
    if (leader == 0) {
      setpgid(0, 0);
      pause();
      _exit(0);
    }
    setpgid(leader, leader);
    member = fork();
    if (member == 0) {
      setpgid(0, leader);
      pause();
      _exit(0);
    }
    setpgid(member, leader);
  }
  ~TwoProcessGroup() {
    kill(-leader, SIGKILL);
    waitpid(leader, nullptr, 0);
    waitpid(member, nullptr, 0);
  }
};

// The state /proc shows lags the signal by a moment.
bool becomes(bool expected, int group) {
  for (int i = 0; i < 200; ++i) {
    if (process_group_stopped(group) == expected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(ProcessGroup, StoppedOnlyWhenEveryMemberHasStopped) {
  TwoProcessGroup group;
  ASSERT_GT(group.leader, 0);
  ASSERT_GT(group.member, 0);
  EXPECT_TRUE(becomes(false, group.leader)) << "nothing stopped yet";
  ASSERT_EQ(kill(group.leader, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(group.leader, &status, WUNTRACED), group.leader);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_FALSE(process_group_stopped(group.leader)) << "the member still runs";
  ASSERT_EQ(kill(group.member, SIGSTOP), 0);
  EXPECT_TRUE(becomes(true, group.leader));
  ASSERT_EQ(kill(-group.leader, SIGCONT), 0);
  EXPECT_TRUE(becomes(false, group.leader)) << "continued again";
}

TEST(ProcessGroup, AGroupWithNoProcessesCountsAsStopped) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  EXPECT_TRUE(process_group_stopped(gone));
}

}  // namespace
}  // namespace kivo::test
