#pragma once

#include <vector>

namespace pccn
{
// Dense, row-major, double-precision matrix. The circuits simulated here have
// about a dozen unknowns, so even the banded routines keep dense storage and
// merely skip the entries outside the band.
class Matrix
{
public:
    Matrix() = default;
    Matrix (int numRows, int numCols);

    // Sets the size and fills every entry with 0.
    void resize (int numRows, int numCols);
    void setZero();

    double& operator() (int row, int col) { return data[static_cast<std::size_t> (row * cols + col)]; }
    double operator() (int row, int col) const { return data[static_cast<std::size_t> (row * cols + col)]; }

    // In-place Doolittle LU with partial row pivoting. On failure the matrix
    // and perm stay as far as the elimination got; nothing is restored.
    bool luDecompose (std::vector<int>& perm);
    void luSolve (const std::vector<int>& perm, const std::vector<double>& b, std::vector<double>& x) const;
    void multiply (const std::vector<double>& x, std::vector<double>& y) const;

    // In-place LU without pivoting that reads and writes only the band.
    bool bandedLU (int bandwidth);
    void bandedSolve (const std::vector<double>& b, std::vector<double>& x, int bandwidth) const;

    // Adds g between two 1-based circuit nodes; node 0 (ground) has no row.
    void stampConductance (int node1, int node2, double g);

    // Largest distance from the diagonal of a present entry once the
    // unknowns are renumbered by order.
    int bandwidth (const std::vector<int>& order) const;

    int rows = 0;
    int cols = 0;
    std::vector<double> data;
};

// Entries whose magnitude does not exceed this count as structurally absent.
constexpr double presenceThreshold = 1e-30;
} // namespace pccn
