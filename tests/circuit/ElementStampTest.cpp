#include "circuit/Circuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double vt = 0.02585;

TEST (LinearStamps, ResistorAndCapacitorWriteOnlyTheirOwnMatrix)
{
    pccn::Resistor r ("R", 2, 0, 1000.0);
    pccn::Capacitor c ("C", 2, 3, 1e-6);
    pccn::Matrix g (3, 3), cap (3, 3);
    std::vector<double> b (3, 0.0);
    pccn::StampContext context;
    context.G = &g;
    context.C = &cap;
    context.b = &b;
    context.nodeCount = 3;

    r.stamp (context, 0.0);
    EXPECT_EQ (g.data, (std::vector<double> { 0, 0, 0, 0, 0.001, 0, 0, 0, 0 }));
    EXPECT_EQ (cap.data, std::vector<double> (9, 0.0));

    c.stamp (context, 0.0);
    EXPECT_EQ (cap.data, (std::vector<double> { 0, 0, 0, 0, 1e-6, -1e-6, 0, -1e-6, 1e-6 }));
    EXPECT_EQ (b, std::vector<double> (3, 0.0));
}

TEST (LinearStamps, VoltageSourceWritesIncidenceAndItsValueWithTheOffsetOnlyPerSample)
{
    struct Case
    {
        bool perSample;
        int elementIndex;
        double input;
        double expected;
    };
    const Case cases[] = {
        { false, -1, 0.0, 10.0 },
        { true, 0, 0.5, 10.5 },
        { true, 4, -0.25, 9.75 },
        { true, -1, 0.5, 10.0 },
        { false, 0, 0.5, 10.0 },
    };
    for (const auto& c : cases)
    {
        pccn::VoltageSource source ("V", 1, 0, 10.0);
        source.branch = 0;
        pccn::Matrix g (4, 4);
        std::vector<double> b (4, 0.0);
        pccn::StampContext context;
        context.G = &g;
        context.b = &b;
        context.nodeCount = 3;
        context.perSample = c.perSample;
        context.elementIndex = c.elementIndex;
        context.input = c.input;
        source.stamp (context, 0.0);

        pccn::Matrix expectedG (4, 4);
        expectedG (0, 3) = 1.0;
        expectedG (3, 0) = 1.0;
        EXPECT_EQ (g.data, expectedG.data);
        EXPECT_EQ (b, (std::vector<double> { 0, 0, 0, c.expected }));
    }
}

TEST (LinearStamps, VoltageSourceBetweenNodesPointsItsCurrentFromPlusToMinus)
{
    pccn::VoltageSource source ("V", 2, 1, 3.0);
    source.branch = 1;
    pccn::Matrix g (4, 4);
    std::vector<double> b (4, 0.0);
    pccn::StampContext context;
    context.G = &g;
    context.b = &b;
    context.nodeCount = 2;
    source.stamp (context, 0.0);

    pccn::Matrix expected (4, 4);
    expected (1, 3) = 1.0;
    expected (3, 1) = 1.0;
    expected (0, 3) = -1.0;
    expected (3, 0) = -1.0;
    EXPECT_EQ (g.data, expected.data);
    EXPECT_EQ (b, (std::vector<double> { 0, 0, 0, 3.0 }));
}

TEST (LinearStamps, GroundedSourceStampsOnlyItsValue)
{
    pccn::VoltageSource source ("V", 0, 0, 2.0);
    source.branch = 0;
    pccn::Matrix g (2, 2);
    std::vector<double> b (2, 0.0);
    pccn::StampContext context;
    context.G = &g;
    context.b = &b;
    context.nodeCount = 1;
    source.stamp (context, 0.0);
    EXPECT_EQ (g.data, std::vector<double> (4, 0.0));
    EXPECT_EQ (b, (std::vector<double> { 0, 2.0 }));
}

// Stamps a transistor at the node voltages x into fresh Gnl and inl.
struct Linearisation
{
    pccn::Matrix gnl;
    std::vector<double> inl;

