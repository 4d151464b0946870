/*
 * Publishes notifiers and compares the exact order in which they reach subscribers with a log the
 * subscribers write. Each test registers Listeners under a domain and optional type, publishes a
 * notifier that lives only for the call, and reads the log afterwards, so delivery has to finish
 * before Publish returns. The later tests change subscriptions, destroy a subscriber or publish
 * again from inside a delivery. The dispatcher is global, so after each test the fixture requires
 * that no delivery is left pending.
 */
#include "core/CtbDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CtbNotifier.h"

namespace {

// Every delivery, in order, as "name(domain,type)".
using CallLog = std::vector<std::string>;

class Listener : public CtbSubscriber {
public:
  Listener(std::string name, CallLog* log) : m_name(std::move(name)), m_log(log) {}
  void Notify(CtbNotifier* notifier) override {
    m_log->push_back(m_name + "(" + std::to_string(notifier->domain) + "," +
                     std::to_string(notifier->type) + ")");
    // The hook runs after the entry is logged, so whatever a nested publishing logs stands behind
    // this listener's own line.
    if (onNotify) onNotify(notifier);
  }
  std::function<void(CtbNotifier*)> onNotify;

private:
  std::string m_name;
  CallLog* m_log;
};

// A notifier whose subscribers answer through a field, as prompts do.
class Question : public CtbNotifier {
public:
  Question() : CtbNotifier(1000003, 0) {}
  int answer = 0;
};

bool Publish(int domain, int type) {
  CtbNotifier notifier(domain, type);
  return CtbPublisher::Publish(&notifier);
}

class DispatcherTest : public testing::Test {
protected:
  // Runs after the listeners local to the test body are destroyed; a delivery still queued here
  // would reach into the next test.
  void TearDown() override { EXPECT_EQ(CtbDispatcher::Global().GetPendingCount(), 0u); }
  CallLog log;
};

TEST_F(DispatcherTest, DomainMinusOneReachesNobody) {
  Listener all("all", &log);
  all.Subscribe(-1, -1);
  // Minus one is a wildcard for the type only: as a domain it is refused even with a subscriber on
  // that very key.
  EXPECT_FALSE(Publish(-1, -1));
  EXPECT_FALSE(Publish(-1, 3));
  EXPECT_FALSE(CtbPublisher::Publish(nullptr));
  EXPECT_TRUE(log.empty());
}

TEST_F(DispatcherTest, SubscribersOfTheTypeComeBeforeSubscribersOfEveryType) {
  Listener a("A", &log), b("B", &log), c("C", &log);
  a.Subscribe(7);
  b.Subscribe(7);
  c.Subscribe(7, 3);
  EXPECT_TRUE(Publish(7, 3));
  EXPECT_TRUE(Publish(7, 4));
  // Type -1 is the key of the every-type list itself, so A and B are served once, not once per
  // group.
  EXPECT_TRUE(Publish(7, -1));
  EXPECT_EQ(log, (CallLog{"C(7,3)", "A(7,3)", "B(7,3)", "A(7,4)", "B(7,4)", "A(7,-1)", "B(7,-1)"}));
}

TEST_F(DispatcherTest, EachGroupIsServedInSubscriptionOrder) {
  Listener a("A", &log), b("B", &log), c("C", &log), d("D", &log);
  c.Subscribe(7, 3);
  a.Subscribe(7, 3);
  d.Subscribe(7);
  b.Subscribe(7);
  Publish(7, 3);
  EXPECT_EQ(log, (CallLog{"C(7,3)", "A(7,3)", "D(7,3)", "B(7,3)"}));
}

// A stands behind B on the every-type list, but its (7,3) subscription puts it first and its
// second entry is skipped.
TEST_F(DispatcherTest, SubscriberOnBothListsIsServedOnceInTheFirstGroup) {
  Listener a("A", &log), b("B", &log);
  b.Subscribe(7);
  a.Subscribe(7);
  a.Subscribe(7, 3);
  Publish(7, 3);
  EXPECT_EQ(log, (CallLog{"A(7,3)", "B(7,3)"}));
}

TEST_F(DispatcherTest, DoubleSubscriptionDeliversOnceAndNeedsTwoUnsubscribes) {
  Listener a("A", &log), b("B", &log);
  a.Subscribe(7);
  b.Subscribe(7);
  a.Subscribe(7);  // A stands twice; its earliest subscription places it
  Publish(7, 1);
  EXPECT_EQ(log, (CallLog{"A(7,1)", "B(7,1)"}));
  log.clear();
  // Of the entries A, B, A the later A goes, since A is still served before B afterwards.
  EXPECT_TRUE(a.Unsubscribe(7));
  Publish(7, 2);
  EXPECT_EQ(log, (CallLog{"A(7,2)", "B(7,2)"}));
  log.clear();
  EXPECT_TRUE(a.Unsubscribe(7));
  Publish(7, 2);
  EXPECT_EQ(log, (CallLog{"B(7,2)"}));
  EXPECT_FALSE(a.Unsubscribe(7));
}

TEST_F(DispatcherTest, NestedPublishingIsDeliveredDepthFirst) {
  Listener a("A", &log), b("B", &log), d("D", &log);
  a.Subscribe(7, 3);
  b.Subscribe(7);
  d.Subscribe(8, 0);
  bool innerReturned = false;
  a.onNotify = [&](CtbNotifier*) {
    // The inner call empties the whole queue, with D placed ahead of the waiting B.
    EXPECT_TRUE(Publish(8, 0));
    innerReturned = true;
    // The outer notifier's remaining delivery has already been made, inside the inner call.
    EXPECT_EQ(log, (CallLog{"A(7,3)", "D(8,0)", "B(7,3)"}));
  };
  Publish(7, 3);
  EXPECT_TRUE(innerReturned);
  EXPECT_EQ(log, (CallLog{"A(7,3)", "D(8,0)", "B(7,3)"}));
}

TEST_F(DispatcherTest, UnsubscribingDuringDeliveryDropsPendingDeliveries) {
  Listener a("A", &log), b("B", &log);
  a.Subscribe(7, 3);
  b.Subscribe(7);
  b.Subscribe(9);
  // Dropping goes by subscriber, not by key: leaving domain 9 also cancels B's waiting delivery
  // for domain 7.
  a.onNotify = [&](CtbNotifier*) { EXPECT_TRUE(b.Unsubscribe(9)); };
  Publish(7, 3);
  EXPECT_EQ(log, (CallLog{"A(7,3)"}));
  a.onNotify = nullptr;
  log.clear();
  Publish(7, 3);  // B still subscribes to 7
  EXPECT_EQ(log, (CallLog{"A(7,3)", "B(7,3)"}));
}

TEST_F(DispatcherTest, DestroyedSubscriberIsNotCalled) {
  Listener a("A", &log);
  Listener* b = new Listener("B", &log);
  a.Subscribe(7, 3);
  b->Subscribe(7);
  a.onNotify = [&](CtbNotifier*) {
    // B dies while its delivery is queued. Nulling the pointer makes the second publishing's
    // delete harmless.
    delete b;
    b = nullptr;
  };
  Publish(7, 3);
  EXPECT_EQ(log, (CallLog{"A(7,3)"}));
  log.clear();
  Publish(7, 3);
  EXPECT_EQ(log, (CallLog{"A(7,3)"}));
}

TEST_F(DispatcherTest, SubscriptionMadeDuringDeliveryWaitsForTheNextPublishing) {
  Listener a("A", &log), late("L", &log);
  a.Subscribe(7);
  a.onNotify = [&](CtbNotifier*) { late.Subscribe(7); };
  Publish(7, 1);
  EXPECT_EQ(log, (CallLog{"A(7,1)"}));
  // Without this the second publishing would subscribe L once more.
  a.onNotify = nullptr;
  log.clear();
  Publish(7, 1);
  EXPECT_EQ(log, (CallLog{"A(7,1)", "L(7,1)"}));
}

TEST_F(DispatcherTest, SubscribersAnswerThroughTheNotifier) {
  Listener prompt("P", &log);
  prompt.Subscribe(1000003);
  prompt.onNotify = [](CtbNotifier* n) {
    if (auto* question = dynamic_cast<Question*>(n)) question->answer = 6;
  };
  Question question;
  EXPECT_TRUE(CtbPublisher::Publish(&question));
  EXPECT_EQ(question.answer, 6);
}

TEST_F(DispatcherTest, IsSubscribedLooksAtExactlyOneKey) {
  Listener a("A", &log);
  a.Subscribe(7);
  EXPECT_TRUE(a.IsSubscribed(7));
  // Delivery of (7,3) would reach A, yet the query does not fall back to the every-type key.
  EXPECT_FALSE(a.IsSubscribed(7, 3));
  EXPECT_FALSE(a.IsSubscribed(8));
  EXPECT_FALSE(a.Unsubscribe(7, 3));
  EXPECT_FALSE(a.Unsubscribe(42));
}

TEST_F(DispatcherTest, UnsubscribeAllLeavesNoSubscriptionBehind) {
  Listener a("A", &log);
  EXPECT_FALSE(a.UnsubscribeAll());
  a.Subscribe(7);
  a.Subscribe(7, 3);
  a.Subscribe(9, 1);
  EXPECT_TRUE(a.UnsubscribeAll());
  EXPECT_FALSE(a.IsSubscribed(7));
  EXPECT_FALSE(a.IsSubscribed(9, 1));
  Publish(7, 3);
  Publish(9, 1);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(a.UnsubscribeAll());
}

// True means the notifier was accepted, not that anybody received it.
TEST_F(DispatcherTest, PublishingWithoutSubscribersSucceeds) { EXPECT_TRUE(Publish(123456, 0)); }

}  // namespace
