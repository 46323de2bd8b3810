#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

namespace vesk {

class ContactBook;
class PeopleDirectory;
class StateHost;
class TolvaneUser;

// Following and unfollowing through the friend buttons. Signed in, the
// service is told first and a late answer after an account switch is
// dropped; signed out, the friend is only recorded on the device.
class FriendOperations : public QObject {
public:
    FriendOperations(StateHost& host, ContactBook& contacts, PeopleDirectory& people, QObject* parent = nullptr);

    // True when the user is now a friend.
    [[nodiscard]] QCoro::Task<bool> addFriend(TolvaneUser user);
    // True when the user is no longer a friend or nothing had to be done.
    [[nodiscard]] QCoro::Task<bool> removeFriend(TolvaneUser user);

private:
    [[nodiscard]] QCoro::Task<bool> change(TolvaneUser user, bool follow);

    StateHost& m_host;
    ContactBook& m_contacts;
    PeopleDirectory& m_people;
};

} // namespace vesk
