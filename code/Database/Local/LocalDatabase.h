#pragma once

#include "Core/Ref.h"
#include "Database/Local/Context.h"
#include "Database/Local/LocalBus.h"
#include "Database/Local/LocalGroup.h"
#include "Database/Provider/IProviderDatabase.h"

namespace korvane::db
{

/*! A database kept as a folder tree: every group a folder, every instance a meta, an object and
 * data files in it. Connection-string keys "groupPath" (the root folder), "eventFile" (share
 * change events with other connections, default true), "binary" (write new files in the binary
 * form instead of XML) and "fileStore" (the type name of the file store).
 */
class LocalDatabase : public IProviderDatabase
{
	KORVANE_RTTI_CLASS;

public:
	bool create(const ConnectionString& connectionString) override;

	bool open(const ConnectionString& connectionString) override;

	void close() override;

	Ref<IProviderBus> getBus() override;

	Ref<IProviderGroup> getRootGroup() override;

private:
	Ref<Context> m_context;
	Ref<LocalBus> m_bus;
	Ref<LocalGroup> m_rootGroup;
};

}
