/*
 * Orders the unknowns by reverse Cuthill-McKee. Adjacency lists come from off-diagonal entries
 * above presenceThreshold. Each breadth-first pass starts at the unvisited unknown of least degree
 * and queues its unvisited neighbours by increasing degree, and the final visit order is reversed.
 */
#include "circuit/NodeOrdering.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace pccn
{
std::vector<int> reverseCuthillMcKee (const Matrix& pattern)
{
    const int n = pattern.rows;
    std::vector<std::vector<int>> neighbours (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (j != i && std::abs (pattern (i, j)) > presenceThreshold)
                neighbours[static_cast<std::size_t> (i)].push_back (j);

    auto degree = [&neighbours] (int node)
    { return neighbours[static_cast<std::size_t> (node)].size(); };

    std::vector<int> order;
    order.reserve (static_cast<std::size_t> (n));
    std::vector<bool> visited (static_cast<std::size_t> (n), false);
    std::deque<int> queue;
    std::vector<int> fresh;

    // Each pass numbers what is reachable from its start, so separate groups of unknowns take one
    // pass each; an empty pattern gives an empty order.
    while (static_cast<int> (order.size()) < n)
    {
        int start = -1;
        for (int i = 0; i < n; ++i)
            if (! visited[static_cast<std::size_t> (i)] && (start < 0 || degree (i) < degree (start)))
                start = i;

        visited[static_cast<std::size_t> (start)] = true;
        queue.push_back (start);

        while (! queue.empty())
        {
            const int node = queue.front();
            queue.pop_front();
            order.push_back (node);

            fresh.clear();
            for (int neighbour : neighbours[static_cast<std::size_t> (node)])
                if (! visited[static_cast<std::size_t> (neighbour)])
                    fresh.push_back (neighbour);

            // stable_sort keeps equal degrees in ascending index, the order in which the neighbour
            // lists were built.
            std::stable_sort (fresh.begin(), fresh.end(), [&degree] (int p, int q)
                              { return degree (p) < degree (q); });

            // Marked when queued, so a node reached twice is queued once.
            for (int neighbour : fresh)
            {
                visited[static_cast<std::size_t> (neighbour)] = true;
                queue.push_back (neighbour);
            }
        }
    }

    std::reverse (order.begin(), order.end());
    return order;
}
} // namespace pccn
