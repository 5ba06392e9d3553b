#pragma once

#include "Core/Ref.h"
#include "Database/Compact/CompactContext.h"
#include "Database/Compact/CompactGroup.h"
#include "Database/Provider/IProviderDatabase.h"

namespace korvane::db
{

/*! A whole database in one block file: the index (groups, instances, blocks) in block 1, read
 * once at open and written back at close when it changed; objects and data streams in blocks of
 * their own. Connection-string keys "fileName", "readOnly" and "flushAlways". No event bus.
 */
class CompactDatabase : public IProviderDatabase
{
	KORVANE_RTTI_CLASS;

public:
	CompactDatabase();

	bool create(const ConnectionString& connectionString) override;

	//! Fails, with an error line, on a missing, damaged or truncated file.
	bool open(const ConnectionString& connectionString) override;

	void close() override;

	Ref<IProviderBus> getBus() override;

	Ref<IProviderGroup> getRootGroup() override;

	//! Null while closed.
	CompactContext* getContext() const { return m_context; }

private:
	Ref<CompactContext> m_context;
	Ref<CompactGroup> m_rootGroup;
	bool m_readOnly = false;
};

}
