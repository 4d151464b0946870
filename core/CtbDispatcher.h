#pragma once
// The dispatcher behind CtbPublisher and CtbSubscriber. Deliveries wait on one pending queue that
// works as a stack shared by every publishing call in progress: a publishing puts its deliveries at
// the front and then delivers from the front until the queue is empty.
//
// A render publishes a progress notice at every column it finishes, millions for a print: a
// publishing allocates nothing once the queue has grown to its usual depth.
#include <cstddef>
#include <list>
#include <map>
#include <utility>
#include <vector>

class CtbNotifier;
class CtbSubscriber;

class CtbDispatcher {
public:
  CtbDispatcher() = default;
  virtual ~CtbDispatcher() = default;
  CtbDispatcher(const CtbDispatcher&) = delete;
  CtbDispatcher& operator=(const CtbDispatcher&) = delete;

  // The process-wide dispatcher. It lives until the process ends, so that subscribers with static
  // storage can still unsubscribe while the process shuts down.
  static CtbDispatcher& Global();

  bool Dispatch(CtbNotifier* notifier);
  bool Subscribe(CtbSubscriber* subscriber, int domain, int type);
  bool Unsubscribe(CtbSubscriber* subscriber, int domain, int type);
  bool UnsubscribeAll(CtbSubscriber* subscriber);
  bool IsSubscribed(const CtbSubscriber* subscriber, int domain, int type) const;
  // Drops every pending delivery to `subscriber`, of any notifier.
  void RemovePending(const CtbSubscriber* subscriber);

  size_t GetPendingCount() const { return m_pending.size(); }

private:
  using Key = std::pair<int, int>;  // (domain, type), ordered by domain first
  using Delivery = std::pair<CtbSubscriber*, CtbNotifier*>;

  // Queues the subscribers of `key`; the deliveries from `mine` on are those of this publishing.
  void QueueKey(const Key& key, CtbNotifier* notifier, size_t mine);

  // Each list holds the most recent subscription first. Keys stay once created.
  std::map<Key, std::list<CtbSubscriber*>> m_table;
  // The front of the queue is the vector's end.
  std::vector<Delivery> m_pending;
};
