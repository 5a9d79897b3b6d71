/*
 * Checks the dense pivoting LU, the non-pivoting banded LU, conductance stamping and the reverse
 * Cuthill-McKee ordering on small matrices whose results can be traced by hand. Matrices are
 * filled row-major through makeMatrix or element access, factored in place, then solved against a
 * right-hand side made by multiplying the unfactored copy by a known solution. The banded tests
 * compare against the dense factors bit for bit, so both routines must do the same arithmetic in
 * the same order. Presence of an entry means magnitude of at least 1e-30, shared by factorisation
 * and ordering.
 */
#include "circuit/Matrix.h"
#include "circuit/NodeOrdering.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// Overwrites the storage of an n by n matrix with the given values, so rowMajor must hold n*n
// entries in row-major order.
pccn::Matrix makeMatrix (int n, const std::vector<double>& rowMajor)
{
    pccn::Matrix m (n, n);
    m.data = rowMajor;
    return m;
}

TEST (MatrixLu, AcceptsAPivotOfExactlyThePresenceThresholdAndRejectsSmaller)
{
    struct Case
    {
        double entry;
        bool factored;
    };
    // Magnitude is compared, not sign: 1e-30 and -1e-30 factor, while 5e-31 and exact zero fail.
    for (const auto& c : { Case { 5e-31, false }, Case { 1e-30, true }, Case { -1e-30, true }, Case { 0.0, false } })
    {
        auto m = makeMatrix (1, { c.entry });
        std::vector<int> perm;
        EXPECT_EQ (m.luDecompose (perm), c.factored) << c.entry;
    }
}

// Equal magnitudes keep the upper row, so no exchange happens here and the
// factors are exact small integers.
TEST (MatrixLu, KeepsTheUpperRowAmongEqualPivotsAndStoresLAndUInPlace)
{
    // Multiplier -1/1 = -1 goes below the diagonal and the pivot becomes 3 - (-1)(2) = 5, giving
    // the expected data.
    auto m = makeMatrix (2, { 1.0, 2.0, -1.0, 3.0 });
    std::vector<int> perm;
    ASSERT_TRUE (m.luDecompose (perm));
    EXPECT_EQ (perm, (std::vector<int> { 0, 1 }));
    EXPECT_EQ (m.data, (std::vector<double> { 1.0, 2.0, -1.0, 5.0 }));
}

TEST (MatrixLu, FactorsAnEmptyMatrixAndEmptiesPerm)
{
    // A default matrix has no unknowns; perm is still cleared of its stale contents.
    pccn::Matrix m;
    std::vector<int> perm { 7, 8 };
    EXPECT_TRUE (m.luDecompose (perm));
    EXPECT_TRUE (perm.empty());
}

// A zero leading pivot forces an exchange; the solve must undo it through perm.
TEST (MatrixLu, SolvesThroughARowExchange)
{
    const auto original = makeMatrix (3, { 0.0, 2.0, 1.0,
                                           4.0, 1.0, -1.0,
                                           2.0, -3.0, 5.0 });
    auto m = original;
    std::vector<int> perm;
    ASSERT_TRUE (m.luDecompose (perm));
    // Column 0 holds 0, 4, 2, so the largest magnitude, row 1, becomes the first pivot.
    EXPECT_EQ (perm[0], 1);

    const std::vector<double> expected { 1.0, -2.0, 3.0 };
    std::vector<double> b (3), x (3);
    original.multiply (expected, b);
    m.luSolve (perm, b, x);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (x[static_cast<std::size_t> (i)], expected[static_cast<std::size_t> (i)], 1e-14);
}

