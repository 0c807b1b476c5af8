// The history of views: adding, going back and forward, the entries a new view drops, and the
// ends where nothing happens.
#include "core/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_names.h"

namespace {
const TShownView A{DefaultRegion, 1000};
const TShownView B{{-0.75, 0.1, 0.01}, 1000};
const TShownView C{{-0.75, 0.1, 0.01}, 5000};  // B's square at another limit
const TShownView D{{-0.745, 0.11, 0.001}, 5000};

// Steps: 'a'..'d' add that view, '<' goes back, '>' goes forward. Expected: after each step, the
// view returned by a move ('-' when nothing happened, ' ' for adds), then the size and position.
struct THistoryCase {
  const char* Name;
  const char* Steps;
  const char* Moves;
  std::size_t Size, Current;
};

const THistoryCase Cases[] = {
    {"empty_history_goes_nowhere", "<>", "--", 0, 0},
    {"one_view_has_no_neighbours", "a<>", " --", 1, 0},
    {"back_and_forward_through_three", "abc<<>>>", "   babc-", 3, 2},
    {"back_at_the_start_stays", "ab<<<", "  a--", 2, 0},
    {"a_new_view_after_going_back_drops_those_ahead", "abc<<d>", "   ba -", 2, 1},
    {"the_same_view_again_adds_nothing", "aabb", "    ", 2, 1},
    {"the_same_square_at_another_limit_is_a_new_view", "bc<", "  b", 2, 0},
    {"the_current_view_after_going_back_adds_nothing", "abc<b>", "   b c", 3, 2},
};

TShownView ViewOf(char Name) {
  switch (Name) {
    case 'a':
      return A;
    case 'b':
      return B;
    case 'c':
      return C;
    default:
      return D;
  }
}

class HistoryTest : public ::testing::TestWithParam<THistoryCase> {};

TEST_P(HistoryTest, MovesLikeABrowser) {
  const THistoryCase& c = GetParam();
  THistory history;
  const std::string steps = c.Steps, moves = c.Moves;
  ASSERT_EQ(steps.size(), moves.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i) + " '" + steps[i] + "'");
    if (steps[i] == '<' || steps[i] == '>') {
      const std::optional<TShownView> view = steps[i] == '<' ? history.Back() : history.Forward();
      if (moves[i] == '-') {
        EXPECT_FALSE(view.has_value());
      } else {
        ASSERT_TRUE(view.has_value());
        EXPECT_TRUE(*view == ViewOf(moves[i]));
      }
    } else {
      history.Add(ViewOf(steps[i]));
    }
  }
  EXPECT_EQ(history.Size(), c.Size);
  EXPECT_EQ(history.Current(), c.Current);
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryTest, ::testing::ValuesIn(Cases), CaseName());
}  // namespace
