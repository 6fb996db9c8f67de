#include <algorithm>
#include <cmath>
#include <utility>

#include <korvane/numeric/fatal.h>
#include <korvane/numeric/minimisation.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/numeric/single_precision.h>

using korvane::VecteurDouble;

namespace {

constexpr double kGoldenRatio = 1.618034;                   // growth of a downhill step in the bracketing
constexpr double kParabolicReach = 100.0;                   // a parabolic step goes at most this many steps further
const double kTinyDenominator = static_cast<float>(1e-20);  // a single-precision constant of the method
constexpr double kGoldenFraction = 0.381966;                // (3 - sqrt 5) / 2, the golden-section step of Brent
constexpr double kAbsoluteTolerance = 1e-10;                // keeps Brent's tolerance positive near x = 0
constexpr int kMaxBrentIterations = 200;
constexpr double kLineTolerance = 2e-4;  // Brent's relative tolerance inside a line minimisation
constexpr int kMaxGradientIterations = 200;
constexpr double kGradientFloor = 1e-10;  // keeps the stop test meaningful near a zero minimum

double WithSignOf(double magnitude, double sign) { return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

// The abscissa of the vertex of the parabola through (a, fa), (b, fb), (c, fc).
double ParabolaVertex(double a, double b, double c, double fa, double fb, double fc) {
  const double r = (b - a) * (fb - fc);
  const double q = (b - c) * (fb - fa);
  const double guard = std::max(korvane::RoundToSingle(std::fabs(q - r)), kTinyDenominator);
  return b - ((b - c) * q - (b - a) * r) / (2.0 * WithSignOf(guard, q - r));
}

// The state of the running line minimisation.
struct LineState {
  int n = 0;
  const double* origin = nullptr;     // 1..n
  const double* direction = nullptr;  // 1..n
  double (*f)(double*) = nullptr;
};

LineState g_line;

// Installs the line state for its lifetime and restores the previous one afterwards (none outside a line
// minimisation), so that Fonction_Ligne never reads released vectors.
class LineScope {
 public:
  LineScope(int n, const double* origin, const double* direction, double (*f)(double*)) : previous_(g_line) {
    g_line = LineState{n, origin, direction, f};
  }
  ~LineScope() { g_line = previous_; }
  LineScope(const LineScope&) = delete;
  LineScope& operator=(const LineScope&) = delete;

 private:
  LineState previous_;
};

}  // namespace

void Encadrement_Minimum(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc, double (*f)(double)) {
  fa = f(ax);
  fb = f(bx);
  if (fb > fa) {
    std::swap(ax, bx);
    std::swap(fa, fb);
  }
  cx = bx + kGoldenRatio * (bx - ax);
  fc = f(cx);
  while (fb > fc) {
    double u = ParabolaVertex(ax, bx, cx, fa, fb, fc);
    const double limit = bx + kParabolicReach * (cx - bx);
    double fu;
    if ((bx - u) * (u - cx) > 0.0) {
      // The vertex lies between bx and cx.
      fu = f(u);
      if (fu < fc) {  // minimum between bx and cx
        ax = bx;
        bx = u;
        fa = fb;
        fb = fu;
        return;
      }
      if (fu > fb) {  // minimum between ax and u
        cx = u;
        fc = fu;
        return;
      }
      u = cx + kGoldenRatio * (cx - bx);  // the parabola did not help: golden step
      fu = f(u);
    } else if ((cx - u) * (u - limit) > 0.0) {
      // The vertex lies beyond cx, within the limit.
      fu = f(u);
      if (fu < fc) {
        bx = cx;
        cx = u;
        u = cx + kGoldenRatio * (cx - bx);
        fb = fc;
        fc = fu;
        fu = f(u);
      }
    } else if ((u - limit) * (limit - cx) >= 0.0) {
      // The vertex lies beyond the limit: stop at the limit.
      u = limit;
      fu = f(u);
    } else {
      // The vertex lies behind: golden step.
      u = cx + kGoldenRatio * (cx - bx);
      fu = f(u);
    }
    ax = bx;
    bx = cx;
    cx = u;
    fa = fb;
    fb = fc;
    fc = fu;
  }
}

double Minimisation_Brent(double ax, double bx, double cx, double (*f)(double), double tol, double& xmin) {
  double a = std::min(ax, cx);
  double b = std::max(ax, cx);
  // x: best point so far; w: second best; v: the previous value of w. step: the last step; before: the one
  // before it.
  double x = bx;
  double w = bx;
  double v = bx;
  double fx = f(x);
  double fw = fx;
  double fv = fx;
  double step = 0.0;
  double before = 0.0;
  for (int iteration = 1; iteration <= kMaxBrentIterations; ++iteration) {
    const double middle = 0.5 * (a + b);
    const double tol1 = tol * std::fabs(x) + kAbsoluteTolerance;
    const double tol2 = 2.0 * tol1;
    if (std::fabs(x - middle) <= tol2 - 0.5 * (b - a)) break;
    bool golden = true;
    if (std::fabs(before) > tol1) {
      // Try the parabola through x, w, v; accept it when it falls inside [a, b] and moves less than half the
      // step before last.
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = std::fabs(q);
      const double older = before;
      before = step;
      if (!(std::fabs(p) >= std::fabs(0.5 * q * older) || p <= q * (a - x) || p >= q * (b - x))) {
        step = p / q;
        const double u = x + step;
        if (u - a < tol2 || b - u < tol2) step = WithSignOf(tol1, middle - x);
        golden = false;
      }
    }
    if (golden) {
      before = x >= middle ? a - x : b - x;
      step = kGoldenFraction * before;
    }
    const double u = std::fabs(step) >= tol1 ? x + step : x + WithSignOf(tol1, step);
    const double fu = f(u);
    if (fu <= fx) {
      if (u >= x) {
        a = x;
      } else {
        b = x;
      }
      v = w;
      fv = fw;
      w = x;
      fw = fx;
      x = u;
      fx = fu;
    } else {
      if (u < x) {
        a = u;
      } else {
        b = u;
      }
      if (fu <= fw || w == x) {
        v = w;
        fv = fw;
        w = u;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  xmin = x;
  return fx;
}

double Fonction_Ligne(double x) {
  if (g_line.f == nullptr)
    korvane::FatalError("Fonction_Ligne called outside Minimisation_Ligne",
                        "the line function was called outside a line minimisation");
  const VecteurDouble point(1, g_line.n);
  for (int j = 1; j <= g_line.n; ++j) point[j] = g_line.origin[j] + x * g_line.direction[j];
  return g_line.f(point.get());
}

void Minimisation_Ligne(double* p, double* xi, int n, double& fret, double (*f)(double*)) {
  const VecteurDouble origin(1, n);
  const VecteurDouble direction(1, n);
  for (int j = 1; j <= n; ++j) {
    origin[j] = p[j];
    direction[j] = xi[j];
  }
  double xmin = 0.0;
  {
    const LineScope line(n, origin.get(), direction.get(), f);
    double ax = 0.0;
    double xx = 1.0;
    double bx = 0.0;
    double fa = 0.0;
    double fx = 0.0;
    double fb = 0.0;
    Encadrement_Minimum(ax, xx, bx, fa, fx, fb, &Fonction_Ligne);
    fret = Minimisation_Brent(ax, xx, bx, &Fonction_Ligne, kLineTolerance, xmin);
  }
  for (int j = 1; j <= n; ++j) {
    xi[j] *= xmin;
    p[j] += xi[j];
  }
}

void Gradient_Conjugue(double* p, int n, double ftol, int& iter, double& fret, double (*f)(double*),
                       void (*gradient)(double*, double*)) {
  const VecteurDouble g(1, n);
  const VecteurDouble h(1, n);
  const VecteurDouble xi(1, n);
  double fp = f(p);
  gradient(p, xi.get());
  for (int j = 1; j <= n; ++j) {
    g[j] = -xi[j];
    xi[j] = h[j] = g[j];
  }
  for (int its = 1; its <= kMaxGradientIterations; ++its) {
    iter = its;
    Minimisation_Ligne(p, xi.get(), n, fret, f);
    if (2.0 * std::fabs(fret - fp) <= ftol * (std::fabs(fret) + std::fabs(fp) + kGradientFloor)) return;
    fp = f(p);
    gradient(p, xi.get());
    double gg = 0.0;
    double dgg = 0.0;
    for (int j = 1; j <= n; ++j) {
      gg += g[j] * g[j];
      dgg += (xi[j] + g[j]) * xi[j];
    }
    if (gg == 0.0) return;
    const double gamma = dgg / gg;
    for (int j = 1; j <= n; ++j) {
      g[j] = -xi[j];
      xi[j] = h[j] = g[j] + gamma * h[j];
    }
  }
}
