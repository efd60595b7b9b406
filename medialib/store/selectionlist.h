#pragma once

#include <QList>
#include <QSharedPointer>

// List operations shared by the two selections; members are compared by the
// object they point to, never by id.
namespace SelectionList {

template <typename T>
bool sameObjects(const QList<QSharedPointer<T>> &a, const QList<QSharedPointer<T>> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).data() != b.at(i).data())
            return false;
    }
    return true;
}

template <typename T>
int indexOfObject(const QList<QSharedPointer<T>> &list, const T *object)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).data() == object)
            return i;
    }
    return -1;
}

} // namespace SelectionList
