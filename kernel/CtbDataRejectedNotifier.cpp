/*
 * Describes a refused request in two steps: the constructor records which request it was, then a
 * message setter turns a message id and its arguments into text. All setters write the same field,
 * so the last call decides the reason. CtbKernel::RefuseElementName shows the full path, from
 * control to setter to publishing.
 */
#include "kernel/CtbDataRejectedNotifier.h"

#include "core/CtbMessageFormat.h"
#include "kernel/CtbDataControl.h"

namespace {
// Message ids of the reasons.
constexpr int kIntMin = 1000000;
constexpr int kRealMin = 1000001;
constexpr int kIntMax = 1000002;
constexpr int kRealMax = 1000003;
constexpr int kIntRange = 1000004;
constexpr int kRealRange = 1000005;
constexpr int kBoolean = 1000006;
// The ids are not consecutive, so a new reason cannot simply take the next number;
// CtbKernel::DisplayMessage uses 1000011 to 1000013 for its prompts.
constexpr int kNotLowerThan = 1000008;
constexpr int kNotGreaterThan = 1000009;
constexpr int kReservedKeyword = 1000016;
}  // namespace

// Without a request the three numbers stay 0, whereas a reset CtbDataControl holds -1 in each.
CtbDataRejectedNotifier::CtbDataRejectedNotifier() : CtbNotifier(kDomain, 0) {}

CtbDataRejectedNotifier::CtbDataRejectedNotifier(const CtbDataControl& control)
    : CtbNotifier(kDomain, 0),
      m_index(control.GetIndex()),
      m_dataId(control.GetId()),
      m_callerData(control.GetData()) {}

void CtbDataRejectedNotifier::SetIntMinMessage(const CtbString& label, int minimum) {
  m_message = FormatMessageText(kIntMin, {label, minimum});
}

void CtbDataRejectedNotifier::SetRealMinMessage(const CtbString& label, double minimum) {
  m_message = FormatMessageText(kRealMin, {label, minimum});
}

void CtbDataRejectedNotifier::SetIntMaxMessage(const CtbString& label, int maximum) {
  m_message = FormatMessageText(kIntMax, {label, maximum});
}

void CtbDataRejectedNotifier::SetRealMaxMessage(const CtbString& label, double maximum) {
  m_message = FormatMessageText(kRealMax, {label, maximum});
}

// One text carries both limits, because calling the minimum and maximum setters in turn would keep
// only the second message.
void CtbDataRejectedNotifier::SetIntRangeMessage(const CtbString& label, int minimum,
                                                 int maximum) {
  m_message = FormatMessageText(kIntRange, {label, minimum, maximum});
}

void CtbDataRejectedNotifier::SetRealRangeMessage(const CtbString& label, double minimum,
                                                  double maximum) {
  m_message = FormatMessageText(kRealRange, {label, minimum, maximum});
}

void CtbDataRejectedNotifier::SetBooleanMessage(const CtbString& label) {
  m_message = FormatMessageText(kBoolean, {label});
}

void CtbDataRejectedNotifier::SetNotLowerThanMessage(const CtbString& label,
                                                     const CtbString& otherLabel) {
  m_message = FormatMessageText(kNotLowerThan, {label, otherLabel});
}

void CtbDataRejectedNotifier::SetNotGreaterThanMessage(const CtbString& label,
                                                       const CtbString& otherLabel) {
  m_message = FormatMessageText(kNotGreaterThan, {label, otherLabel});
}

// The label is passed on as given, so quotation marks around a name are the caller's job.
void CtbDataRejectedNotifier::SetReservedKeywordMessage(const CtbString& label) {
  m_message = FormatMessageText(kReservedKeyword, {label});
}
