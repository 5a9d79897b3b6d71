/*
 * Dense matrix arithmetic for the circuit solver: sizing, LU factorisation with partial pivoting
 * and its solve, a matrix-vector product, band-limited LU without pivoting and its solve,
 * conductance stamping, and bandwidth measurement under a renumbering. Both factorisations
 * overwrite the matrix in place, the unit-lower multipliers below the diagonal and the upper
 * factor on and above it. A solve therefore needs a successful factorisation and no writes to the
 * matrix in between, and luSolve also needs the perm that luDecompose filled. Bandwidths 1 to 6 go
 * to unrolled template kernels.
 */
#include "circuit/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The substitutions read x[k] right after storing x[k - 1]. Vectorised, the
// products load x in pairs, and a 16-byte load over an 8-byte store that has
// not yet retired stalls store forwarding on every row. Their sums stay
// sequential either way, so keeping them scalar changes no result.
#if defined(__GNUC__) && ! defined(__clang__)
#define ZT_SCALAR_SUBSTITUTION __attribute__ ((optimize ("no-tree-vectorize")))
#define ZT_SCALAR_LOOP
#elif defined(__clang__)
#define ZT_SCALAR_SUBSTITUTION
#define ZT_SCALAR_LOOP _Pragma ("clang loop vectorize(disable)")
#else
#define ZT_SCALAR_SUBSTITUTION
#define ZT_SCALAR_LOOP
#endif

