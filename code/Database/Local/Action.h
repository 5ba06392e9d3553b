#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Io/Path.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::db
{

class Context;
class LocalInstanceMeta;

/*! One recorded change of a folder-database transaction. `execute` performs it on disk, telling
 * the file store before it changes a file; `undo` puts back what `execute` changed, also after an
 * `execute` that failed halfway, and deletes the files the step itself created; `clean` lets the
 * store drop what it kept.
 *
 * Within one commit only the first step that changes a file has the store keep it: the store
 * keeps one former state per file, and it must be the one from before the commit. That first
 * change is also noted in the commit journal before the file changes, so that a process that
 * dies in the commit leaves enough for the next one to undo it. Files are written whole, beside
 * the old and then moved into place, and only inside the database folder.
 */
class Action : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual bool execute(Context* context) = 0;

	virtual bool undo(Context* context);

	virtual void clean(Context* context);

protected:
	//! Before writing over a file (which need not exist). False when the store refuses.
	bool editFile(Context* context, const Path& filePath);

	//! Deletes a file through the store. False when the store refuses.
	bool removeFile(Context* context, const Path& filePath);

	//! Copies to a file that must not exist yet; a file so made is deleted again by undo.
	bool copyToNewFile(Context* context, const Path& destination, const Path& source);

	//! Writes the bytes as the file's whole content, replacing it in one step.
	static bool writeFile(Context* context, const Path& filePath, const std::vector<uint8_t>& bytes);

	//! Writes the object in the database's form as the file's whole content.
	static bool writeObject(Context* context, ISerializable* object, const Path& filePath);

	//! The meta file's object; null when it cannot be read or lies outside the database folder.
	static Ref<LocalInstanceMeta> readMeta(Context* context, const Path& metaPath);

	//! Forgets what a former execute changed.
	void resetChanges() { m_changes.clear(); }

private:
	struct FileChange
	{
		Path path;
		//! The store keeps the former state (edit or remove answered true).
		bool kept;
		//! The file existed before the step; otherwise undo deletes it.
		bool existed;
		//! Undo could not restore it.
		bool stuck;
	};

	std::vector<FileChange> m_changes;
};

}
