// The solver's sweep: the step of sweep_impl.h with no observer attached, compiled once.
// O(log n) per segment.
#include "solver/sweep_impl.h"

namespace vesqor {

template class basic_sweep<no_observer>;

}  // namespace vesqor