namespace pccn
{
Matrix::Matrix (int numRows, int numCols)
{
    resize (numRows, numCols);
}

void Matrix::resize (int numRows, int numCols)
{
    rows = numRows;
    cols = numCols;
    data.assign (static_cast<std::size_t> (numRows * numCols), 0.0);
}

void Matrix::setZero()
{
    std::fill (data.begin(), data.end(), 0.0);
}

bool Matrix::luDecompose (std::vector<int>& perm)
{
    const int n = rows;
    // perm starts as the identity and follows every row swap, so perm[i] ends as the original row
    // now at position i; luSolve gathers b through it.
    perm.resize (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        perm[static_cast<std::size_t> (i)] = i;

    double* a = data.data();
    const int stride = cols;
    for (int i = 0; i < n; ++i)
    {
        // Strict comparison: among equal magnitudes the upper row stays.
        int pivotRow = i;
        // Pivot search down column i from the diagonal. Example: for [[1, 2], [3, 4]] row 1 wins
        // with 3, the rows swap, perm becomes {1, 0}, and the elimination stores 1/3 in a(1, 0)
        // and leaves 2 - 4/3 = 2/3 in a(1, 1).
        double largest = std::abs (a[i * stride + i]);
        for (int r = i + 1; r < n; ++r)
        {
            const double v = std::abs (a[r * stride + i]);
            if (v > largest)
            {
                largest = v;
                pivotRow = r;
            }
        }

        // A column whose entries from the diagonal down are all below presenceThreshold in
        // magnitude fails the factorisation.
        if (largest < presenceThreshold)
            return false;

        double* rowI = a + i * stride;
        if (pivotRow != i)
        {
            // The whole row moves, including multipliers already stored left of the diagonal, so L
            // stays in step with the permuted order.
            std::swap_ranges (rowI, rowI + n, a + pivotRow * stride);
            std::swap (perm[static_cast<std::size_t> (i)], perm[static_cast<std::size_t> (pivotRow)]);
        }

        if (i == n - 1)
            return true;

        // Each multiplier replaces the entry it eliminates and comes from one reciprocal per
        // column rather than a division per row; the banded kernels do the same.
        const double reciprocal = 1.0 / rowI[i];
        for (int k = i + 1; k < n; ++k)
        {
            double* rowK = a + k * stride;
            rowK[i] = rowK[i] * reciprocal;
            const double multiplier = rowK[i];
            for (int l = i + 1; l < n; ++l)
                rowK[l] -= rowI[l] * multiplier;
        }
    }
    return true;
}

// x and b must hold at least rows entries, and x must be a different vector from b, or the gather
// through perm would overwrite entries still to be read.
ZT_SCALAR_SUBSTITUTION void Matrix::luSolve (const std::vector<int>& perm, const std::vector<double>& b, std::vector<double>& x) const
{
    const int n = rows;
    const auto& a = *this;
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t> (i)] = b[static_cast<std::size_t> (perm[static_cast<std::size_t> (i)])];

    for (int j = 1; j < n; ++j)
    {
        double sum = 0.0;
        ZT_SCALAR_LOOP
        for (int k = 0; k < j; ++k)
            sum += a (j, k) * x[static_cast<std::size_t> (k)];
        x[static_cast<std::size_t> (j)] -= sum;
    }

    for (int j = n - 1; j >= 0; --j)
    {
        double sum = 0.0;
        ZT_SCALAR_LOOP
        for (int k = j + 1; k < n; ++k)
            sum += a (j, k) * x[static_cast<std::size_t> (k)];
        x[static_cast<std::size_t> (j)] = (x[static_cast<std::size_t> (j)] - sum) / a (j, j);
    }
}

// Only the leading rows-by-rows block takes part; y must be presized and must not be x, since y[i]
// is written while x is still read.
void Matrix::multiply (const std::vector<double>& x, std::vector<double>& y) const
{
    const int n = rows;
    for (int i = 0; i < n; ++i)
    {
        const double* row = data.data() + static_cast<std::size_t> (i * cols);
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            sum += row[j] * x[static_cast<std::size_t> (j)];
        y[static_cast<std::size_t> (i)] = sum;
    }
}

namespace
{
// The banded kernels with the bandwidth fixed at compile time, so the short
// band loops unroll. They perform the generic routines' operations in the
// same order and give bit-identical factors and solutions.
template <int W>
bool bandedLUFixed (double* a, int n, int stride)
{
    // Without pivoting, a diagonal below presenceThreshold ends the factorisation with false,
    // leaving the rows above already factored.
    for (int i = 0; i < n; ++i)
    {
        double* rowI = a + i * stride;
        if (std::abs (rowI[i]) < presenceThreshold)
            return false;

        const int end = std::min (n, i + W + 1);
        const double reciprocal = 1.0 / rowI[i];
        // Running to the fixed bound i + W + 1 and breaking at end keeps a compile-time trip count
        // while touching only the columns the generic loop touches.
        for (int j = i + 1; j < i + W + 1; ++j)
        {
            if (j >= end)
                break;
            double* rowJ = a + j * stride;
            if (std::abs (rowJ[i]) < presenceThreshold)
                continue;

            rowJ[i] = rowJ[i] * reciprocal;
            const double multiplier = rowJ[i];
            for (int k = i + 1; k < i + W + 1; ++k)
            {
                if (k >= end)
                    break;
                rowJ[k] -= multiplier * rowI[k];
            }
        }
    }
    return true;
}

// The last W values of x ride along in registers (window[d] holds the value
// d + 1 rows back), so no row waits for its predecessor's store to be
// forwarded from memory. Sums still run in ascending column order.
template <int W>
ZT_SCALAR_SUBSTITUTION void bandedSolveFixed (const double* a, int n, int stride, const double* b, double* x)
{
    double window[W] = {};
    for (int k = 0; k < n; ++k)
    {
        const double* rowK = a + k * stride;
        double xk = b[k];
        if (k > 0)
        {
            double sum = 0.0;
            // Descending d means ascending columns. Example with W = 2 and k = 5: d = 1 adds a(5,
            // 3) * x[3] from window[1], then d = 0 adds a(5, 4) * x[4] from window[0]; for k < W
            // the k - 1 - d test skips the missing columns.
            for (int d = W - 1; d >= 0; --d)
                if (k - 1 - d >= 0)
                    sum += rowK[k - 1 - d] * window[d];
            xk -= sum;
        }
        x[k] = xk;
        for (int d = W - 1; d > 0; --d)
            window[d] = window[d - 1];
        window[0] = xk;
    }

    // Back substitution refills the window so that window[d] holds x[i + 1 + d]; ascending d is
    // ascending columns, and columns at or past n are skipped.
    for (int d = 0; d < W; ++d)
        window[d] = 0.0;
    for (int i = n - 1; i >= 0; --i)
    {
        const double* rowI = a + i * stride;
        double sum = 0.0;
        for (int d = 0; d < W; ++d)
            if (i + 1 + d < n)
                sum += rowI[i + 1 + d] * window[d];
        const double xi = (x[i] - sum) / rowI[i];
        x[i] = xi;
        for (int d = W - 1; d > 0; --d)
            window[d] = window[d - 1];
        window[0] = xi;
    }
}
} // namespace

// Any bandwidth other than 1 to 6, including 0, takes the generic loop below, which for 0 only
// checks the diagonal.
bool Matrix::bandedLU (int w)
{
    switch (w)
    {
        case 1:
            return bandedLUFixed<1> (data.data(), rows, cols);
        case 2:
            return bandedLUFixed<2> (data.data(), rows, cols);
        case 3:
            return bandedLUFixed<3> (data.data(), rows, cols);
        case 4:
            return bandedLUFixed<4> (data.data(), rows, cols);
        case 5:
            return bandedLUFixed<5> (data.data(), rows, cols);
        case 6:
            return bandedLUFixed<6> (data.data(), rows, cols);
        default:
            break;
    }

    const int n = rows;
    auto& a = *this;
    for (int i = 0; i < n; ++i)
    {
        if (std::abs (a (i, i)) < presenceThreshold)
            return false;

        // Entries further than w from the diagonal are neither read nor changed, so the result is
        // an LU factor of the matrix only when every present entry lies within w of the diagonal.
        const int end = std::min (n, i + w + 1);
        const double reciprocal = 1.0 / a (i, i);
        for (int j = i + 1; j < end; ++j)
        {
            // A vanishing entry is left as it is and eliminates nothing.
            if (std::abs (a (j, i)) < presenceThreshold)
                continue;

            a (j, i) = a (j, i) * reciprocal;
            const double multiplier = a (j, i);
            for (int k = i + 1; k < end; ++k)
                a (j, k) -= multiplier * a (i, k);
        }
    }
    return true;
}

ZT_SCALAR_SUBSTITUTION void Matrix::bandedSolve (const std::vector<double>& b, std::vector<double>& x, int w) const
{
    switch (w)
    {
        case 1:
            return bandedSolveFixed<1> (data.data(), rows, cols, b.data(), x.data());
        case 2:
            return bandedSolveFixed<2> (data.data(), rows, cols, b.data(), x.data());
        case 3:
            return bandedSolveFixed<3> (data.data(), rows, cols, b.data(), x.data());
        case 4:
            return bandedSolveFixed<4> (data.data(), rows, cols, b.data(), x.data());
        case 5:
            return bandedSolveFixed<5> (data.data(), rows, cols, b.data(), x.data());
        case 6:
            return bandedSolveFixed<6> (data.data(), rows, cols, b.data(), x.data());
        default:
            break;
    }

    const int n = rows;
    const auto& a = *this;
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t> (i)] = b[static_cast<std::size_t> (i)];

