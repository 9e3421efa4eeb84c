// The page's section on how long a step of the legs lasts, per walk type: from the gait engine
// itself (GAITRA's parameter sets and its gait clock), and checked by walking the engine at each
// speed step of the type. Throws std::runtime_error when the walked steps do not last what the
// sets say.
#pragma once

#include <string>

namespace host::motions_page {

std::string StepSection();

}  // namespace host::motions_page
