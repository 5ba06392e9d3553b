#pragma once

#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::db
{

//! The meta file of a folder-database instance: its GUID, primary type and data-stream names.
class LocalInstanceMeta : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	const Guid& getGuid() const { return m_guid; }

	void setGuid(const Guid& guid) { m_guid = guid; }

	const std::wstring& getPrimaryType() const { return m_primaryType; }

	void setPrimaryType(const std::wstring& primaryType) { m_primaryType = primaryType; }

	//! In the order first written.
	const std::vector<std::wstring>& getBlobs() const { return m_blobs; }

	//! Exact, case-sensitive comparison.
	bool haveBlob(const std::wstring& name) const;

	void addBlob(const std::wstring& name);

	bool serialize(ISerializer& serializer) override;

private:
	Guid m_guid;
	std::wstring m_primaryType;
	std::vector<std::wstring> m_blobs;
};

}
