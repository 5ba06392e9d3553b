#pragma once

#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Database/Local/Action.h"

namespace korvane::db
{

class Context;

/*! The changes of one folder-database instance, recorded in order and executed together at
 * commit; when one fails, every action executed so far (the failing one too) is undone in
 * reverse order. The actions stay after a commit, so a second commit runs them all again.
 *
 * A commit runs with the database lock held and keeps its journal (CommitJournal) meanwhile; it
 * first repairs what a process that died in a commit left.
 */
class Transaction : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Transaction();

	~Transaction() override;

	//! Takes the identity used in log lines; always true.
	bool create(const Guid& transactionGuid);

	void add(Action* action);

	//! Puts the other transaction's actions in front of this one's and leaves it without any.
	void takeInFront(Transaction* other);

	//! Only with the database lock held.
	bool commit(Context* context);

	//! Whether one of the actions removes the instance.
	bool removesInstance() const;

	bool empty() const { return m_actions.empty(); }

	void clear() { m_actions.clear(); }

private:
	RefArray<Action> m_actions;
	Guid m_transactionGuid;
	bool m_created = false;

	//! Undoes the actions from `last` down to the first; false when one could not be undone.
	bool undo(Context* context, uint32_t last);
};

}
