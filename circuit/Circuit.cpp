/*
 * Simulates the netlist by modified nodal analysis. prepare() stamps G and C, probes the nonlinear
 * elements for every entry that can be nonzero, renumbers the unknowns by reverse Cuthill-McKee,
 * picks banded or dense factoring and caches the sparse rows of Alin. Each step() restamps the
 * sources and runs damped Newton from the last accepted solution, refreshing only the nonlinear
 * entries. solveOperatingPoint() runs Newton densely on G + Gnl alone.
 */
#include "circuit/Circuit.h"

#include <algorithm>
#include <cmath>

namespace pccn
{
namespace
{
constexpr std::size_t idx (int i)
{
    return static_cast<std::size_t> (i);
}

// Largest absolute entry, the norm used for step limits and convergence; 0 for an empty vector.
double largestMagnitude (const std::vector<double>& v)
{
    double m = 0.0;
    for (double e : v)
        m = std::max (m, std::abs (e));
    return m;
}

// Structure probes linearise every transistor at this voltage on all unknowns,
// where each of its conductances is certainly nonzero.
constexpr double probeVoltage = 0.01;

// In a transient step the first three iterations move no unknown more than 0.2, later ones up to
// 1.0; after 30 iterations without convergence the last iterate is kept as the step's solution.
constexpr int newtonIterationLimit = 30;
constexpr int newtonDampedIterations = 3;
constexpr double newtonEarlyStepLimit = 0.2;
constexpr double newtonStepLimit = 1.0;
constexpr double newtonTolerance = 1e-6;

// The operating point starts from all zeros, so it takes smaller and more numerous steps to a
// tighter tolerance than a transient step.
constexpr int operatingPointIterationLimit = 1000;
constexpr double operatingPointStepLimit = 0.5;
constexpr double operatingPointTolerance = 1e-8;
// The operating point sees the capacitors open: an effectively infinite step.
constexpr double operatingPointDt = 1e9;
} // namespace

// A repeated name returns its existing index instead of adding a node; a new name's index is the
// new count, so the first node is 1.
int Circuit::addNode (const std::string& name)
{
    const auto found = std::find (nodeNames.begin(), nodeNames.end(), name);
    if (found != nodeNames.end())
        return static_cast<int> (found - nodeNames.begin()) + 1;
    nodeNames.push_back (name);
    return static_cast<int> (nodeNames.size());
}

int Circuit::nodeIndex (const std::string& name) const
{
    if (name == "gnd" || name == "0")
        return 0;
    const auto found = std::find (nodeNames.begin(), nodeNames.end(), name);
    return found != nodeNames.end() ? static_cast<int> (found - nodeNames.begin()) + 1 : 0;
}

// Only elements with exactly one extra unknown get a branch index, numbered in the order they are
// added.
void Circuit::addComponent (std::unique_ptr<Component> element)
{
    if (element->extraUnknowns() == 1)
        element->branch = branchCount++;
    elements.push_back (std::move (element));
}

int Circuit::componentIndex (const std::string& name) const
{
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (elements[i]->name == name)
            return static_cast<int> (i);
    return -1;
}

// Call only after every node and element is added, since the unknown count and every buffer size
// are fixed here. buildLinear fills the G and C that analyseStructure reads, and analyseStructure
// finds the gmin rows and ordering that precomputeNonlinear uses.
void Circuit::prepare (double sampleRate)
{
    dt = 1.0 / sampleRate;
    const int n = unknownCount();

    for (auto* v : { &x, &xIter, &dx, &residual, &bTotal, &rhs, &b, &inl })
        v->assign (idx (n), 0.0);
    for (auto* m : { &G, &C, &Gnl, &A, &pattern })
        m->resize (n, n);
    luPerm.assign (idx (n), 0);

    for (auto& element : elements)
        element->setup (nodeCount());

    nonlinearElements.clear();
    for (auto& element : elements)
        if (element->isNonlinear())
            nonlinearElements.push_back (element.get());

    buildLinear();
    analyseStructure();
    precomputeNonlinear();

    // The probes leave xIter at zero; x and time are reset so solveOperatingPoint and step start
    // from rest.
    std::fill (x.begin(), x.end(), 0.0);
    time = 0.0;
}

void Circuit::buildLinear()
{
    G.setZero();
    C.setZero();

    StampContext context;
    context.G = &G;
    context.C = &C;
    context.b = &b;
    context.nodeCount = nodeCount();
    context.dt = dt;
    for (auto& element : elements)
        element->stamp (context, 0.0);

    // This clears the per-element input offsets, so any written before preparing are lost.
    inputs.assign (elements.size(), 0.0);
}

// Gnl and inl keep the probe stamps for the caller to read; only xIter is put back to zero.
void Circuit::probeNonlinear()
{
    Gnl.setZero();
    std::fill (inl.begin(), inl.end(), 0.0);
    std::fill (xIter.begin(), xIter.end(), probeVoltage);
    stampNonlinearElements (dt);
    std::fill (xIter.begin(), xIter.end(), 0.0);
}

void Circuit::stampNonlinearElements (double contextDt)
{
    StampContext context;
    context.Gnl = &Gnl;
    context.inl = &inl;
    context.x = &xIter;
    context.nodeCount = nodeCount();
    context.dt = contextDt;
    for (auto* element : nonlinearElements)
        element->stampNonlinear (context);
}

// A position is structurally present if G, C or the probed Gnl has it above presenceThreshold.
// Unknowns still without a diagonal are recorded for gmin and marked present, so the renumbering
// and bandwidth account for them.
void Circuit::analyseStructure()
{
    const int n = unknownCount();
    if (n == 0)
        return;

    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            pattern (i, j) = (std::abs (G (i, j)) > presenceThreshold || std::abs (C (i, j)) > presenceThreshold) ? 1.0 : 0.0;

    probeNonlinear();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (std::abs (Gnl (i, j)) > presenceThreshold)
                pattern (i, j) = 1.0;

    gminNodes.clear();
    for (int i = 0; i < n; ++i)
    {
        if (pattern (i, i) < 0.5)
        {
            gminNodes.push_back (i);
            pattern (i, i) = 1.0;
        }
    }

    rcmOrder = reverseCuthillMcKee (pattern);
    // For the choice below: with 20 unknowns a bandwidth of 13 gives 130 < 140 and the banded
    // path, while 14 gives 140 and the dense one.
    bandwidth = pattern.bandwidth (rcmOrder);

    banded.resize (n, n);
    permRhs.assign (idx (n), 0.0);
    permSol.assign (idx (n), 0.0);

    // Integer form of "bandwidth below 70 % of the unknowns".
    useBanded = bandwidth * 10 < n * 7;
}

// Alin is the backward-Euler matrix C/dt + G with gmin on the recorded diagonals; for example 1 nF
// at 48 kHz adds 48 µS. A second probe lists the Gnl entries Newton must refresh each iteration.
void Circuit::precomputeNonlinear()
{
    const int n = unknownCount();
    if (n == 0)
        return;

    Alin.resize (n, n);
    const double invDt = 1.0 / dt;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            Alin (i, j) = invDt * C (i, j) + G (i, j);
    for (int i : gminNodes)
        Alin (i, i) += gminConductance;

    nonlinearEntries.clear();
    probeNonlinear();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (std::abs (Gnl (i, j)) > presenceThreshold)
                nonlinearEntries.emplace_back (i, j);

    buildSparseCaches();
}

void Circuit::buildSparseCaches()
{
    const int n = unknownCount();

    // Inverse of rcmOrder: with rcmOrder {2, 0, 1}, rcmPosition is {1, 2, 0}.
    rcmPosition.assign (idx (n), 0);
    for (int i = 0; i < n; ++i)
        rcmPosition[idx (rcmOrder[idx (i)])] = i;

    Matrix isNonlinear (n, n);
    for (const auto& [r, c] : nonlinearEntries)
        isNonlinear (r, c) = 1.0;

    systemEntries.clear();
    systemRowStart.assign (idx (n + 1), 0);
    capacitanceEntries.clear();
    capacitanceRowStart.assign (idx (n + 1), 0);
    for (int r = 0; r < n; ++r)
    {
        for (int c = 0; c < n; ++c)
        {
            const bool nonlinear = isNonlinear (r, c) != 0.0;
            // An entry is kept when Alin is nonzero or Gnl may be, and mapped into the banded copy
            // only if its renumbered row and column lie within the bandwidth.
            if (Alin (r, c) != 0.0 || nonlinear)
            {
                const int pr = rcmPosition[idx (r)];
                const int pc = rcmPosition[idx (c)];
                const int bandedFlat = std::abs (pr - pc) <= bandwidth ? pr * n + pc : -1;
                systemEntries.push_back ({ c, r * n + c, nonlinear, bandedFlat });
            }
            if (C (r, c) != 0.0)
                capacitanceEntries.push_back ({ c, C (r, c) });
        }
        systemRowStart[idx (r + 1)] = static_cast<int> (systemEntries.size());
        capacitanceRowStart[idx (r + 1)] = static_cast<int> (capacitanceEntries.size());
    }
}

// b is rebuilt from zero each sample, and every element is stamped with its own index and inputs
// entry at time t.
void Circuit::stampSources (double t)
{
    std::fill (b.begin(), b.end(), 0.0);

    StampContext context;
    context.b = &b;
    context.nodeCount = nodeCount();
    context.dt = dt;
    context.perSample = true;
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        context.elementIndex = static_cast<int> (i);
        context.input = inputs[i];
        elements[i]->stamp (context, t);
    }
}

