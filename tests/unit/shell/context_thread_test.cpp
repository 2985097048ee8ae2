/*
 * Checks that create_context_on_thread runs its factory on a thread other than the caller's, with
 * an 8 MiB stack and a fixed name, and returns the factory's context. It also checks that a fatal
 * error inside the factory ends the whole process with code 101 and a fixed notice. The factory
 * writes what it observes into locals captured by reference, which are read only after the call
 * returns.
 */
#include "shell/context_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "base/fatal.hpp"
#include "context/app_context.hpp"
#include "context/content_table.hpp"

namespace sash {
namespace {

TEST(ContextThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
  std::size_t stack_size = 0;
  std::string report_name;
  char os_name[32] = {};
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  AppContext context = create_context_on_thread([&] {
    other_thread = pthread_equal(pthread_self(), caller) == 0;
    pthread_attr_t attr;
    // If the attributes cannot be read, stack_size stays 0 and the size check below fails.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &stack_size);
      pthread_attr_destroy(&attr);
    }
    report_name = current_thread_name();
    pthread_getname_np(pthread_self(), os_name, sizeof os_name);
    return make_generated_context(ContentTable(builtin_content_data()));
  });
  EXPECT_TRUE(other_thread);
  // 0x800000 is 8 × 1024 × 1024 bytes, that is 8 MiB.
  EXPECT_EQ(stack_size, 0x800000U);
  EXPECT_EQ(report_name, "sash-context-creation");
  EXPECT_STREQ(os_name, "sash-context-cr");  // the system keeps 15 bytes
  EXPECT_EQ(context.config.identifier, "com.brontile.kwondorit.desktop");
}

TEST(ContextThreadDeathTest, AFatalErrorEndsTheProcessWith101AndTheNotice) {
  // The threadsafe style re-runs the test binary for the child instead of only forking, since the
  // code under test starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected output is matched as a regular expression: a panic line naming the thread, the
  // fatal message, then the closing line about context creation.
  EXPECT_EXIT(
      {
        static_cast<void>(
            create_context_on_thread([]() -> AppContext { fatal("broken compiled-in value"); }));
      },
      ::testing::ExitedWithCode(101),
      "thread 'sash-context-creation' panicked at .*\nbroken compiled-in value\n"
      "the generated Sash application context failed during its creation\n");
}

}  // namespace
}  // namespace sash
