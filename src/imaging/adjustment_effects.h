// Tables the colour-adjustment effects compute, exposed for tests.
#pragma once

#include <cstdint>

namespace mrv::effects {

// The two tables of "Levels": the input range (black point lo, white point
// hi, a two-piece ramp through their midpoint) and the output range.
void levelsInputTable(double p1, double p2, uint8_t table[256]);
void levelsOutputTable(double p3, double p4, uint8_t table[256]);

}  // namespace mrv::effects
