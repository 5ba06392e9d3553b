#pragma once

#include <string>
#include "Core/Serialization/ISerializable.h"

namespace korvane::db
{

//! A group link (".xgl") or instance link (".xil"): the path of the folder or instance it stands for.
class LocalFileLink : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	const std::wstring& getPath() const { return m_path; }

	void setPath(const std::wstring& path) { m_path = path; }

	bool serialize(ISerializer& serializer) override;

private:
	std::wstring m_path;
};

}
