#pragma once

#include "Core/Ref.h"
#include "Core/Thread/CriticalSection.h"
#include "Resource/IResourceHandle.h"

namespace korvane::resource
{

/*! A handle made by the resource manager for one product type. Binds and reloads on different
 * threads may put objects into the same handle at once, so the held object is guarded.
 */
class ResourceHandle : public IResourceHandle
{
	KORVANE_RTTI_CLASS;

public:
	explicit ResourceHandle(const TypeInfo& productType);

	void replace(Object* object) override;

	Object* get() const override;

	void flush() override;

	//! Holds `object` only when the handle holds none; true when it did.
	bool replaceIfEmpty(Object* object);

	const TypeInfo& getProductType() const { return *m_productType; }

private:
	const TypeInfo* m_productType;
	Ref<Object> m_object;
	mutable CriticalSection m_lock;
};

}
