#pragma once

#include "Core/Io/Path.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::db
{

class ConnectionString;

/*! The hook every file change of a folder-database transaction passes through, so that each
 * change can be undone: `edit` before a file is written over, `remove` to delete one, `add` after
 * a new one was written, `rollback` to put an edited or removed file back as it was, `clean` once
 * the transaction is over.
 */
class IFileStore : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Once when the database opens; false stops the opening.
	virtual bool create(const ConnectionString& connectionString) = 0;

	virtual void destroy() = 0;

	virtual bool add(const Path& filePath) = 0;

	virtual bool remove(const Path& filePath) = 0;

	virtual bool edit(const Path& filePath) = 0;

	virtual bool rollback(const Path& filePath) = 0;

	virtual bool clean(const Path& filePath) = 0;
};

}