    for (int k = 1; k < n; ++k)
    {
        double sum = 0.0;
        ZT_SCALAR_LOOP
        for (int l = std::max (0, k - w); l < k; ++l)
            sum += a (k, l) * x[static_cast<std::size_t> (l)];
        x[static_cast<std::size_t> (k)] -= sum;
    }

    for (int i = n - 1; i >= 0; --i)
    {
        double sum = 0.0;
        const int end = std::min (n, i + w + 1);
        ZT_SCALAR_LOOP
        for (int j = i + 1; j < end; ++j)
            sum += a (i, j) * x[static_cast<std::size_t> (j)];
        x[static_cast<std::size_t> (i)] = (x[static_cast<std::size_t> (i)] - sum) / a (i, i);
    }
}

void Matrix::stampConductance (int node1, int node2, double g)
{
    const int p = node1 - 1;
    const int q = node2 - 1;
    auto& a = *this;
    if (p >= 0)
        a (p, p) += g;
    if (q >= 0)
        a (q, q) += g;
    if (p >= 0 && q >= 0)
    {
        a (p, q) -= g;
        a (q, p) -= g;
    }
}

int Matrix::bandwidth (const std::vector<int>& order) const
{
    // pos inverts order; order must be a permutation of 0 to rows - 1, with cols no larger than
    // rows. Example: order {2, 0, 1} gives pos[0] = 1 and pos[2] = 0, so an entry at (0, 2) lies 1
    // from the diagonal.
    std::vector<int> pos (order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        pos[static_cast<std::size_t> (order[i])] = static_cast<int> (i);

    const auto& a = *this;
    int widest = 0;
    for (int j = 0; j < rows; ++j)
        for (int k = 0; k < cols; ++k)
            if (std::abs (a (j, k)) > presenceThreshold)
                widest = std::max (widest, std::abs (pos[static_cast<std::size_t> (j)] - pos[static_cast<std::size_t> (k)]));
    return widest;
}
} // namespace pccn