    // Gnl x - inl: the terminal currents into the device at the point x.
    std::vector<double> currents (const std::vector<double>& x) const
    {
        std::vector<double> y (x.size());
        gnl.multiply (x, y);
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] -= inl[i];
        return y;
    }
};

Linearisation linearise (pccn::Component& q, const std::vector<double>& x)
{
    const int n = static_cast<int> (x.size());
    Linearisation result { pccn::Matrix (n, n), std::vector<double> (x.size(), 0.0) };
    pccn::StampContext context;
    context.Gnl = &result.gnl;
    context.inl = &result.inl;
    context.x = &x;
    context.nodeCount = n;
    q.stampNonlinear (context);
    return result;
}

TEST (TransistorStamp, AtEqualVoltagesStampsPureSlopesAndNoCurrent)
{
    pccn::NPN_BJT q ("Q", 1, 2, 3, 1e-15, 300.0, 1.0, 80.0);
    EXPECT_EQ (q.vLimit, 0.75);
    EXPECT_TRUE (q.isNonlinear());
    EXPECT_EQ (q.extraUnknowns(), 0);

    const auto lin = linearise (q, { 0.3, 0.3, 0.3 });
    const double g = 1e-15 / vt;
    // Rows and columns: base, collector, emitter. Early factor is 1 at vbc 0.
    const std::vector<double> expected {
        g / 300.0 + g, -g, -g / 300.0,
        -g, 2.0 * g, -g,
        -g / 300.0, -g, g + g / 300.0
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (lin.gnl.data[i], expected[i], 1e-15 * g) << i;
    EXPECT_EQ (lin.inl, std::vector<double> (3, 0.0));
}

// Independent Ebers-Moll terminal currents (base, collector, emitter) of an NPN.
std::vector<double> npnCurrents (double vbe, double vbc, double is, double bf, double br, double vaf)
{
    const double iF = is * (std::exp (vbe / vt) - 1.0);
    const double iR = is * (std::exp (vbc / vt) - 1.0);
    const double e = std::max (0.1, 1.0 - vbc / vaf);
    const double ib = iF / bf + iR / br;
    const double ic = (iF - iR) * e - iR / br;
    return { ib, ic, -(ib + ic) };
}

// Gnl x - inl must give back the terminal currents where neither junction is
// clamped; the PNP mirror of the same bias gives the same slopes and the
// negated currents.
TEST (TransistorStamp, LinearisationReproducesTerminalCurrentsAndPnpMirrorsNpn)
{
    pccn::NPN_BJT npn ("Q", 1, 2, 3, 1e-15, 300.0, 1.0, 80.0);
    pccn::PNP_BJT pnp ("Q", 1, 2, 3, 1e-15, 300.0, 1.0, 80.0);

    struct Case
    {
        double vbe, vbc;
    };
    for (const auto& c : { Case { 0.6, 0.0 }, Case { 0.65, -5.0 }, Case { 0.3, 0.5 }, Case { -2.0, -3.0 } })
    {
        const std::vector<double> npnX { 1.0, 1.0 - c.vbc, 1.0 - c.vbe };
        const std::vector<double> pnpX { -1.0, -1.0 + c.vbc, -1.0 + c.vbe };
        const auto n = linearise (npn, npnX);
        const auto p = linearise (pnp, pnpX);
        const auto expected = npnCurrents (c.vbe, c.vbc, 1e-15, 300.0, 1.0, 80.0);
        const auto fromNpn = n.currents (npnX);
        const auto fromPnp = p.currents (pnpX);

        EXPECT_EQ (p.gnl.data, n.gnl.data);
        double scale = 1e-18;
        for (double i : expected)
            scale = std::max (scale, std::abs (i));
        // The companion form cancels large terms (g v against I): allow a few
        // ulps of the largest conductance times the voltages involved.
        const double tolerance = 1e-9 * scale;
        for (std::size_t t = 0; t < 3; ++t)
        {
            EXPECT_NEAR (fromNpn[t], expected[t], tolerance) << c.vbe << " " << c.vbc << " terminal " << t;
            EXPECT_NEAR (fromPnp[t], -expected[t], tolerance) << c.vbe << " " << c.vbc << " terminal " << t;
        }
    }
}

// Beyond vLimit the stamp is the one at vLimit exactly, companion included.
// The voltages are binary fractions so both points have the same vbc.
TEST (TransistorStamp, ClampsTheJunctionAtItsLimit)
{
    pccn::NPN_BJT q ("Q", 1, 2, 3, 1e-15, 300.0, 1.0, 80.0, 0.75);
    const auto beyond = linearise (q, { 1.0, 5.0, 0.125 });
    const auto atLimit = linearise (q, { 0.875, 4.875, 0.125 });
    EXPECT_EQ (beyond.gnl.data, atLimit.gnl.data);
    EXPECT_EQ (beyond.inl, atLimit.inl);
    EXPECT_TRUE (std::isfinite (linearise (q, { 1e6, -1e6, -1e6 }).gnl.data[0]));
}

// With the base and emitter at 0 V, gbe = Is/VT and the collector row's
// emitter entry is -gbe * e, which reveals the Early factor.
TEST (TransistorStamp, EarlyFactorIsFlooredAtATenth)
{
    struct Case
    {
        double vaf, collector, early;
    };
    for (const auto& c : { Case { 0.5, -0.75, 0.1 }, Case { 0.5, -2.0, 0.1 }, Case { 80.0, 8.0, 1.1 }, Case { 80.0, 0.0, 1.0 } })
    {
        pccn::NPN_BJT q ("Q", 1, 2, 3, 1e-15, 300.0, 1.0, c.vaf);
        const auto lin = linearise (q, { 0.0, c.collector, 0.0 });
        EXPECT_NEAR (-lin.gnl (1, 2) / (1e-15 / vt), c.early, 1e-12) << c.vaf << " " << c.collector;
    }
}

// A grounded base is a base at 0 V without its row and column.
TEST (TransistorStamp, GroundedBaseDropsOnlyTheBaseRowAndColumn)
{
    pccn::NPN_BJT grounded ("Q", 0, 1, 2, 1e-15, 400.0, 1.0, 110.0);
    pccn::NPN_BJT wired ("Q", 3, 1, 2, 1e-15, 400.0, 1.0, 110.0);
    const auto g = linearise (grounded, { 3.0, -0.62, 0.0 });
    const auto w = linearise (wired, { 3.0, -0.62, 0.0 });
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ (g.gnl (r, c), (r < 2 && c < 2) ? w.gnl (r, c) : 0.0) << r << "," << c;
    EXPECT_EQ (g.inl[0], w.inl[0]);
    EXPECT_EQ (g.inl[1], w.inl[1]);
    EXPECT_EQ (g.inl[2], 0.0);
}

// Base and collector on one node: their rows and columns land together and add.
TEST (TransistorStamp, DiodeConnectedPnpAddsBaseAndCollectorRows)
{
    pccn::PNP_BJT diode ("Q", 1, 1, 2, 1e-15, 300.0, 1.0, 80.0);
    pccn::PNP_BJT split ("Q", 1, 3, 2, 1e-15, 300.0, 1.0, 80.0);
    const auto d = linearise (diode, { 14.4, 15.0 });
    const auto s = linearise (split, { 14.4, 15.0, 14.4 });

    auto folded = [&s] (int r, int c)
    {
        auto entry = [&s, c] (int row)
        { return s.gnl (row, c) + (c == 0 ? s.gnl (row, 2) : 0.0); };
        return entry (r) + (r == 0 ? entry (2) : 0.0);
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (d.gnl (r, c), folded (r, c), 1e-12 * std::abs (folded (r, c))) << r << "," << c;
    EXPECT_NEAR (d.inl[0], s.inl[0] + s.inl[2], 1e-12 * std::abs (s.inl[0]));
    EXPECT_NEAR (d.inl[1], s.inl[1], 1e-12 * std::abs (s.inl[1]));
}
} // namespace
