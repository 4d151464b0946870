#pragma once
// Publish and subscribe. A publisher builds a notifier on its stack and publishes it; the one
// global dispatcher calls every subscriber of the notifier's domain synchronously, before Publish
// returns. Subscribers of the notifier's type come first, then those of every type of the domain,
// each group in the order in which the subscriptions were made, and each subscriber at most once.
// A notifier published from inside a delivery is delivered at once, depth first: the outer
// notifier's remaining deliveries are made from inside the inner Publish call.
//
// The domains and types, and the notifier subclasses that carry data, belong to the subsystems that
// publish them. One thread only: nothing is locked.
#include <cstdint>

// What is announced: a domain, a type and, in subclasses, a payload. A subscriber may write answer
// fields of the concrete notifier, which the publisher reads after Publish returns.
class CtbNotifier {
public:
  CtbNotifier() = default;
  CtbNotifier(int32_t domain_, int32_t type_) : domain(domain_), type(type_) {}
  virtual ~CtbNotifier() = default;

  // -1: delivered to nobody.
  int32_t domain = -1;
  int32_t type = -1;
};

class CtbPublisher {
public:
  virtual ~CtbPublisher() = default;
  // Delivers `notifier` to its subscribers; false for domain -1 (or no notifier), where nobody is
  // called.
  static bool Publish(CtbNotifier* notifier);
};

// Base of every listener. Its identity in the dispatcher is the address of this part of the
// object; a destroyed subscriber is never called again.
class CtbSubscriber : public CtbPublisher {
public:
  CtbSubscriber() = default;
  // A copy has no subscriptions of its own.
  CtbSubscriber(const CtbSubscriber&) : CtbPublisher() {}
  CtbSubscriber& operator=(const CtbSubscriber&) { return *this; }
  ~CtbSubscriber() override;

  // Called once per publishing for which this subscriber qualifies.
  virtual void Notify(CtbNotifier* notifier) = 0;

  // Type -1 stands for every type of the domain. Subscribing twice puts this subscriber on the list
  // twice; it is still called once per publishing.
  bool Subscribe(int domain, int type = -1);
  // Removes the most recent of these subscriptions and every pending delivery to this subscriber;
  // false when there was no such subscription.
  bool Unsubscribe(int domain, int type = -1);
  bool UnsubscribeAll();
  // True when subscribed to exactly this key: a subscription to every type does not count for one
  // type.
  bool IsSubscribed(int domain, int type = -1) const;
};
