#pragma once
// The modal loops that run on a thread: a dialog's, a message box's, a menu's. Each runs inside a
// handler that the loop beneath it dispatched, so that it returns only after every loop above it
// has. A loop that is to end while others run over it (the wizard quit while its preferences and a
// message box over them are open) would wait for the user to close each of them first, and would
// then go on with what they were opened for: it ends them instead, each as its user's cancel.
//
// A loop holds a ModalLoop for as long as it runs, however it is left.
#include <functional>

namespace plat {

class ModalLoop {
 public:
  // Puts the loop on top of the thread's running loops. `key` names it for CancelLoopsOver (the
  // dialog whose loop it is); `cancel` makes the loop end as its user's cancel would, on its next
  // turn: it only sets what the loop reads, and is called at most once.
  ModalLoop(const void* key, std::function<void()> cancel);
  ~ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

  // Ends, each by its cancel, the loops that run over the loop of `key` on this thread, the
  // innermost first; nothing when no loop of `key` runs here.
  static void CancelLoopsOver(const void* key);
  // How many modal loops run on this thread.
  static int Running();

 private:
  const void* m_key;
  std::function<void()> m_cancel;
  bool m_cancelled = false;
};

}  // namespace plat
