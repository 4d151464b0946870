#pragma once
// How a wizard page follows a long computation of the kernels and lets the user stop it. The
// manager listens to the progress notices (domain 1000005); the page calls Tick at every notice,
// which keeps a 500 ms heartbeat and drains the window messages so that the page's buttons keep
// working while the computation is on the stack, and CheckStop with every progress notice, which
// carries out a stop the user asked for: once confirmed ("Are you sure you want to cancel the
// current process?") it clears the notice's continue byte, which ends the computation there.
//
//   idle --RequestStop--> asked (confirm on) --next notice: Yes--> stopping --Begin/EndProcess--> idle
//                                            --next notice: No---> idle
//   idle --ForceStop (a confirmed quit)--> stopping: no question, every further notice is stopped
//   asked --ForceStop while the question is open--> stopping, whatever the question answers
#include "core/CtbNotifier.h"
#include "core/CtbStopwatch.h"

class CtwWidget;

class CbrevProgressMgr : public CtbSubscriber {
 public:
  enum : int { kProgressDomain = 1000005, kCancelQuestion = 20000014 };
  static constexpr double kHeartbeatMs = 500.0;

  CbrevProgressMgr();
  ~CbrevProgressMgr() override;

  // The page's button that asks for the stop (not owned): disabled while a stop is asked for.
  void SetStopButton(CtwWidget* button);
  CtwWidget* GetStopButton() const { return m_stopButton; }

  // A computation starts: stopwatch from 0, the kernel's continue flag re-armed, no stop asked,
  // confirmation on, the stop button enabled.
  virtual void BeginProcess();
  // A computation ended: the continue flag re-armed and the stop request withdrawn.
  virtual void EndProcess();
  // At every notice: the heartbeat, then the message pump.
  virtual void Tick();
  virtual void PumpMessages() = 0;

  // The stop button's click.
  void RequestStop();
  // A stop without a question (the wizard is quitting, or the stitch cannot go on).
  void ForceStop();
  // With every progress notice: carries out a stop that was asked for.
  void CheckStop(CtbNotifier* notice);

  bool IsStopRequested() const { return m_stopRequested; }
  bool IsConfirming() const { return m_confirm; }
  // The stopwatch total at the last beat, in milliseconds.
  float GetHeartbeatTime() const { return m_heartbeatTime; }
  double GetElapsed() const { return m_stopwatch.GetTotal(); }

  // The owning page's step count, for its status text.
  int stepTotal = 0;
  int stepIndex = 0;

 private:
  void EnableStopButton(bool on);
  // The kernel's continue flag set again.
  static void ResetKernelContinue();

  bool m_stopRequested = false;
  bool m_confirm = false;
  CtbStopwatch m_stopwatch;
  float m_heartbeatTime = 0.0f;
  CtwWidget* m_stopButton = nullptr;
};
