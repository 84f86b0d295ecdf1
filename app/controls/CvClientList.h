#pragma once
// Links between the components of the main window. A component keeps its
// listeners (clients) and its partners as plain pointers and learns from
// Qt's destroyed signal when one of them goes, so it never calls an object
// that no longer exists. Only the pointer is compared then: the object is
// already half destroyed.
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// Registered listeners in registration order, not owned. A listener that is
// destroyed leaves the list by itself.
class TCvClientList {
public:
  TCvClientList() = default;
  TCvClientList(const TCvClientList&) = delete;
  TCvClientList& operator=(const TCvClientList&) = delete;
  ~TCvClientList() {
    for (auto& item : FItems) QObject::disconnect(item.second);
  }

  // Appends AClient (a second registration of the same object is ignored).
  void Add(QObject* AClient) {
    if (!AClient || Contains(AClient)) return;
    QMetaObject::Connection link =
        QObject::connect(AClient, &QObject::destroyed, [this](QObject* AGone) { Forget(AGone); });
    FItems.emplace_back(AClient, link);
  }
  void Remove(QObject* AClient) {
    auto it = Find(AClient);
    if (it == FItems.end()) return;
    QObject::disconnect(it->second);
    FItems.erase(it);
  }
  bool Contains(const QObject* AClient) const { return Find(AClient) != FItems.end(); }
  int Count() const { return int(FItems.size()); }

  // Calls ANotify for every client that offers the interface I. A client
  // that a notification removes (or destroys) is skipped from then on.
  template <class I, class F>
  void Notify(F&& ANotify) const {
    std::vector<QObject*> snapshot;
    snapshot.reserve(FItems.size());
    for (const auto& item : FItems) snapshot.push_back(item.first);
    for (QObject* client : snapshot) {
      if (!Contains(client)) continue;
      if (I* target = dynamic_cast<I*>(client)) ANotify(*target);
    }
  }

private:
  using TItems = std::vector<std::pair<QObject*, QMetaObject::Connection>>;
  TItems::const_iterator Find(const QObject* AClient) const {
    return std::find_if(FItems.begin(), FItems.end(), [AClient](const auto& item) { return item.first == AClient; });
  }
  TItems::iterator Find(const QObject* AClient) {
    return std::find_if(FItems.begin(), FItems.end(), [AClient](const auto& item) { return item.first == AClient; });
  }
  void Forget(QObject* AGone) {
    auto it = Find(AGone);
    if (it != FItems.end()) FItems.erase(it);
  }

  TItems FItems;
};

// A link to one partner component that is unlinked when the partner is
// destroyed first; AOnGone then runs (the link already reads null).
template <class T>
class TCvPartnerLink {
public:
  TCvPartnerLink() = default;
  TCvPartnerLink(const TCvPartnerLink&) = delete;
  TCvPartnerLink& operator=(const TCvPartnerLink&) = delete;
  ~TCvPartnerLink() { QObject::disconnect(FLink); }

  T* Get() const { return FPartner; }
  void Set(T* APartner, std::function<void()> AOnGone) {
    QObject::disconnect(FLink);
    FPartner = APartner;
    if (!APartner) return;
    FLink = QObject::connect(APartner, &QObject::destroyed, [this, AOnGone = std::move(AOnGone)] {
      QObject::disconnect(FLink);
      FPartner = nullptr;
      if (AOnGone) AOnGone();
    });
  }

private:
  T* FPartner = nullptr;
  QMetaObject::Connection FLink;
};
