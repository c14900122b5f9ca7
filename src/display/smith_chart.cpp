#include "display/smith_chart.h"

// The Smith chart is not drawn yet.

void Draw_Smith_Chart(Canvas&, double) {}
void Draw_Smith_Trace(Canvas&, std::span<const Complex>, int, int, int32_t, int) {}
