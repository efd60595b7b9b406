#pragma once

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/selectionlist.h"

#include <QList>
#include <QSharedPointer>

// A selection held by object identity: every change announces the whole new
// selection with the hub signal given. Interface is IFolderSelector or
// IResourceSelector, T the entity interface.
template <typename Interface, typename T>
class SelectorBase : public Interface
{
public:
    using Ptr = QSharedPointer<T>;
    using List = QList<Ptr>;
    using Changed = void (IGlobalSignalManager::*)(List);

protected:
    explicit SelectorBase(Changed changed) : m_changed(changed) {}

    // Nothing when the list holds the same objects in the same order.
    void setSelection(const List &list)
    {
        if (SelectionList::sameObjects(m_selection, list))
            return;
        m_selection = list;
        announce();
    }

    // Nothing when that very object is selected already.
    void addToSelection(const Ptr &item)
    {
        if (SelectionList::indexOfObject(m_selection, item.data()) >= 0)
            return;
        m_selection.append(item);
        announce();
    }

    // Removes the first occurrence of that very object, if any.
    void removeFromSelection(const Ptr &item)
    {
        const int index = SelectionList::indexOfObject(m_selection, item.data());
        if (index < 0)
            return;
        m_selection.removeAt(index);
        announce();
    }

    List m_selection;

private:
    void announce() { emit(GlobalSignalManager::instance()->*m_changed)(m_selection); }

    Changed m_changed;
};
