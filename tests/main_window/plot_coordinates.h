// Where things are on the plot control Image_M in the current plot geometry, for tests that
// press, drag and turn the wheel there.
#pragma once

#include <cmath>
#include <cstdint>

#include "window_state/mfrm.h"
#include "window_state/plot_geometry.h"

namespace plot_at {
// The row of a level (codes counted from the bottom) and the column of a cursor position.
inline int Row(double level) { return Plot_Top + Plot_Height - static_cast<int>(std::lround(level * Plot_Y_Scale)); }
inline int Col(int32_t cursor) { return Plot_Left + static_cast<int>(std::lround(cursor * Plot_X_Scale)); }
// The row of a cursor height (codes counted from the top).
inline int Cursor_Row(int32_t cursor) { return Plot_Top + static_cast<int>(std::lround(cursor * Plot_Y_Scale)); }
// The middle of the left and of the right margin.
inline int Left_Margin() { return Plot_Left / 2; }
inline int Right_Margin(const TMFrm& f) { return (Plot_Left + Plot_Width + f.Image_M.Width()) / 2; }
// One row in codes: how far a level set from a row can be from the level asked for.
inline double Row_Codes() { return 1 / Plot_Y_Scale; }
}  // namespace plot_at