// A heavy diagonal keeps partial pivoting from exchanging rows (checked), so
// both factorisations perform the same operations in the same order. Sizes and
// widths cover the unrolled narrow-band kernels and the general routine.
TEST (MatrixBanded, FullWidthGivesTheSameFactorsAsThePivotingLu)
{
    for (int n : { 4, 8 })
    {
        pccn::Matrix original (n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                original (i, j) = i == j ? 20.0 : static_cast<double> ((i * 7 + j * 3) % 5 - 2) + 0.25 * j;

        auto dense = original;
        std::vector<int> perm;
        ASSERT_TRUE (dense.luDecompose (perm));
        std::vector<int> identity (static_cast<std::size_t> (n));
        for (int i = 0; i < n; ++i)
            identity[static_cast<std::size_t> (i)] = i;
        ASSERT_EQ (perm, identity);

        std::vector<double> b (static_cast<std::size_t> (n)), xDense (b.size()), xBanded (b.size());
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = 1.0 + static_cast<double> (i) * 0.5;
        dense.luSolve (perm, b, xDense);

        // A width of n - 1 already covers every off-diagonal; wider widths must not change the
        // result.
        for (int w : { n - 1, n, n + 2 })
        {
            auto banded = original;
            ASSERT_TRUE (banded.bandedLU (w));
            // Exact equality, not a tolerance, since identical operation order gives identical
            // rounding.
            EXPECT_EQ (banded.data, dense.data) << n << " bandwidth " << w;
            banded.bandedSolve (b, xBanded, w);
            EXPECT_EQ (xBanded, xDense) << n << " bandwidth " << w;
        }
    }
}

TEST (MatrixBanded, SolvesATridiagonalSystemInsideItsBand)
{
    const auto original = makeMatrix (4, { 4.0, 1.0, 0.0, 0.0,
                                           1.0, 4.0, 1.0, 0.0,
                                           0.0, 1.0, 4.0, 1.0,
                                           0.0, 0.0, 1.0, 4.0 });
    auto m = original;
    // A bandwidth of 1 reaches only the neighbouring diagonals of a tridiagonal matrix.
    ASSERT_TRUE (m.bandedLU (1));
    const std::vector<double> expected { 1.0, -1.0, 2.0, 0.5 };
    std::vector<double> b (4), x (4);
    original.multiply (expected, b);
    m.bandedSolve (b, x, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (x[static_cast<std::size_t> (i)], expected[static_cast<std::size_t> (i)], 1e-14);
}

TEST (MatrixBanded, FailsOnAZeroPivotWhereThePivotingLuExchangesRows)
{
    const auto original = makeMatrix (2, { 0.0, 1.0, 1.0, 0.0 });
    auto banded = original;
    // The banded routine never exchanges rows, so the zero at (0, 0) makes it fail.
    EXPECT_FALSE (banded.bandedLU (1));

    auto dense = original;
    std::vector<int> perm;
    EXPECT_TRUE (dense.luDecompose (perm));
    EXPECT_EQ (perm, (std::vector<int> { 1, 0 }));
}

// A sub-diagonal entry below 1e-30 is not eliminated: it survives unchanged
// and the forward substitution then uses it as the multiplier itself.
TEST (MatrixBanded, LeavesATinySubDiagonalEntryInPlaceAsAMultiplier)
{
    for (int w : { 1, 9 })
    {
        auto m = makeMatrix (2, { 2.0, 1.0, 1e-31, 3.0 });
        ASSERT_TRUE (m.bandedLU (w));
        EXPECT_EQ (m.data, (std::vector<double> { 2.0, 1.0, 1e-31, 3.0 }));

        std::vector<double> x (2);
        // Forward substitution gives 0 - 1e-31 * 1e31 = -1 in the second row, then back
        // substitution gives -1/3.
        m.bandedSolve ({ 1e31, 0.0 }, x, w);
        EXPECT_DOUBLE_EQ (x[1], -1.0 / 3.0) << w;
    }
}

// Node 0 is ground and node k maps to row k - 1, so on a 3 by 3 matrix node 3 is index 8 and nodes
// 2 and 3 touch indices 4, 5, 7 and 8.
TEST (MatrixStamp, AddsAConductanceBetweenNodesAndDropsGround)
{
    struct Case
    {
        int node1, node2;
        std::vector<double> expected;
    };
    const double g = 0.25;
    const std::vector<Case> cases {
        { 0, 3, { 0, 0, 0, 0, 0, 0, 0, 0, g } },
        { 3, 0, { 0, 0, 0, 0, 0, 0, 0, 0, g } },
        { 2, 3, { 0, 0, 0, 0, g, -g, 0, -g, g } },
        { 1, 1, { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 0, 0, { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        pccn::Matrix m (3, 3);
        m.stampConductance (c.node1, c.node2, g);
        EXPECT_EQ (m.data, c.expected) << c.node1 << "-" << c.node2;
    }
}

struct OrderingCase
{
    const char* name;
    int n;
    std::vector<std::pair<int, int>> entries; // present off-diagonal entries
    // Whether ones are placed on the diagonal before the off-diagonal entries.
    bool diagonal;
    // Expected permutation from reverseCuthillMcKee, and the bandwidth measured under that
    // permutation.
    std::vector<int> order;
    int bandwidth;
};

std::vector<std::pair<int, int>> bothWays (std::vector<std::pair<int, int>> edges)
{
    // The count is taken first so appended reversed pairs are not mirrored again.
    const auto count = edges.size();
    for (std::size_t i = 0; i < count; ++i)
        edges.emplace_back (edges[i].second, edges[i].first);
    return edges;
}

TEST (NodeOrdering, ReverseCuthillMcKeeOrdersAndMeasuresTheBand)
{
    const std::vector<OrderingCase> cases {
        { "path", 3, bothWays ({ { 0, 1 }, { 1, 2 } }), true, { 2, 1, 0 }, 1 },
        { "star", 4, bothWays ({ { 0, 1 }, { 0, 2 }, { 0, 3 } }), true, { 3, 2, 0, 1 }, 2 },
        { "diagonal only", 3, {}, true, { 2, 1, 0 }, 0 },
        { "two components", 5, bothWays ({ { 0, 1 }, { 1, 2 }, { 3, 4 } }), true, { 4, 3, 2, 1, 0 }, 1 },
        { "unsymmetric", 3, { { 0, 1 } }, true, { 0, 2, 1 }, 2 },
        { "empty", 3, {}, false, { 2, 1, 0 }, 0 },
        { "no unknowns", 0, {}, false, {}, 0 },
    };
    for (const auto& c : cases)
    {
        pccn::Matrix pattern (c.n, c.n);
        for (int i = 0; c.diagonal && i < c.n; ++i)
            pattern (i, i) = 1.0;
        for (const auto& [r, col] : c.entries)
            pattern (r, col) = 1.0;

        const auto order = pccn::reverseCuthillMcKee (pattern);
        EXPECT_EQ (order, c.order) << c.name;
        EXPECT_EQ (pattern.bandwidth (order), c.bandwidth) << c.name;
    }
}

// Entries at or below 1e-30 are structurally absent for both routines.
TEST (NodeOrdering, IgnoresEntriesAtThePresenceThreshold)
{
    pccn::Matrix pattern (3, 3);
    pattern (0, 2) = 1e-30;
    pattern (2, 0) = -1e-30;
    pattern (1, 2) = 2e-30;
    const auto order = pccn::reverseCuthillMcKee (pattern);
    // Only (1, 2) counts, so under the identity order the bandwidth is 1 rather than the 2 that
    // (0, 2) would give.
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 0 }));
    EXPECT_EQ (pattern.bandwidth ({ 0, 1, 2 }), 1);
}
} // namespace
