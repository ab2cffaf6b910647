#!/usr/bin/env python3
"""Writes tests/data/nist/Poly10.dat and Poly10.fit: a 10th-degree polynomial
fitted to 82 points with x in [-9, -3], a problem whose design matrix has a
condition number of about 1e15. The reference values solve the normal
equations exactly in rational arithmetic from the decimal data as written, and
are printed to 11 significant digits like the other reference problems.

Usage: python3 bench/strd/make_poly10.py [OUTDIR]
"""
import math
import sys
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60
N, P = 82, 11


def data():
    xs, ys = [], []
    seed = 12345
    for i in range(N):
        # x on a grid of 1/1024: every x is exact in binary as in decimal.
        x = Fraction(round((-9 + 6 * i / (N - 1)) * 1024), 1024)
        seed = (seed * 1103515245 + 12345) % 2**31
        noise = (seed / 2**31 - 0.5) * 6e-3
        xf = float(x)
        t = (xf + 6) / 3
        y = 0.85 + sum(0.1 * (-0.6) ** k / k * t**k for k in range(1, P)) + noise
        ys.append(Fraction(Decimal(f"{y:.7f}")))
        xs.append(x)
    return xs, ys


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        piv = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[piv] = m[piv], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [m[r][k] - f * m[c][k] for k in range(n + 1)]
    return [m[i][n] / m[i][i] for i in range(n)]


def inverse_diagonal(a):
    n = len(a)
    out = []
    for j in range(n):
        e = [Fraction(int(i == j)) for i in range(n)]
        out.append(solve(a, e)[j])
    return out


def sci(v):
    d = Decimal(v.numerator) / Decimal(v.denominator) if isinstance(v, Fraction) else v
    mantissa, exponent = f"{d:.10E}".split("E")
    return f"{mantissa}E{int(exponent):+03d}"


def sqrt_fraction(v):
    return (Decimal(v.numerator) / Decimal(v.denominator)).sqrt()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/nist"
    xs, ys = data()
    X = [[x**k for k in range(P)] for x in xs]
    xtx = [[sum(X[i][a] * X[i][b] for i in range(N)) for b in range(P)] for a in range(P)]
    xty = [sum(X[i][a] * ys[i] for i in range(N)) for a in range(P)]
    beta = solve(xtx, xty)
    rss = sum((ys[i] - sum(X[i][k] * beta[k] for k in range(P)))**2 for i in range(N))
    s2 = rss / (N - P)
    diag = inverse_diagonal(xtx)
    sds = [sqrt_fraction(s2 * d) for d in diag]
    starts = [(1, 0.5)] * P
    lines = [
        "Reference problem Poly10 (in the layout of the NIST StRD files)",
        "",
        "Model:         y = b1 + b2*x + b3*x^2 + ... + b11*x^10  +  e",
        "               11 Parameters (b1 to b11), 82 Observations, x in [-9, -3]",
        "",
        "Certified values: the exact least-squares solution of the data below,",
        "computed in rational arithmetic by bench/strd/make_poly10.py.",
        "",
        "          Starting values                  Certified Values",
        "",
        "        Start 1     Start 2           Parameter     Standard Deviation",
    ]
    for k in range(P):
        lines.append(f"  b{k + 1:<2} = {starts[k][0]:>4}  {starts[k][1]:>8}       {sci(beta[k]):>17}  {sci(sds[k])}")
    lines += [
        "",
        f"Residual Sum of Squares:                    {sci(rss)}",
        f"Residual Standard Deviation:                {sci(sqrt_fraction(s2))}",
        f"Degrees of Freedom:                                {N - P}",
        f"Number of Observations:                            {N}",
        "",
        "Data:   y                   x",
    ]
    for x, y in zip(xs, ys):
        lines.append(f"       {float(y):.7f}  {Decimal(x.numerator) / Decimal(x.denominator)}")
    with open(f"{out}/Poly10.dat", "w") as f:
        f.write("\r\n".join(lines) + "\r\n")
    terms = " + ".join(["b1"] + [f"b{k + 1}*x^{k}" if k > 1 else "b2*x" for k in range(1, P)])
    fit = [
        "' A 10th-degree polynomial on x in [-9, -3]; see bench/strd/make_poly10.py.",
        "' The starting values below are start 1; the strd program sets each start itself.",
        "[Variables]",
        'x = col("x")',
        'y = col("y")',
        "[Initial Parameters]",
    ] + [f"b{k + 1} = 1" for k in range(P)] + [
        "[Equation]",
        f"f = {terms}",
        "fit f to y",
        "[Constraints]",
        "[Options]",
        "iterations = 1000",
    ]
    with open(f"{out}/Poly10.fit", "w") as f:
        f.write("\r\n".join(fit) + "\r\n")


if __name__ == "__main__":
    main()
