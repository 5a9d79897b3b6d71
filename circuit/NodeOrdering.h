#pragma once

#include "circuit/Matrix.h"

#include <vector>

namespace pccn
{
// Reverse Cuthill-McKee numbering of the unknowns of a sparsity pattern.
// order[i] is the original index of the unknown placed at position i. Only
// row i decides the neighbours of i; the pattern is not symmetrised.
std::vector<int> reverseCuthillMcKee (const Matrix& pattern);
} // namespace pccn
