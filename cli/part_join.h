// Part files joined into the whole picture: every part is checked before anything is written (that
// each is a part file with a limit --render takes, all of one render, each part once and none
// missing), then the rows are streamed into one picture writer in its order, as the one render of
// the whole would have written them. Where the bytes go and when to stop are left to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/picture_writer.h"
#include "cli/view_text.h"

// Why the parts cannot be joined, naming the file and what is wrong with it.
class TJoinError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The parts, checked and put in order.
struct TJoinPlan {
  TView Whole;                     // the whole picture's view, without a part
  std::vector<std::string> Parts;  // part 0 first
};

// Reads every part's header and text and checks that together they make one whole picture.
// Throws TJoinError.
TJoinPlan PlanJoin(const std::vector<std::string>& Parts);

// Asked before each row is handed on, with the rows handed on so far; false stops the join.
using TJoinProgress = std::function<bool(std::int32_t RowsWritten)>;

// Streams the parts' rows into Writer (made for Plan.Whole and all its rows), in its order. A
// damaged or cut short part throws TJoinError, Writer then holding only some of the rows. False
// when Progress stopped it.
bool JoinParts(const TJoinPlan& Plan, TPictureWriter& Writer, const TJoinProgress& Progress);
