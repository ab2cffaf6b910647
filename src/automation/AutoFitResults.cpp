// The FitResults object: the statistics of the fit the open Regression
// Wizard holds, asked for at each call.
#include "automation/AutoFit.h"
#include "engines/curvefit/curvefit.h"
#include "equations/KFitGuru.h"
#include "equations/regression/KRegressionStatistics.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {
// Shared by the statistics helper and by the two members that read the fit context directly, so a
// client sees the same text whichever way it meets a disconnected object.
constexpr const char* kParentGoneText = "The parent fit item object has been disconnected.";
constexpr const char* kBadNameText = "Invalid or missing parameter name.";
constexpr const char* kNoContextText = "Fit results not computed or found.";

// Sets the type tag and the value without clearing first, so the variant passed in must hold
// nothing that needs freeing.
void SetDouble(VARIANT* result, double value) {
  result->vt = VT_R8;
  result->dblVal = value;
}
}  // namespace

// The constructor builds small adapters that turn KRegressionStatistics getters into dispatch
// handlers, then registers the member table. The handlers run long after the constructor has
// returned, so they capture the adapters and getter pointers by value; a capture by reference
// would dangle. The owner must not be null, since it is dereferenced at once.
KAutoFitResults::KAutoFitResults(KAutoFitItem* owner) : m_pOwner(owner) {
  // This reference keeps the fit item alive for as long as m_pOwner is set; Disconnect gives it
  // back.
  m_pOwner->AddRef();
  // The statistics of the wizard's fit; raises when there are none.
  auto stats = [this]() -> KRegressionStatistics* {
    // The guru comes from a static call that knows nothing of this object. Without this test a
    // disconnected object would go on answering with whatever fit the wizard holds now.
    if (!m_pOwner) Raise(kParentGoneText);
    // The pointer is fetched anew and not stored, so a handler can't keep using statistics from an
    // earlier fit.
    KRegressionStatistics* s = KAutoFitItem::CheckedGuru()->GetStatistics();
    if (!s) Raise("Unable to get fit stats.");
    return s;
  };
  auto value = [stats](double (KRegressionStatistics::*get)()) {
    return [stats, get](DispatchCall&, VARIANT* r) { SetDouble(r, (stats()->*get)()); };
  };
  // Integer getters are widened to double, so a count of 12 reaches the client as 12.0 in a VT_R8
  // variant.
  auto count = [stats](int32_t (KRegressionStatistics::*get)()) {
    return [stats, get](DispatchCall&, VARIANT* r) { SetDouble(r, static_cast<double>((stats()->*get)())); };
  };
  // The engine index of the parameter argument.
  auto parameter = [this](DispatchCall& c) {
    // The parent is not tested here: callers get that test from stats() or make it themselves.
    const std::string name = c.Text(0);
    KFitGuru* guru = KAutoFitItem::CheckedGuru();
    // An empty name becomes -1 without a lookup, so it ends in the same error as a name whose
    // lookup gives a negative index.
    const int index = name.empty() ? -1 : KAutoFitItem::ParameterIndex(guru, name);
    if (index < 0) Raise(kBadNameText);
    return index;
  };
  auto perParameter = [stats, parameter](double (KRegressionStatistics::*get)(int32_t)) {
    return [stats, parameter, get](DispatchCall& c, VARIANT* r) {
      // The name is resolved before stats() runs, so a bad name is reported ahead of a missing
      // parent or missing statistics.
      const int index = parameter(c);
      SetDouble(r, (stats()->*get)(index));
    };
  };
  // The index is handed on as the client gave it, so its base and range are those of the
  // statistics getter.
  auto perObservation = [stats](double (KRegressionStatistics::*get)(int32_t)) {
    return [stats, get](DispatchCall& c, VARIANT* r) { SetDouble(r, (stats()->*get)(c.Long(0))); };
  };
  using S = KRegressionStatistics;
  Members({
      {"Parent", 1, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         // The added reference is for the client receiving the pointer. After Disconnect the
         // member gives a null object instead of raising, unlike the statistics members.
         if (m_pOwner) m_pOwner->AddRef();
         SetDispatch(r, m_pOwner);
       }},
      {"Application", 2, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
      {"DataPointCount", 3, MemberKind::ReadOnly, {}, 0, count(&S::GetDataPointCount)},
      {"MissingCount", 4, MemberKind::ReadOnly, {}, 0, count(&S::GetMissingCount)},
      {"ParameterCount", 5, MemberKind::ReadOnly, {}, 0, count(&S::GetParameterCount)},
      {"RSquare", 6, MemberKind::ReadOnly, {}, 0, value(&S::GetRSquare)},
      {"AdjustedRSquare", 7, MemberKind::ReadOnly, {}, 0, value(&S::GetAdjustedRSquare)},
      {"StandardErrorOfEstimate", 8, MemberKind::ReadOnly, {}, 0, value(&S::GetStandardErrorOfEstimate)},
      {"RegressionDegreesOfFreedom", 9, MemberKind::ReadOnly, {}, 0, count(&S::GetRegressionDF)},
      {"ResidualDegreesOfFreedom", 10, MemberKind::ReadOnly, {}, 0, count(&S::GetResidualDF)},
      {"TotalDegreesOfFreedom", 11, MemberKind::ReadOnly, {}, 0, count(&S::GetTotalDF)},
      {"RegressionSumOfSquares", 12, MemberKind::ReadOnly, {}, 0, value(&S::GetRegressionSS)},
      {"ResidualSumOfSquares", 13, MemberKind::ReadOnly, {}, 0, value(&S::GetResidualSS)},
      {"TotalSumOfSquares", 14, MemberKind::ReadOnly, {}, 0, value(&S::GetTotalSS)},
      {"RValue", 15, MemberKind::ReadOnly, {}, 0, value(&S::GetRValue)},
      {"FValue", 16, MemberKind::ReadOnly, {}, 0, value(&S::GetFValue)},
      {"PValue", 17, MemberKind::ReadOnly, {}, 0, value(&S::GetPValue)},
      {"PRESS", 18, MemberKind::ReadOnly, {}, 0, value(&S::PRESS)},
      {"DurbinWatson", 19, MemberKind::ReadOnly, {}, 0, value(&S::DurbVats)},
      {"SpearmanRValue", 20, MemberKind::ReadOnly, {}, 0, value(&S::SpermanR)},
      {"KolmogorovSmirnovPValue", 21, MemberKind::ReadOnly, {}, 0, value(&S::KolmogS)},
      {"PerfectFit", 22, MemberKind::ReadOnly, {}, 0,
       [stats](DispatchCall&, VARIANT* r) { SetBool(r, stats()->IsPerfectFit()); }},
      {"HasWeights", 23, MemberKind::ReadOnly, {}, 0,
       [stats](DispatchCall&, VARIANT* r) { SetBool(r, stats()->HasWeights()); }},
      {"Power", 501, MemberKind::ReadOnly, {"Alpha"}, 1,
       [stats](DispatchCall& c, VARIANT* r) {
         const double alpha = c.Double(0);
         SetDouble(r, stats()->GetPower(alpha));
       }},
      {"ParameterRegressionCoefficient", 502, MemberKind::ReadOnly, {"Name"}, 0, perParameter(&S::CoeffReg)},
      {"ParameterStandardError", 503, MemberKind::ReadOnly, {"Name"}, 0, perParameter(&S::StdErr)},
      {"ParameterTValue", 504, MemberKind::ReadOnly, {"Name"}, 0, perParameter(&S::TvalCalc)},
      {"ParameterPValue", 505, MemberKind::ReadOnly, {"Name"}, 0, perParameter(&S::PvalCalc)},
      {"OriginalObservationIndex", 506, MemberKind::ReadOnly, {"Index"}, 1,
       [stats](DispatchCall& c, VARIANT* r) { SetLong(r, stats()->GetOriginalObservationIndex(c.Long(0))); }},
      {"PredictedValue", 507, MemberKind::ReadOnly, {"Index"}, 1, perObservation(&S::Predict)},
      {"ResidualValue", 508, MemberKind::ReadOnly, {"Index"}, 1, perObservation(&S::Resid)},
      {"StandardizedResidual", 509, MemberKind::ReadOnly, {"Index"}, 1, perObservation(&S::StdResid)},
      {"StudentizedResidual", 510, MemberKind::ReadOnly, {"Index"}, 1, perObservation(&S::StudResid)},
      {"StudentizedDeletedResidual", 511, MemberKind::ReadOnly, {"Index"}, 1, perObservation(&S::StudDelResid)},
      {"ConfidenceLimitRegressionUpper", 512, MemberKind::ReadOnly, {"Index"}, 1, perObservation(&S::ConfIRegU)},
      {"ConfidenceLimitRegressionLower", 513, MemberKind::ReadOnly, {"Index"}, 1, perObservation(&S::ConfIRegL)},
      {"ConfidenceLimitPopulationLower", 514, MemberKind::ReadOnly, {"Index"}, 1, perObservation(&S::ConfIPopL)},
      {"ConfidenceLimitPopulationUpper", 515, MemberKind::ReadOnly, {"Index"}, 1, perObservation(&S::ConfIPopU)},
      {"ParameterDependency", 516, MemberKind::ReadOnly, {"Name"}, 0,
       [this, parameter](DispatchCall& c, VARIANT* r) {
         // Needed here because this handler bypasses stats(), which makes the test for the other
         // parameter members.
         if (!m_pOwner) Raise(kParentGoneText);
         const int index = parameter(c);
         vennora::curvefit::CfFitContext* context = KAutoFitItem::CheckedGuru()->GetFitContext();
         if (!context) Raise(kNoContextText);
         // The cast can't wrap, because parameter() has already raised for negative indexes. With
         // three dependencies, index 2 is read and index 3 raises.
         if (static_cast<size_t>(index) >= context->dependencies.size()) Raise("Can't find fit dependency values.");
         SetDouble(r, context->dependencies[static_cast<size_t>(index)]);
       }},
      {"FitVerdict", 517, MemberKind::ReadOnly, {"Index"}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         if (!m_pOwner) Raise(kParentGoneText);
         KFitGuru* guru = KAutoFitItem::CheckedGuru();
         vennora::curvefit::CfFitContext* context = guru->GetFitContext();
         if (!context) Raise(kNoContextText);
         // The fallback of -1 stands for an omitted argument and becomes 0 below. An explicit
         // negative such as -4 also becomes 0, while 3 raises.
         int position = c.Long(0, -1);
         if (position > 2) Raise("Illegal fit verdict index.  Must be >= 0 and <= 2.");
         if (position < 0) position = 0;
         // The position is passed by address, but it is a local of this call, so a change made to
         // it does not carry over to the next request.
         SetShort(r, static_cast<SHORT>(vennora::curvefit::CfNextStatus(context, &position)));
       }},
  });
}

// Covers an object released while still connected; after an earlier Disconnect the call does
// nothing.
KAutoFitResults::~KAutoFitResults() { Disconnect(); }

// Can be called repeatedly: the member is cleared before the owner is called, so a second or
// nested call finds null and can't release twice.
void KAutoFitResults::Disconnect() {
  KAutoFitItem* owner = m_pOwner;
  m_pOwner = nullptr;
  if (owner) {
    // Must come before Release, which may drop the last reference and destroy the owner.
    owner->ForgetResults(this);
    owner->Release();
  }
}
