#!/usr/bin/env python3
"""Writes engine/dynamics/RatioCurveTable.cpp, the output-level polynomials of the
dynamics gain curves, one row per ratio 0.5, 0.6, ... 10.9.

Row r holds the ratio q = (r + 5) / 10, nine coefficients c1..c9 of
P(x) = c1 + c2 x + ... + c9 x^8 approximating x^(1/q), and the table end
x_hi beyond which the curve continues along the tangent of P.

Five rows are fixed (they define the sound of the most used ratios and are
kept digit for digit). Every other row is a least-squares fit of x^(1/q)
over [0, 6] (continuous, so the fitted curves have the same character as
the fixed rows), and x_hi is the point near the top of that range where the
slope of P equals the slope of x^(1/q), so that the tangent continuation
keeps the right ratio. Each row is checked against the 0.07 dB bound
between the knee end and x_hi.

Only the Python standard library is needed:
    python3 scripts/make_ratio_table.py [output path]
Run it from the repository root; the result is committed, the build does
not run this script.
"""

import decimal
import math
import os
import sys

ROWS = 105
DEGREE = 8
FIT_END = 6
BOUND_DB = 0.07

FIXED_ROWS = {
    0: "0.5, -1.731702914e-13, -2.390302989e-13, 1.0, -1.209315037e-13, 2.269645789e-14, "
       "-2.420122208e-15, 7.554957907e-16, 3.205384431e-18, -1.145727536e-17, 6.999996508",
    5: "1.0, -6.525744472e-12, 1.0, -4.538076921e-11, 9.263762694e-11, -7.590833775e-11, "
       "3.156198849e-11, -7.03759184e-12, 8.020736528e-13, -3.656747402e-14, 6.217642269",
    15: "2.0, 0.1311476143, 1.855607376, -2.022107347, 1.632414876, -0.7936304199, "
        "0.2312171368, -0.03950113083, 0.003643767812, -0.0001399637904, 5.735845243",
    35: "4.0, 0.3681364904, 1.837238083, -2.617713436, 2.259454116, -1.133122625, "
        "0.3361348319, -0.05810808516, 0.005405128015, -0.0002089167047, 5.734733492",
    104: "10.9, 0.668093796, 1.220734585, -2.026910213, 1.84408838, -0.9503624108, "
         "0.2866825735, -0.05012566938, 0.004701121931, -0.0001828414933, 5.733483313",
}

D = decimal.Decimal


def solve(matrix, rhs):
    """Gaussian elimination with partial pivoting, in the current Decimal context."""
    size = len(rhs)
    m = [row[:] + [rhs[i]] for i, row in enumerate(matrix)]
    for col in range(size):
        pivot = max(range(col, size), key=lambda k: abs(m[k][col]))
        m[col], m[pivot] = m[pivot], m[col]
        for k in range(col + 1, size):
            f = m[k][col] / m[col][col]
            for j in range(col, size + 1):
                m[k][j] -= f * m[col][j]
    x = [D(0)] * size
    for i in reversed(range(size)):
        x[i] = (m[i][size] - sum(m[i][j] * x[j] for j in range(i + 1, size))) / m[i][i]
    return x


def fit_power(exponent):
    """Continuous least squares of x^exponent on [0, FIT_END] by a degree-8 polynomial."""
    with decimal.localcontext() as ctx:
        ctx.prec = 60
        e = D(exponent)
        end = D(FIT_END)
        gram = [[end ** (i + j + 1) / (i + j + 1) for j in range(DEGREE + 1)] for i in range(DEGREE + 1)]
        rhs = [end ** (i + e + 1) / (i + e + 1) for i in range(DEGREE + 1)]
        return [float(c) for c in solve(gram, rhs)]


def poly(c, x):
    return sum(ci * x ** i for i, ci in enumerate(c))


def poly_slope(c, x):
    return sum(i * ci * x ** (i - 1) for i, ci in enumerate(c) if i > 0)


def knee_end(n):
    if n == 1.0:
        return math.exp(1.0 / 3.0)
    return (3.0 / (4.0 - n)) ** (1.0 / (n - 1.0))


def table_end(c, n):
    """The last point below FIT_END where P' crosses the slope of x^n."""
    f = lambda x: poly_slope(c, x) - n * x ** (n - 1.0)
    hi = FIT_END - 0.05
    step = 0.005
    lo = hi - step
    while (f(lo) > 0) == (f(hi) > 0):
        hi, lo = lo, lo - step
        if lo < 5.0:
            raise SystemExit("no slope crossing for exponent %g" % n)
    rising = f(lo) > 0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if (f(mid) > 0) == rising:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


def worst_error_db(c, n, b, x_hi, points=4000):
    worst = 0.0
    for k in range(points + 1):
        x = b + (x_hi - b) * k / points
        worst = max(worst, abs(20.0 * math.log10(poly(c, x) / x ** n)))
    return worst


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join("engine", "dynamics", "RatioCurveTable.cpp")
    lines = []
    for r in range(ROWS):
        ratio_text = "%.1f" % ((r + 5) / 10.0)
        n = 1.0 / float(ratio_text)
        if r in FIXED_ROWS:
            text = FIXED_ROWS[r]
            values = [float(v) for v in text.split(",")]
        else:
            coefficients = fit_power(D(10) / D(r + 5))
            x_hi = table_end(coefficients, n)
            text = ", ".join([ratio_text] + ["%.10g" % v for v in coefficients] + ["%.10g" % x_hi])
            values = [float(v) for v in text.split(",")]
        c, x_hi = values[1:10], values[10]
        err = worst_error_db(c, n, knee_end(n), x_hi)
        if err > BOUND_DB:
            raise SystemExit("row %d misses the bound: %.4f dB" % (r, err))
        print("row %3d  ratio %4s  x_hi %.6f  worst %.4f dB%s" % (r, ratio_text, x_hi, err, "  (fixed)" if r in FIXED_ROWS else ""))
        lines.append("    { %s }," % text)

    source = "\n".join([
        "// Generated by scripts/make_ratio_table.py: edit the script, not this file.",
        "// Row r: ratio (r + 5) / 10, coefficients c1..c9 of the output-level",
        "// polynomial, table end x_hi.",
        "",
        "#include \"engine/dynamics/RatioCurve.h\"",
        "",
        "namespace vell",
        "{",
        "",
        "const double RatioCurveTable[ratioCurveTableRows][ratioCurveTableColumns] = {",
    ] + lines + [
        "};",
        "",
        "} // namespace vell",
        "",
    ])
    with open(out_path, "w") as f:
        f.write(source)


if __name__ == "__main__":
    main()
