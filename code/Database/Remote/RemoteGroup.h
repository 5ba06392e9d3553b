/*
 * Declares the client side of a database group. The object holds just a connection and a handle,
 * so names and children are asked of the server on each call.
 */
#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Database/Provider/IProviderGroup.h"

namespace korvane::db
{

class RemoteConnection;

//! A group on the server, named by its handle; its destruction releases the handle there.
class RemoteGroup : public IProviderGroup
{
	KORVANE_RTTI_CLASS;

public:
	RemoteGroup(RemoteConnection* connection, uint32_t handle);

	~RemoteGroup() override;

	std::wstring getName() override;

	bool rename(const std::wstring& name) override;

	bool remove() override;

	Ref<IProviderGroup> createGroup(const std::wstring& groupName) override;

	Ref<IProviderInstance> createInstance(const std::wstring& instanceName, const Guid& instanceGuid) override;

	bool getChildGroups(RefArray<IProviderGroup>& outChildGroups) override;

	bool getChildInstances(RefArray<IProviderInstance>& outChildInstances) override;

	uint32_t getHandle() const { return m_handle; }

private:
	// Holding a reference keeps the connection object alive until the destructor has sent its
	// release request.
	Ref<RemoteConnection> m_connection;
	uint32_t m_handle;
};

}
