#pragma once
// The owner of actions. Every kernel component has it as a virtual base, so an object that joins
// several components holds one; an action reaches the kernel it edits by downcasting its owner.
class CtbActionHandler {
 public:
  virtual ~CtbActionHandler() = default;
};
