#include "circuit/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
    perm.resize (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        perm[static_cast<std::size_t> (i)] = i;

    auto& a = *this;
    for (int i = 0; i < n; ++i)
    {
        // Strict comparison: among equal magnitudes the upper row stays.
        int pivotRow = i;
        double largest = std::abs (a (i, i));
        for (int r = i + 1; r < n; ++r)
        {
            const double v = std::abs (a (r, i));
            if (v > largest)
            {
                largest = v;
                pivotRow = r;
            }
        }

        if (largest < presenceThreshold)
            return false;

        if (pivotRow != i)
        {
            for (int c = 0; c < n; ++c)
                std::swap (a (i, c), a (pivotRow, c));
            std::swap (perm[static_cast<std::size_t> (i)], perm[static_cast<std::size_t> (pivotRow)]);
        }

        if (i == n - 1)
            return true;

        const double reciprocal = 1.0 / a (i, i);
        for (int k = i + 1; k < n; ++k)
        {
            a (k, i) = a (k, i) * reciprocal;
            const double multiplier = a (k, i);
            for (int l = i + 1; l < n; ++l)
                a (k, l) -= a (i, l) * multiplier;
        }
    }
    return true;
}

void Matrix::luSolve (const std::vector<int>& perm, const std::vector<double>& b, std::vector<double>& x) const
{
    const int n = rows;
    const auto& a = *this;
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t> (i)] = b[static_cast<std::size_t> (perm[static_cast<std::size_t> (i)])];

    for (int j = 1; j < n; ++j)
    {
        double sum = 0.0;
        for (int k = 0; k < j; ++k)
            sum += a (j, k) * x[static_cast<std::size_t> (k)];
        x[static_cast<std::size_t> (j)] -= sum;
    }

    for (int j = n - 1; j >= 0; --j)
    {
        double sum = 0.0;
        for (int k = j + 1; k < n; ++k)
            sum += a (j, k) * x[static_cast<std::size_t> (k)];
        x[static_cast<std::size_t> (j)] = (x[static_cast<std::size_t> (j)] - sum) / a (j, j);
    }
}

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

bool Matrix::bandedLU (int w)
{
    const int n = rows;
    auto& a = *this;
    for (int i = 0; i < n; ++i)
    {
        if (std::abs (a (i, i)) < presenceThreshold)
            return false;

        const int end = std::min (n, i + w + 1);
        for (int j = i + 1; j < end; ++j)
        {
            // A vanishing entry is left as it is and eliminates nothing.
            if (std::abs (a (j, i)) < presenceThreshold)
                continue;

            a (j, i) = a (j, i) * (1.0 / a (i, i));
            const double multiplier = a (j, i);
            for (int k = i + 1; k < end; ++k)
                a (j, k) -= multiplier * a (i, k);
        }
    }
    return true;
}

void Matrix::bandedSolve (const std::vector<double>& b, std::vector<double>& x, int w) const
{
    const int n = rows;
    const auto& a = *this;
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t> (i)] = b[static_cast<std::size_t> (i)];

    for (int k = 1; k < n; ++k)
    {
        double sum = 0.0;
        for (int l = std::max (0, k - w); l < k; ++l)
            sum += a (k, l) * x[static_cast<std::size_t> (l)];
        x[static_cast<std::size_t> (k)] -= sum;
    }

    for (int i = n - 1; i >= 0; --i)
    {
        double sum = 0.0;
        const int end = std::min (n, i + w + 1);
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
