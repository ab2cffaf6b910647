// Probabilities, quantiles and rank tests behind the regression statistics.
//
// Free functions in double precision; none keeps state. A bad argument gives a
// fixed answer (mostly 0, see each function) and never shows anything or
// throws: the statistics turn what cannot be computed into the missing value.
#pragma once

#include <cstdint>

class KDataTable;

// ln Γ(x) by the six-term Lanczos series; 0 for x ≤ 0.
double gammln(double x);
// Continued fraction of the incomplete beta function; 0 on bad arguments or
// when it does not converge in 1000 steps.
double betacf(double a, double b, double x);
// Regularised incomplete beta Iₓ(a, b); 0 on bad arguments.
double betai(double a, double b, double x);

// Upper-tail probability of F with (df1, df2) degrees of freedom. A bad
// argument (df1 ≤ 0, df2 ≤ 0, or an F such as a negative one that puts
// df2/(df2 + df1·F) outside [0, 1]) gives the missing value: a poor nonlinear
// fit can have a negative F, and its P value simply does not exist.
double FDist(double F, double df1, double df2);
// Two-sided probability P(|T| ≥ |t|) with df degrees of freedom; 0 on bad
// arguments (df ≤ 0).
double StudentDist(double t, double df);

// Upper tail Q(z) of the standard normal for z ≥ 0 (Hill's normal integral).
double alnormu(double z);
// Q(x) when upper is set, Φ(x) otherwise, for any sign of x.
double NormalTail(double x, bool upper);
// Φ(x).
double NormalCdf(double x);
// Standard normal deviate z with Φ(z) = p (Odeh and Evans); 0 for p ≤ 0 or
// p ≥ 1 and for tails below 1e-20.
double GauInv(double p);
// Two-sided Student t quantile (Hill): the t with P(|T| ≥ t) = P. The missing
// value when df < 1 (no residual degrees of freedom) or P is outside (0, 1].
double StudentQuantile(double df, double P);

// Power of the test that a correlation r is zero with n points at level alpha
// (two-sided); 0 on bad arguments (r ≤ 0 or r > 1, alpha outside (0, 2], n < 4).
double PowCompCorv(int32_t n, double alpha, double r);

// Kolmogorov-Smirnov probability Q(λ); 1 when the series does not converge.
double KolmogorovProbability(double lambda);
// P value of the one-sample test of data/s against Φ. data must be sorted
// ascending; *D receives the statistic (0 when n ≤ 1 or s ≤ 0, giving P = 1).
double ksone(int32_t n, const double* data, double s, double* D);
// P value of the normality test of the residuals held in row 3 of the first n
// columns of a per-observation table (a cell without a number counts as the
// missing value); *D receives the statistic. 0 for n < 2 or residuals of no
// spread.
double ResidualNormalityTest(int32_t n, KDataTable* table, double* D);

// Two-sided probability of a Spearman correlation r with n ≥ 7 points (Best
// and Roberts' Edgeworth series); 0 for fewer points.
double ProbRho(double r, int32_t n);
// P value of the constant-variance test: Spearman's correlation between the
// absolute residuals (row 3) and the absolute predicted values (row 4) of the
// first n columns of a per-observation table. 0 for n = 0, -1 ("not computed")
// for 1 to 3 points; four points get the exact share of the 24 rank orderings.
// Throws std::bad_alloc when its rank arrays cannot be allocated.
double HomoscedNew(int32_t n, KDataTable* table);

// One value with its rank and its position in the input, compared by value.
struct KRankRecord {
  double value;
  double rank;
  int32_t position;
};

// Sorts ascending in place (NaNs go last).
void SortDoubles(int32_t n, double* values);
void SortRankRecords(int32_t n, KRankRecord* records);
// Turns the values of sorted records into ranks (ties get the mean of the
// ranks they cover, counting from 1) and scatters them so that records[i].rank
// is the rank of input position i.
void AssignRanks(int32_t n, KRankRecord* records);
