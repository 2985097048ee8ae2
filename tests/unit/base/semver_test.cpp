#include "base/semver.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sash {
namespace {

struct Parsed {
  std::string text;
  std::uint64_t major, minor, patch;
  std::string pre_release, build;
};

void PrintTo(const Parsed& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SemVerParses : public ::testing::TestWithParam<Parsed> {};

TEST_P(SemVerParses, FieldsAndRoundTrip) {
  const Parsed& c = GetParam();
  const auto v = parse_semver(c.text);
  ASSERT_TRUE(v.ok()) << c.text << ": " << v.error();
  EXPECT_EQ(v->major, c.major);
  EXPECT_EQ(v->minor, c.minor);
  EXPECT_EQ(v->patch, c.patch);
  EXPECT_EQ(v->pre_release, c.pre_release);
  EXPECT_EQ(v->build, c.build);
  EXPECT_EQ(v->to_string(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SemVerParses,
    ::testing::Values(Parsed{"1.0.0", 1, 0, 0, "", ""}, Parsed{"0.0.0", 0, 0, 0, "", ""},
                      Parsed{"10.20.30", 10, 20, 30, "", ""},
                      Parsed{"1.0.0-alpha", 1, 0, 0, "alpha", ""},
                      Parsed{"1.0.0-alpha.1", 1, 0, 0, "alpha.1", ""},
                      Parsed{"1.0.0-0.3.7", 1, 0, 0, "0.3.7", ""},
                      Parsed{"1.0.0-x-y-z.--", 1, 0, 0, "x-y-z.--", ""},
                      Parsed{"1.0.0+20130313144700", 1, 0, 0, "", "20130313144700"},
                      Parsed{"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, "beta", "exp.sha.5114f85"},
                      Parsed{"1.0.0+001", 1, 0, 0, "", "001"},
                      Parsed{"18446744073709551615.0.0", 18446744073709551615ull, 0, 0, "", ""}));

struct Rejected {
  std::string text;
  std::string message_part;
};

void PrintTo(const Rejected& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SemVerRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(SemVerRejects, WithAMessageNamingTheProblem) {
  const auto v = parse_semver(GetParam().text);
  ASSERT_FALSE(v.ok()) << GetParam().text;
  EXPECT_NE(v.error().find(GetParam().message_part), std::string::npos) << v.error();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SemVerRejects,
    ::testing::Values(
        Rejected{"", "expected major.minor.patch"}, Rejected{"1", "expected major.minor.patch"},
        Rejected{"1.2", "expected major.minor.patch"},
        Rejected{"1.2.3.4", "expected major.minor.patch"},
        Rejected{"01.0.0", "major has a leading zero"},
        Rejected{"1.02.0", "minor has a leading zero"},
        Rejected{"1.0.00", "patch has a leading zero"}, Rejected{"1..0", "minor is empty"},
        Rejected{"a.b.c", "major is not a number"}, Rejected{" 1.0.0", "major is not a number"},
        Rejected{"1.0.0-", "pre-release identifier \"\" is empty"},
        Rejected{"1.0.0-a..b", "is empty"},
        Rejected{"1.0.0-01", "pre-release identifier \"01\" has a leading zero"},
        Rejected{"1.0.0+", "build identifier \"\" is empty"},
        Rejected{"1.0.0+a+b", "may hold only"}, Rejected{"1.0.0-é", "may hold only"},
        Rejected{"18446744073709551616.0.0", "major is too large"}));

TEST(SemVer, PrecedenceFollowsTheStandardChain) {
  // Each is lower than the next.
  const char* chain[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                         "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                         "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                         "1.1.0",       "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    const auto a = parse_semver(chain[i]);
    const auto b = parse_semver(chain[i + 1]);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a->precedence(*b), std::strong_ordering::less) << chain[i] << " < " << chain[i + 1];
    EXPECT_EQ(b->precedence(*a), std::strong_ordering::greater)
        << chain[i + 1] << " > " << chain[i];
  }
}

TEST(SemVer, BuildMetadataDoesNotAffectPrecedenceButDoesEquality) {
  const auto a = parse_semver("1.0.0+a");
  const auto b = parse_semver("1.0.0+b");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->precedence(*b), std::strong_ordering::equal);
  EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace sash