// Time advances before the sources are stamped, so backward Euler evaluates them at the end of the
// step; Newton starts from the last accepted solution, and elements see only the accepted one.
void Circuit::step()
{
    time += dt;
    stampSources (time);
    xIter = x;
    solveNewton();
    x = xIter;
    for (auto& element : elements)
        element->acceptStep (x, dt);
}

bool Circuit::solveDense()
{
    const int n = unknownCount();
    if (! A.luDecompose (luPerm))
    {
        // Retried on the matrix exactly as the failed elimination left it.
        for (int i = 0; i < n; ++i)
            A (i, i) += singularRetryDiagonal;
        if (! A.luDecompose (luPerm))
            return false;
    }

    // permRhs serves as the copy of the right-hand side, so that even the
    // dense path allocates nothing.
    std::copy (dx.begin(), dx.end(), permRhs.begin());
    A.luSolve (luPerm, permRhs, dx);
    return true;
}

void Circuit::solveNewton()
{
    const int n = unknownCount();
    const double* alin = Alin.data.data();
    const double* gnl = Gnl.data.data();

    // C x / dt uses the accepted solution, which stays fixed during the solve.
    const double invDt = 1.0 / dt;
    for (int r = 0; r < n; ++r)
    {
        double sum = 0.0;
        for (int e = capacitanceRowStart[idx (r)]; e < capacitanceRowStart[idx (r + 1)]; ++e)
            sum += capacitanceEntries[idx (e)].value * x[idx (capacitanceEntries[idx (e)].column)];
        rhs[idx (r)] = sum * invDt;
    }

    for (int k = 0; k < newtonIterationLimit; ++k)
    {
        for (const auto& [r, c] : nonlinearEntries)
            Gnl (r, c) = 0.0;
        std::fill (inl.begin(), inl.end(), 0.0);
        stampNonlinearElements (dt);

        // The system matrix is Alin + Gnl. On the banded path it is written
        // straight into its renumbered copy while the residual is formed;
        // A itself is only filled when the dense fallback needs it.
        if (useBanded)
            std::fill (banded.data.begin(), banded.data.end(), 0.0);
        for (int r = 0; r < n; ++r)
        {
            double sum = 0.0;
            for (int e = systemRowStart[idx (r)]; e < systemRowStart[idx (r + 1)]; ++e)
            {
                const auto& entry = systemEntries[idx (e)];
                double value = alin[entry.flat];
                if (entry.nonlinear)
                    value += gnl[entry.flat];
                sum += value * xIter[idx (entry.column)];
                if (useBanded && entry.bandedFlat >= 0)
                    banded.data[idx (entry.bandedFlat)] = value;
            }
            bTotal[idx (r)] = b[idx (r)] + inl[idx (r)];
            // The residual is (Alin + Gnl) xIter - (C x / dt + b + inl), and its negation is the
            // right-hand side of the Newton correction.
            residual[idx (r)] = sum - (rhs[idx (r)] + bTotal[idx (r)]);
            dx[idx (r)] = -residual[idx (r)];
        }

        bool solved = false;
        if (useBanded)
        {
            // Permute into the renumbered order, solve the banded system, then scatter the
            // correction back; if the banded factorisation fails, the dense path below takes over
            // for this iteration.
            for (int i = 0; i < n; ++i)
                permRhs[idx (i)] = dx[idx (rcmOrder[idx (i)])];
            if (banded.bandedLU (bandwidth))
            {
                banded.bandedSolve (permRhs, permSol, bandwidth);
                for (int i = 0; i < n; ++i)
                    dx[idx (rcmOrder[idx (i)])] = permSol[idx (i)];
                solved = true;
            }
        }
        if (! solved)
        {
            A.data = Alin.data;
            for (const auto& [r, c] : nonlinearEntries)
                A (r, c) += Gnl (r, c);
            // If even the retried factorisation fails, Newton stops and the step keeps xIter as it
            // stands.
            if (! solveDense())
                return;
        }

        const double limit = k < newtonDampedIterations ? newtonEarlyStepLimit : newtonStepLimit;
        if (takeLimitedStep (limit, newtonTolerance))
            return;
    }
}

