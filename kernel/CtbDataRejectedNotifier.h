#pragma once
// The notice a kernel component publishes when it refuses a value: which request was refused and,
// formatted for the user, why. The value keeps its old setting; nothing is thrown.
#include <cstdint>

#include "core/CtbNotifier.h"
#include "core/CtbString.h"

class CtbDataControl;

class CtbDataRejectedNotifier : public CtbNotifier {
 public:
  static constexpr int32_t kDomain = 1000002;

  CtbDataRejectedNotifier();
  // Takes the index, data id and caller data of the refused request.
  explicit CtbDataRejectedNotifier(const CtbDataControl& control);

  void SetMessage(const CtbString& text) { m_message = text; }
  // Each setter formats one message text with the label of the refused value first.
  void SetIntMinMessage(const CtbString& label, int minimum);
  void SetRealMinMessage(const CtbString& label, double minimum);
  void SetIntMaxMessage(const CtbString& label, int maximum);
  void SetRealMaxMessage(const CtbString& label, double maximum);
  void SetIntRangeMessage(const CtbString& label, int minimum, int maximum);
  void SetRealRangeMessage(const CtbString& label, double minimum, double maximum);
  void SetBooleanMessage(const CtbString& label);
  void SetNotLowerThanMessage(const CtbString& label, const CtbString& otherLabel);
  void SetNotGreaterThanMessage(const CtbString& label, const CtbString& otherLabel);
  void SetReservedKeywordMessage(const CtbString& label);

  int32_t GetIndex() const { return m_index; }
  int32_t GetDataId() const { return m_dataId; }
  intptr_t GetCallerData() const { return m_callerData; }
  const CtbString& GetMessage() const { return m_message; }

 private:
  int32_t m_index = 0;
  int32_t m_dataId = 0;
  intptr_t m_callerData = 0;
  CtbString m_message;
};
