#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/Path.h"
#include "Core/Ref.h"
#include "Database/Local/Action.h"

namespace korvane::db
{

/*! Writes one data stream's file from the bytes the caller wrote into the action's stream (an
 * empty stream gives an empty file); a new stream name is added to the meta file.
 */
class ActionWriteData : public Action
{
	KORVANE_RTTI_CLASS;

public:
	ActionWriteData(const Path& instancePath, const std::wstring& dataName);

	bool execute(Context* context) override;

	//! Write-only, over the action's buffer.
	IStream* getStream() const { return m_stream; }

private:
	Path m_instancePath;
	std::wstring m_dataName;
	std::vector<uint8_t> m_buffer;
	Ref<DynamicMemoryStream> m_stream;
};

}