bool Circuit::takeLimitedStep (double limit, double tolerance)
{
    const double m = largestMagnitude (dx);
    const double s = m > limit ? limit / m : 1.0;
    for (std::size_t i = 0; i < dx.size(); ++i)
        xIter[i] += s * dx[i];

    return m < tolerance && largestMagnitude (residual) < tolerance;
}

// Dense Newton on G + Gnl with sources at time 0 and no capacitor term, clearing all of Gnl each
// iteration. Only on convergence are x and the elements' accepted state updated; otherwise x keeps
// its earlier value.
void Circuit::solveOperatingPoint()
{
    const int n = unknownCount();
    const std::size_t count = idx (n);

    stampSources (0.0);
    std::fill (xIter.begin(), xIter.end(), 0.0);

    for (int k = 0; k < operatingPointIterationLimit; ++k)
    {
        Gnl.setZero();
        std::fill (inl.begin(), inl.end(), 0.0);
        stampNonlinearElements (operatingPointDt);

        for (std::size_t e = 0; e < A.data.size(); ++e)
            A.data[e] = G.data[e] + Gnl.data[e];

        for (std::size_t i = 0; i < count; ++i)
            bTotal[i] = b[i] + inl[i];
        A.multiply (xIter, residual);
        for (std::size_t i = 0; i < count; ++i)
        {
            residual[i] = residual[i] - bTotal[i];
            dx[i] = -residual[i];
        }

        if (! solveDense())
            return;

        if (takeLimitedStep (operatingPointStepLimit, operatingPointTolerance))
        {
            x = xIter;
            for (auto& element : elements)
                element->acceptStep (x, operatingPointDt);
            return;
        }
    }
}

// Reads xIter, which after step() equals the accepted x.
double Circuit::nodeVoltage (int node) const
{
    return (node >= 1 && node <= nodeCount()) ? xIter[idx (node - 1)] : 0.0;
}
} // namespace pccn
