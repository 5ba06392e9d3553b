#pragma once

#include <string>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/Path.h"
#include "Core/Ref.h"
#include "Database/Local/Action.h"

namespace korvane::db
{

//! Replaces the object file by what the caller serialized into the stream, and the primary type in the meta file.
class ActionWriteObject : public Action
{
	KORVANE_RTTI_CLASS;

public:
	ActionWriteObject(DynamicMemoryStream* stream, const Path& instancePath, const std::wstring& primaryTypeName);

	bool execute(Context* context) override;

private:
	Path m_instancePath;
	std::wstring m_primaryTypeName;
	Ref<DynamicMemoryStream> m_stream;
};

}
