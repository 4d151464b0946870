#pragma once
// An interface element bound to data ids of the data server: the id of its value, the id of its
// range (list items, limits), the settings group it belongs to, and a data word that tells apart
// several widgets of one id. The widget server refreshes it from the data server and carries its
// commits; see CtxWidgetServer for the refresh passes.
//
// Refresh flags: 1 value, 2 range, 4 enabled state, 8 second state (visible or check mark, as the
// widget reads it); the data server's parts announce a change with 31.
class CtbDataControl;
class CtbWidget;
class CtxWidgetServer;

// An object told about a widget's commits, which may hold them back until it is ready.
class CtbWidgetCompanion {
 public:
  virtual ~CtbWidgetCompanion() = default;
  virtual bool IsReadyForCommit() = 0;
  virtual void OnWidgetCommitted(CtbWidget* widget) = 0;
};

class CtbWidget {
 public:
  enum : int { kRefreshValue = 1, kRefreshRange = 2, kRefreshEnabled = 4, kRefreshSecond = 8, kRefreshAll = 31 };

  CtbWidget() = default;
  CtbWidget(const CtbWidget&) = delete;
  CtbWidget& operator=(const CtbWidget&) = delete;
  // Unbinds the widget from its server.
  virtual ~CtbWidget();

  virtual CtbWidgetCompanion* GetCompanion() = 0;
  virtual CtxWidgetServer* GetWidgetServer() { return m_server; }
  // The data word, whatever the id.
  virtual int GetData(int id);
  virtual bool MatchesData(int id, int data);
  // Whether a state refresh of the id is done with this widget after serving the data word.
  virtual bool IsDoneWith(int id, int data);
  virtual int GetKind() { return m_kind; }
  // False while the companion holds commits back.
  virtual bool IsCompanionReady();
  virtual bool TakeFocus() { return false; }
  virtual bool SelectAll() { return false; }
  virtual void SetEnabledState(bool enabled) = 0;
  virtual void SetSecondState(bool state) = 0;
  virtual bool HasPendingValue() { return false; }
  virtual bool AlwaysRefresh() { return false; }
  // Asks the server to refresh this widget.
  virtual void RefreshSelf(int flags);
  virtual void OnUnanswered() {}
  // Take the range, or the value, from the current data control.
  virtual void ApplyRange() {}
  virtual void ShowValue() {}
  // Shows what the current data control says, by the flags.
  virtual void Refresh(int flags);
  // Writes the widget's value into the current data control; true when it has one.
  virtual bool FillValue() { return true; }
  // The widget takes over from another: a pending value of the other is sent, and the other's
  // group is applied when the user leaves it.
  virtual void CommitFrom(CtbWidget* previous);
  virtual void OnBound(CtxWidgetServer* server, int groupId);
  virtual void OnUnbound() {}

  void Attach(CtxWidgetServer* server, int index, int valueId, int groupId, int rangeId, int data);
  void Detach();
  CtxWidgetServer* GetServer() const { return m_server; }
  int GetIndex() const { return m_index; }
  int GetValueId() const { return m_valueId; }
  int GetRangeId() const { return m_rangeId; }
  int GetDataWord() const { return m_data; }
  int GetGroupId() const { return m_groupId; }
  int GetKindValue() const { return m_kind; }
  void SetKind(int kind) { m_kind = kind; }
  void SetLoadRangeOnce(bool once) { m_loadRangeOnce = once; }
  bool HasGroup() const { return m_groupId != -1; }
  bool IsPending() const { return m_pending; }
  void SetPending(bool pending) { m_pending = pending; }
  // The server's top control; null without a server.
  CtbDataControl* GetDataControl() const;
  void PrepareValueRequest();
  // False (and nothing done) without a range id.
  bool PrepareRangeRequest();
  // ApplyRange unless the range is loaded once and was loaded already.
  void ApplyRangeOnce();
  // Sends the widget's value to the data server.
  void UpdateValue();
  // Applies the widget's group when the user leaves it for a widget of another group after a
  // commit.
  void ApplyGroupOnLeave(CtbWidget* next);
  // What the last group application on leaving was told by CanApplyGroup.
  static bool LastCanApply();

 protected:
  // The value id and data word a command update or execution stands in for.
  void SetBinding(int valueId, int data) {
    m_valueId = valueId;
    m_data = data;
  }

 private:
  bool m_pending = false;
  CtxWidgetServer* m_server = nullptr;
  int m_index = -1;
  int m_valueId = -1;
  int m_rangeId = -1;
  int m_data = -1;
  int m_groupId = -1;
  int m_kind = -1;
  bool m_loadRangeOnce = false;
  bool m_rangePending = true;
};
