#include "foundation/exact_orient.h"

#include <cmath>

namespace tvk {
namespace {

// s + e == a + b exactly, with s the rounded sum.
void twoSum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double bPart = s - a;
    const double aPart = s - bPart;
    e = (a - aPart) + (b - bPart);
}

// p + e == a * b exactly.
void twoProduct(double a, double b, double& p, double& e)
{
    p = a * b;
    e = std::fma(a, b, -p);
}

// Adds b to the exact sum held in parts[0, n): parts that do not overlap, smallest first.
// The sum's sign is the sign of its largest non-zero part.
int grow(double* parts, int n, double b)
{
    double carry = b;
    for (int i = 0; i < n; ++i) {
        double sum, error;
        twoSum(carry, parts[i], sum, error);
        parts[i] = error;
        carry = sum;
    }
    parts[n] = carry;
    return n + 1;
}

} // namespace

int detail::exactOrientation(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c)
{
    // (b - a) x (c - a), each difference held as two doubles and each product as two.
    double bax[2], bay[2], cax[2], cay[2];
    twoSum(b.x, -a.x, bax[0], bax[1]);
    twoSum(b.y, -a.y, bay[0], bay[1]);
    twoSum(c.x, -a.x, cax[0], cax[1]);
    twoSum(c.y, -a.y, cay[0], cay[1]);
    if (bax[1] == 0 && bay[1] == 0 && cax[1] == 0 && cay[1] == 0) {
        // Points on a coarse grid (pixels, say): when both products are exact, so is the sign
        // of their rounded difference.
        double left, leftError, right, rightError;
        twoProduct(bax[0], cay[0], left, leftError);
        twoProduct(bay[0], cax[0], right, rightError);
        if (leftError == 0 && rightError == 0) return left > right ? 1 : (left < right ? -1 : 0);
    }
    double parts[16];
    int n = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            double p, e;
            twoProduct(bax[i], cay[j], p, e);
            n = grow(parts, n, p);
            n = grow(parts, n, e);
            twoProduct(bay[i], cax[j], p, e);
            n = grow(parts, n, -p);
            n = grow(parts, n, -e);
        }
    }
    for (int i = n - 1; i >= 0; --i)
        if (parts[i] != 0) return parts[i] > 0 ? 1 : -1;
    return 0;
}

} // namespace tvk
