// A picture's rows rendered band by band on the band engine and handed to a picture writer in the
// order its file stores them, so that memory stays near a few bands whatever the picture's size.
// What the writer does with them, and when to stop, is left to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "cli/arguments.h"
#include "cli/picture_writer.h"
#include "cli/view_text.h"
#include "core/column_painter.h"

// Asked every few milliseconds with the rows coloured so far; false stops the render.
using TRenderProgress = std::function<bool(std::int32_t RowsDone)>;

// Renders Rows of the picture that Request names (its region, limit, size and threads), or that
// Painter colours when given (a deep picture, prepared for Request's view), and hands each row to
// Writer, bottom row first when Writer.BottomUp(). False when Progress stopped it, Writer then
// holding only some of the rows.
bool RenderRows(const TRenderRequest& Request, const TRowRange& Rows, TPictureWriter& Writer,
                const TRenderProgress& Progress,
                std::shared_ptr<const TColumnPainter> Painter = nullptr);
