#include "Database/Local/Transaction.h"

#include "Core/Log/Log.h"
#include "Database/Local/ActionRemove.h"
#include "Database/Local/CommitJournal.h"
#include "Database/Local/Context.h"
#include "Database/Local/RootFolder.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.Transaction", Transaction, Object)

Transaction::Transaction() = default;

Transaction::~Transaction()
{
	if (m_created)
		log::debug << L"Transaction \"" << m_transactionGuid.format() << L"\" destroyed" << Endl;
}

bool Transaction::create(const Guid& transactionGuid)
{
	m_transactionGuid = transactionGuid;
	m_created = true;
	log::debug << L"Transaction \"" << m_transactionGuid.format() << L"\" created successfully" << Endl;
	return true;
}

void Transaction::add(Action* action)
{
	m_actions.push_back(action);
}

void Transaction::takeInFront(Transaction* other)
{
	RefArray<Action> actions = other->m_actions;
	for (Action* action : m_actions)
		actions.push_back(action);
	m_actions = actions;
	other->m_actions.clear();
}

bool Transaction::removesInstance() const
{
	for (Action* action : m_actions)
	{
		if (checkedCast<ActionRemove>(action))
			return true;
	}
	return false;
}

bool Transaction::commit(Context* context)
{
	// Run with the database lock held: a journal found now was left by a process that died.
	CommitJournal* journal = context->getJournal();
	journal->recover(context);

	context->beginCommit();
	bool result = true;
	bool undone = true;
	for (uint32_t i = 0; i < m_actions.size(); ++i)
	{
		if (m_actions[i]->execute(context))
			continue;

		log::error << L"Transaction action " << m_actions[i]->getTypeInfo().getName() << L" failed; performing rollback" << Endl;
		undone = undo(context, i);
		result = false;
		break;
	}

	// Past this note the commit stands, also should this process die before it is cleaned up.
	if (result && !journal->noteDone())
	{
		log::error << L"Transaction journal failed; performing rollback" << Endl;
		undone = undo(context, uint32_t(m_actions.size()) - 1);
		result = false;
	}

	for (Action* action : m_actions)
		action->clean(context);
	// What was put back reaches the disk before the journal that tells how is gone.
	if (!result)
		context->getRoot()->syncChanged();
	context->endCommit();
	// Steps that could not be undone are left to the next commit's repair.
	journal->end(!undone);

	log::debug << L"Transaction \"" << m_transactionGuid.format() << (result ? L"\" commited successfully" : L"\" failed to commit") << Endl;
	return result;
}

bool Transaction::undo(Context* context, uint32_t last)
{
	bool undone = true;
	for (uint32_t j = last + 1; j-- > 0;)
	{
		if (!m_actions[j]->undo(context))
		{
			log::error << L"Unable to undo transaction step " << int32_t(j) << L"; data integrity might be corrupt" << Endl;
			undone = false;
		}
	}
	return undone;
}

}
