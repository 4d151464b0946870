#include "core/CtbDispatcher.h"

#include <algorithm>

#include "core/CtbNotifier.h"

CtbDispatcher& CtbDispatcher::Global() {
  // Never destroyed: subscribers destroyed at exit, in whatever order, still find it.
  static CtbDispatcher* const dispatcher = new CtbDispatcher;
  return *dispatcher;
}

bool CtbDispatcher::Dispatch(CtbNotifier* notifier) {
  if (!notifier || notifier->domain == -1) return false;
  const size_t mine = m_pending.size();
  // Queued in reverse of the delivery order, since each delivery goes to the front: the subscribers
  // of every type first, then those of the type, so the latter are served first.
  QueueKey({notifier->domain, -1}, notifier, mine);
  QueueKey({notifier->domain, notifier->type}, notifier, mine);
  while (!m_pending.empty()) {
    const Delivery delivery = m_pending.back();
    m_pending.pop_back();
    delivery.first->Notify(delivery.second);
  }
  return true;
}

void CtbDispatcher::QueueKey(const Key& key, CtbNotifier* notifier, size_t mine) {
  auto entry = m_table.find(key);
  if (entry == m_table.end()) return;
  for (CtbSubscriber* subscriber : entry->second) {
    // Already queued by this call: its one delivery moves to the front instead. Nothing is delivered
    // while a call queues, so its deliveries are still all there.
    const auto earlier =
        std::find(m_pending.begin() + std::ptrdiff_t(mine), m_pending.end(), Delivery(subscriber, notifier));
    if (earlier != m_pending.end()) m_pending.erase(earlier);
    m_pending.emplace_back(subscriber, notifier);
  }
}

bool CtbDispatcher::Subscribe(CtbSubscriber* subscriber, int domain, int type) {
  m_table[{domain, type}].push_front(subscriber);
  return true;
}

bool CtbDispatcher::Unsubscribe(CtbSubscriber* subscriber, int domain, int type) {
  auto entry = m_table.find({domain, type});
  if (entry == m_table.end()) return false;
  std::list<CtbSubscriber*>& subscribers = entry->second;
  auto mostRecent = std::find(subscribers.begin(), subscribers.end(), subscriber);
  if (mostRecent == subscribers.end()) return false;
  subscribers.erase(mostRecent);
  RemovePending(subscriber);
  return true;
}

bool CtbDispatcher::UnsubscribeAll(CtbSubscriber* subscriber) {
  size_t removed = 0;
  for (auto& [key, subscribers] : m_table) {
    const size_t before = subscribers.size();
    subscribers.remove(subscriber);
    removed += before - subscribers.size();
  }
  if (removed == 0) return false;
  RemovePending(subscriber);
  return true;
}

bool CtbDispatcher::IsSubscribed(const CtbSubscriber* subscriber, int domain, int type) const {
  auto entry = m_table.find({domain, type});
  if (entry == m_table.end()) return false;
  return std::find(entry->second.begin(), entry->second.end(), subscriber) != entry->second.end();
}

void CtbDispatcher::RemovePending(const CtbSubscriber* subscriber) {
  std::erase_if(m_pending, [subscriber](const Delivery& d) { return d.first == subscriber; });
}

bool CtbPublisher::Publish(CtbNotifier* notifier) {
  return CtbDispatcher::Global().Dispatch(notifier);
}

CtbSubscriber::~CtbSubscriber() { UnsubscribeAll(); }

bool CtbSubscriber::Subscribe(int domain, int type) {
  return CtbDispatcher::Global().Subscribe(this, domain, type);
}

bool CtbSubscriber::Unsubscribe(int domain, int type) {
  return CtbDispatcher::Global().Unsubscribe(this, domain, type);
}

bool CtbSubscriber::UnsubscribeAll() { return CtbDispatcher::Global().UnsubscribeAll(this); }

bool CtbSubscriber::IsSubscribed(int domain, int type) const {
  return CtbDispatcher::Global().IsSubscribed(this, domain, type);
}
