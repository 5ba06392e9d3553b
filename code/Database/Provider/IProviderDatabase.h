#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Database/Provider/IProviderBus.h"
#include "Database/Provider/IProviderGroup.h"

namespace korvane::db
{

class ConnectionString;

/*! A provider's store as a whole. The front end creates the provider by the type name that
 * the connection string's "provider" key gives, so every concrete provider has an instance
 * factory.
 */
class IProviderDatabase : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Makes a new, empty database where the connection string says and leaves it open.
	virtual bool create(const ConnectionString& connectionString) = 0;

	virtual bool open(const ConnectionString& connectionString) = 0;

	//! Nothing handed out before may be used afterwards.
	virtual void close() = 0;

	//! Null when the provider delivers no change events.
	virtual Ref<IProviderBus> getBus() = 0;

	//! Never null while open.
	virtual Ref<IProviderGroup> getRootGroup() = 0;
};

}
