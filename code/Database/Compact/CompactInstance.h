#pragma once

#include "Core/Ref.h"
#include "Database/Compact/CompactContext.h"
#include "Database/Compact/CompactInstanceEntry.h"
#include "Database/Provider/IProviderInstance.h"

namespace korvane::db
{

/*! An instance of a compact database. Changes go to the index in memory and to the block file
 * at once; the three transaction calls have nothing to do. After its removal the instance holds
 * no entry and every operation fails.
 */
class CompactInstance : public IProviderInstance
{
	KORVANE_RTTI_CLASS;

public:
	explicit CompactInstance(CompactContext* context);

	void setEntry(CompactInstanceEntry* instanceEntry) { m_instanceEntry = instanceEntry; }

	std::wstring getPrimaryTypeName() override;

	bool openTransaction() override;

	bool commitTransaction() override;

	bool closeTransaction() override;

	std::wstring getName() override;

	bool setName(const std::wstring& name) override;

	Guid getGuid() override;

	bool setGuid(const Guid& guid) override;

	bool remove() override;

	Ref<IStream> readObject(const TypeInfo*& outSerializerType) override;

	Ref<IStream> writeObject(const std::wstring& primaryTypeName, const TypeInfo*& outSerializerType) override;

	//! Appends the names in ascending order; returns the vector's new length.
	uint32_t getDataNames(std::vector<std::wstring>& outDataNames) override;

	Ref<IStream> readData(const std::wstring& dataName) override;

	//! Writing a name again replaces its stream in the same block.
	Ref<IStream> writeData(const std::wstring& dataName) override;

	//! Still in the database (not removed).
	bool isBound() const { return m_instanceEntry != nullptr; }

private:
	Ref<CompactContext> m_context;
	Ref<CompactInstanceEntry> m_instanceEntry;
};

}
